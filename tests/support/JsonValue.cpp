/*
 * Parses JSON text by recursive descent into a tree of JsonValue objects and gives checked access
 * to that tree. The parser's only moving state is one offset into the text: each routine starts
 * there and leaves it just past what it consumed, and the first error throws with that offset.
 * Afterwards the typed accessors throw when the value is of another kind, so a test stops with a
 * message instead of reading a default.
 */
#include "JsonValue.h"

#include "Utf8.h"

#include <cstdlib>

namespace tabledoc::test {

class JsonParser
{
public:
    explicit JsonParser(std::string_view text) : m_text(text) {}

    JsonValue document()
    {
        // Checking the whole text once lets parseString copy bytes above 0x7F one by one without
        // looking at sequences. The offset is still 0 here, so this error does not point at the
        // bad byte.
        if (!system::isValidUtf8(m_text))
            fail("the text is not valid UTF-8");
        JsonValue value = parseValue(0);
        skipSpace();
        // Only white space may follow the value: "1 2" fails at offset 2.
        if (m_at != m_text.size())
            fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("not JSON at offset " + std::to_string(m_at) + ": " + what);
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r' || m_text[m_at] == '\t'))
            ++m_at;
    }

    bool take(std::string_view word)
    {
        // substr clips at the end of the text, so a word longer than what is left simply does not
        // match. On a mismatch the offset stays put, and the caller can try another word.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    char peek()
    {
        // The skip moves m_at itself, so after a peek the callers can step over the character with
        // a plain ++m_at.
        skipSpace();
        if (m_at >= m_text.size())
            fail("the text ends early");
        return m_text[m_at];
    }

    JsonValue parseValue(int depth)
    {
        // Bounds the recursion, so that deep nesting gives an error and not a stack overflow. The
        // outermost value has depth 0, so 201 arrays inside one another pass and one more fails.
        if (depth > 200)
            fail("nested too deeply");
        JsonValue value;
        const char c = peek();
        if (c == '{') {
            value.m_kind = JsonValue::Kind::Object;
            ++m_at;
            // The empty object is settled before the loop, so inside it a key must follow each
            // comma: {"a":1,} fails because '}' is not a quote.
            if (peek() == '}') {
                ++m_at;
                return value;
            }
            for (;;) {
                if (peek() != '"')
                    fail("a key must be a string");
                std::string key = parseString();
                if (peek() != ':')
                    fail("':' expected");
                ++m_at;
                for (const auto& member : value.m_members)
                    if (member.first == key)
                        fail("the key \"" + key + "\" is there twice");
                value.m_members.emplace_back(std::move(key), parseValue(depth + 1));
                const char next = peek();
                ++m_at;
                if (next == '}')
                    return value;
                if (next != ',')
                    fail("',' or '}' expected");
            }
        }
        if (c == '[') {
            value.m_kind = JsonValue::Kind::Array;
            ++m_at;
            if (peek() == ']') {
                ++m_at;
                return value;
            }
            // A comma must be followed by a value here too: in [1,] the nested call meets ']' and
            // ends in parseNumber's "a value expected".
            for (;;) {
                value.m_array.push_back(parseValue(depth + 1));
                const char next = peek();
                ++m_at;
                if (next == ']')
                    return value;
                if (next != ',')
                    fail("',' or ']' expected");
            }
        }
        if (c == '"') {
            value.m_kind = JsonValue::Kind::String;
            value.m_string = parseString();
            return value;
        }
        if (take("true")) {
            value.m_kind = JsonValue::Kind::Boolean;
            value.m_boolean = true;
            return value;
        }
        if (take("false")) {
            value.m_kind = JsonValue::Kind::Boolean;
            return value;
        }
        // A fresh JsonValue is already of kind Null.
        if (take("null"))
            return value;
        // Whatever matched nothing above must be a number, so a stray letter is also reported from
        // there.
        return parseNumber();
    }

    JsonValue parseNumber()
    {
        const std::size_t start = m_at;
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        if (m_at >= m_text.size() || m_text[m_at] < '0' || m_text[m_at] > '9')
            fail("a value expected");
        // A leading zero stands alone. In 01 the number ends after the 0, and the 1 is then
        // refused by the caller as a missing comma or as text after the value.
        if (m_text[m_at] == '0')
            ++m_at;
        else
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (m_at >= m_text.size() || m_text[m_at] < '0' || m_text[m_at] > '9')
                fail("a digit expected after '.'");
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (m_at >= m_text.size() || m_text[m_at] < '0' || m_text[m_at] > '9')
                fail("a digit expected in the exponent");
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
        }
        JsonValue value;
        value.m_kind = JsonValue::Kind::Number;
        // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
        // The grammar was checked above, so forms that strtod would also take, such as hex or
        // "inf", never get here. A number too large, such as 1e999, becomes infinity and is no
        // error.
        value.m_number =
            std::strtod(std::string(m_text.substr(start, m_at - start)).c_str(), nullptr);
        return value;
    }

