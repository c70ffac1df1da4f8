// A small JSON reader for the tests: strict (RFC 8259, UTF-8 only), keeping the order of an
// object's members, so that a test can check the keys and their order as well as the values.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabledoc::test {

class JsonValue
{
public:
    enum class Kind
    {
        Null,
        Boolean,
        Number,
        String,
        Array,
        Object,
    };
    using Members = std::vector<std::pair<std::string, JsonValue>>;

    /// Parses the whole text; throws std::runtime_error saying where it is not JSON.
    static JsonValue parse(std::string_view text);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool boolean() const;
    double number() const;
    const std::string& string() const;
    const std::vector<JsonValue>& array() const;
    const Members& members() const;
    /// The keys of an object, in order.
    std::vector<std::string> keys() const;
    bool has(std::string_view key) const;
    /// The member key of an object; throws std::out_of_range when there is none.
    const JsonValue& operator[](std::string_view key) const;

private:
    friend class JsonParser;
    Kind m_kind = Kind::Null;
    bool m_boolean = false;
    double m_number = 0;
    std::string m_string;
    std::vector<JsonValue> m_array;
    Members m_members;
};

} // namespace tabledoc::test
