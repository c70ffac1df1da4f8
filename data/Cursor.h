// What stands behind a cursor handle: an opened table that can describe itself.
#pragma once

#include "Engine.h"
#include "Passwords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tabledoc::data {

class Cursor
{
public:
    virtual ~Cursor() = default;
    virtual DBIResult cursorProps(CURProps& props) const = 0;
    virtual DBIResult fieldDescs(std::span<FLDDesc> descs) const = 0;
    virtual DBIResult tableFacts(TableFacts& facts) const = 0;
};

// Every one-byte text and every "0xNN", so that a field's native type is a view of static
// storage rather than a string of its own for each field.
namespace detail {
inline constexpr auto SingleBytes = [] {
    std::array<char, 256> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}();

inline constexpr auto HexBytes = [] {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::array<char, 256 * 4> texts{};
    for (std::size_t i = 0; i < 256; ++i) {
        texts[4 * i] = '0';
        texts[4 * i + 1] = 'x';
        texts[4 * i + 2] = Digits[i >> 4U];
        texts[4 * i + 3] = Digits[i & 0xFU];
    }
    return texts;
}();
} // namespace detail

/// The texts of the type stored as code, written as letter where it has one (0: none).
constexpr NativeTypeTexts nativeTypeTexts(std::uint8_t code, char letter, std::string_view name)
{
    if (letter != 0)
        return {{&detail::SingleBytes[static_cast<unsigned char>(letter)], 1}, name};
    return {{&detail::HexBytes[4 * std::size_t{code}], 4}, name};
}

/// One field as the header stores it, kept compact so that opening a table pays next to
/// nothing for its facts: DbiGetTableFacts turns these into FieldFacts. The readers set every
/// member of every field, which is left unset when made: a table's fields are written once.
struct StoredField
{
    StoredField() noexcept {}

    enum Flags : std::uint8_t
    {
        Nullable = 0x01,
        Binary = 0x02,
        System = 0x04,
        Autoincrement = 0x08,
        Key = 0x10,
    };
    // The first six in the order and sizes of FieldFacts' first members, so that the facts
    // take them in one copy; the last five also in the order of FLDDesc's members after the
    // name, so that the descriptors do. Offsets and sizes fit 16 bits: a record's length does.
    std::uint16_t number;      ///< FLDDesc::iFldNum; 0 for a hidden system column
    std::uint16_t logicalType; ///< FLDDesc::iFldType
    std::uint16_t size;        ///< FLDDesc::iUnits1
    std::uint16_t decimals;    ///< FLDDesc::iUnits2
    std::uint16_t offset;      ///< FLDDesc::iOffset
    std::uint16_t nativeCode;  ///< the dBase letter or the Paradox code
    /// Where the name starts: in TableDescription::header, or in names when it was decoded.
    std::uint32_t nameAt;
    const NativeTypeTexts* texts; ///< in the format's type table
    std::uint8_t flags;
    std::uint16_t nameLength;
    bool nameDecoded;
};

/// Everything the engine learns from a table's header.
struct TableDescription
{
    CURProps props;
    /// The reported fields as DbiGetFieldDescs gives them; left empty where only a cursor is
    /// made, which writes them straight into the caller's buffer from storedFields.
    std::vector<FLDDesc> fields;
    std::uint32_t passwordChecksum = 0; ///< Paradox: non-zero when the table has a password
    FileIdentity file;                  ///< the file it was read from
    std::string path;                   ///< the name it was opened under
    /// What the header says beside the fields; tableFactsOf adds the code page's name.
    TableFacts facts;
    std::vector<StoredField> storedFields; ///< every field of the header, in its order
    /// The header bytes up to the end of the names, and NameSlack more: a plain ASCII name is
    /// read from where it is stored, sixteen bytes at a time.
    std::shared_ptr<const std::uint8_t[]> header;
    std::string names; ///< the names that needed decoding, in UTF-8, one after the other
    const char* memoExtension = nullptr;  ///< "DBT", "FPT", "SMT", "MB" when one is needed
    const char* indexExtension = nullptr; ///< "MDX", "CDX", "PX" when one is announced
};

/// Where the stored fields' names are: their bytes, nameLength of them, are followed by
/// NameSlack that may be read. Both places are taken once, before a walk whose stores of
/// names would otherwise have them read again for every field.
class StoredNames
{
public:
    explicit StoredNames(const TableDescription& description)
        : StoredNames(reinterpret_cast<const char*>(description.header.get()),
                      description.names.data())
    {
    }
    /// The same bytes where another owner keeps them: the header's, and the decoded names.
    StoredNames(const char* header, const char* decoded) : m_header(header), m_decoded(decoded) {}
    const char* of(const StoredField& field) const
    {
        return (field.nameDecoded ? m_decoded : m_header) + field.nameAt;
    }
    /// The same where no name was decoded: all are in the header.
    const char* inHeader(const StoredField& field) const { return m_header + field.nameAt; }

private:
    const char* m_header;
    const char* m_decoded;
};

/// The bytes of a stored field's name that are reported: all of them, as the readers keep
/// them, but never more than a descriptor's name holds.
inline std::size_t storedNameLength(const StoredField& field)
{
    return std::min<std::size_t>(field.nameLength, FieldNameCapacity - 1);
}

/// The facts of a described table, with every field and the companion files looked for.
TableFacts tableFactsOf(const TableDescription& description);

/// Writes the reported fields' descriptors into descs, which has room for all of them.
void writeFieldDescs(const TableDescription& description, std::span<FLDDesc> descs);

/// A cursor over a description that has already been read.
class DescribedCursor : public Cursor
{
public:
    /// The description is made in place by make: moving one costs more than a small table's
    /// whole reading.
    template <typename Make>
    requires std::is_invocable_r_v<TableDescription, Make>
    explicit DescribedCursor(Make make) : m_description(make()) {}
    DBIResult cursorProps(CURProps& props) const override;
    DBIResult fieldDescs(std::span<FLDDesc> descs) const override;
    DBIResult tableFacts(TableFacts& facts) const override;
    const TableDescription& description() const { return m_description; }

private:
    TableDescription m_description;
};

/// Opens the table at path and returns its cursor, or throws EngineError. passwords, when
/// given, is asked for the password of a protected table.
using CursorFactory =
    std::function<std::unique_ptr<Cursor>(const std::string& path, PasswordKeeper* passwords)>;

} // namespace tabledoc::data