    unsigned hex4()
    {
        if (m_at + 4 > m_text.size())
            fail("a \\u escape ends early");
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<unsigned>(c - 'A' + 10);
            else
                fail("a \\u escape needs four hex digits");
        }
        return value;
    }

    std::string parseString()
    {
        ++m_at; // the opening quote
        std::string text;
        for (;;) {
            if (m_at >= m_text.size())
                fail("a string is not closed");
            const char c = m_text[m_at++];
            if (c == '"')
                return text;
            // The cast matters where char is signed: bytes from 0x80 up would be negative and be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("a control character in a string");
            if (c != '\\') {
                text += c;
                continue;
            }
            if (m_at >= m_text.size())
                fail("an escape ends early");
            const char e = m_text[m_at++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                text += e;
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'u': {
                unsigned code = hex4();
                if (code >= 0xD800 && code <= 0xDBFF) {
                    // take() skips no white space, so the second escape must follow directly.
                    if (!take("\\u"))
                        fail("a lone surrogate");
                    const unsigned low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF)
                        fail("a lone surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xDC00 && code <= 0xDFFF) {
                    fail("a lone surrogate");
                }
                system::appendUtf8(text, code);
                break;
            }
            default:
                fail("an unknown escape");
            }
        }
    }

    // Only a view: the caller's text must live as long as the parser, which parse() keeps to a
    // single expression.
    std::string_view m_text;
    std::size_t m_at = 0;
};

JsonValue JsonValue::parse(std::string_view text)
{
    return JsonParser(text).document();
}

namespace {

[[noreturn]] void wrongKind(const char* wanted)
{
    throw std::runtime_error(std::string("the JSON value is not ") + wanted);
}

} // namespace

bool JsonValue::boolean() const
{
    if (m_kind != Kind::Boolean)
        wrongKind("a boolean");
    return m_boolean;
}

double JsonValue::number() const
{
    if (m_kind != Kind::Number)
        wrongKind("a number");
    return m_number;
}

const std::string& JsonValue::string() const
{
    if (m_kind != Kind::String)
        wrongKind("a string");
    return m_string;
}

const std::vector<JsonValue>& JsonValue::array() const
{
    if (m_kind != Kind::Array)
        wrongKind("an array");
    return m_array;
}

const JsonValue::Members& JsonValue::members() const
{
    if (m_kind != Kind::Object)
        wrongKind("an object");
    return m_members;
}

std::vector<std::string> JsonValue::keys() const
{
    std::vector<std::string> keys;
    // members() checks the kind, so asking a value that is not an object throws.
    for (const auto& member : members())
        keys.push_back(member.first);
    return keys;
}

bool JsonValue::has(std::string_view key) const
{
    // A missing key gives false, but a value that is not an object throws.
    for (const auto& member : members())
        if (member.first == key)
            return true;
    return false;
}

const JsonValue& JsonValue::operator[](std::string_view key) const
{
    // The reference points into this value, so it must not outlive it: one taken from a temporary
    // parse() result dangles once the full expression ends.
    for (const auto& member : members())
        if (member.first == key)
            return member.second;
    throw std::out_of_range("the JSON object has no member \"" + std::string(key) + "\"");
}

} // namespace tabledoc::test
