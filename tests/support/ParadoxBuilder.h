// Paradox table headers built byte by byte, for the versions no writer at hand makes and for
// damaged headers: each setter changes one thing, the rest stays a valid table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::test {

// Setters store a value and return the builder, so calls can be chained. bytes() lays out the file
// from what is stored and changes nothing, so it can be called again after further setters. The
// positions follow from the version and the fields added, not from an overriding count or size.
class ParadoxBuilder
{
public:
    struct Field
    {
        std::uint8_t type;
        std::uint8_t size;
        std::string name;
    };

    /// A table of the given file version ID (3 = 3.0, 4 = 3.5, 9 = 4.x, 11 = 5.x, 12 = 7).
    explicit ParadoxBuilder(std::uint8_t versionId = 12) : m_version(versionId) {}

    ParadoxBuilder& field(std::uint8_t type, std::uint8_t size, std::string name)
    {
        m_fields.push_back({type, size, std::move(name)});
        return *this;
    }
    ParadoxBuilder& fileType(std::uint8_t value) { return set(m_fileType, value); }
    ParadoxBuilder& blockSize(std::uint8_t kib) { return set(m_blockSize, kib); }
    ParadoxBuilder& sortOrder(std::uint8_t value) { return set(m_sortOrder, value); }
    ParadoxBuilder& codePage(std::uint16_t value) { return set(m_codePage, value); }
    /// The password checksum, where the version keeps it.
    ParadoxBuilder& checksum(std::uint32_t value) { return set(m_checksum, value); }
    /// What a version 4+ header holds at 0x25 instead of the usual 0xFF00FF00.
    ParadoxBuilder& oldChecksumSlot(std::uint32_t value) { return set(m_oldSlot, value); }
    // Changes only the number written in the header; the descriptors and names still follow the
    // added fields, so the two can be made to disagree.
    ParadoxBuilder& fieldCount(std::uint16_t value) { return set(m_fieldCount, value); }
    // Sets both the recorded size and the file's length, though bytes() keeps the file long enough
    // for the names.
    ParadoxBuilder& headerSize(std::uint16_t value) { return set(m_headerSize, value); }
    ParadoxBuilder& recordSize(std::uint16_t value) { return set(m_recordSize, value); }

    bool extended() const { return m_version >= 5; }
    std::size_t fieldsStart() const { return extended() ? 0x78 : 0x58; }
    // Each field takes 6 bytes here, of which bytes() fills 2; another 4 bytes and the table
    // name's slot follow. With version 12 and two fields: 120 + 12 + 4 + 261 = 397.
    std::size_t namesStart() const
    {
        return fieldsStart() + 6 * m_fields.size() + 4 + (m_version == 12 ? 261 : 79);
    }
    /// Just past the last name's NUL.
    std::size_t namesEnd() const
    {
        std::size_t end = namesStart();
        for (const Field& f : m_fields)
            end += f.name.size() + 1;
        return end;
    }

    /// The file: the header and no data block, but never shorter than the names it holds.
    std::vector<std::uint8_t> bytes() const
    {
        const std::size_t size = m_headerSize.value_or(defaultHeaderSize());
        // Taking the larger length keeps the writes below in bounds when headerSize is set very
        // small; the recorded size is still the small one.
        std::vector<std::uint8_t> out(std::max(size, namesEnd()), 0);
        std::size_t record = 0;
        // A field of type 0x17 counts as 17 bytes whatever its size says.
        for (const Field& f : m_fields)
            record += f.type == 0x17 ? 17 : f.size;

        put16(out, 0x00, m_recordSize.value_or(static_cast<std::uint16_t>(record)));
        put16(out, 0x02, static_cast<std::uint16_t>(size));
        out[0x04] = m_fileType;
        out[0x05] = m_blockSize;
        put16(out, 0x21, m_fieldCount.value_or(static_cast<std::uint16_t>(m_fields.size())));
        out[0x29] = m_sortOrder;
        out[0x39] = m_version;
        // The version decides where the checksum goes: 0x5C here, 0x25 in older headers. The code
        // page is written only here, so codePage() has no effect on the older ones.
        if (extended()) {
            put32(out, 0x25, m_oldSlot.value_or(0xFF00FF00));
            put16(out, 0x58, static_cast<std::uint16_t>(0x0100 + m_version));
            put16(out, 0x5A, static_cast<std::uint16_t>(0x0100 + m_version));
            put32(out, 0x5C, m_checksum);
            put16(out, 0x64, static_cast<std::uint16_t>(m_fields.size() + 1));
            put16(out, 0x6A, m_codePage);
        } else {
            put32(out, 0x25, m_checksum);
        }

        std::size_t at = fieldsStart();
        for (const Field& f : m_fields) {
            out[at++] = f.type;
            out[at++] = f.size;
        }
        const std::string tableName = "built.db";
        std::copy(tableName.begin(), tableName.end(),
                  out.begin() +
                      static_cast<std::ptrdiff_t>(namesStart() - (m_version == 12 ? 261 : 79)));
        at = namesStart();
        for (const Field& f : m_fields) {
            std::copy(f.name.begin(), f.name.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
            // The skipped byte is already zero and serves as the NUL.
            at += f.name.size() + 1;
        }
        return out;
    }

private:
    // T and V may differ, so one helper serves plain and optional members; assigning to an
    // optional makes value_or() yield the given value.
    template <typename T, typename V>
    ParadoxBuilder& set(T& member, V value)
    {
        member = value;
        return *this;
    }

    std::size_t defaultHeaderSize() const
    {
        const std::size_t block = 2048;
        // Rounds up to whole 2048-byte blocks with at least 32 bytes to spare: 405 gives 2048,
        // 2017 gives 4096.
        return (namesEnd() + 32 + block - 1) / block * block;
    }

    // Low byte first: 0x010C is stored as 0C 01.
    static void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v)
    {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    static void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::uint8_t m_version;
    std::uint8_t m_fileType = 2;
    std::uint8_t m_blockSize = 2;
    std::uint8_t m_sortOrder = 0;
    std::uint16_t m_codePage = 437;
    std::uint32_t m_checksum = 0;
    // While one of these four is empty, bytes() writes the usual or computed value.
    std::optional<std::uint32_t> m_oldSlot;
    std::optional<std::uint16_t> m_fieldCount;
    std::optional<std::uint16_t> m_headerSize;
    std::optional<std::uint16_t> m_recordSize;
    std::vector<Field> m_fields;
};

} // namespace tabledoc::test
