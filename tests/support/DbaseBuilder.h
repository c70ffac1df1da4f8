// Builds dBase headers byte by byte, for the variants and the damage no writer makes. By
// default the header is consistent: descriptors, a 0x0D terminator, header length = bytes
// written, record length = 1 + the sum of the length bytes; each setter breaks one thing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tabledoc::test {

class DbaseBuilder
{
public:
    explicit DbaseBuilder(std::uint8_t version = 0x03) : m_version(version) {}

    /// name is copied as bytes into the name slot, cut to the slot.
    DbaseBuilder& field(const std::string& name, char type, std::uint8_t length,
                        std::uint8_t decimals = 0, std::uint8_t flags = 0)
    {
        m_fields.push_back(Field{name, static_cast<std::uint8_t>(type), length, decimals, flags});
        return *this;
    }
    /// count fields named F1, F2, ... of type C and the given length.
    DbaseBuilder& fields(std::size_t count, std::uint8_t length = 1)
    {
        for (std::size_t i = 1; i <= count; ++i)
            field("F" + std::to_string(i), 'C', length);
        return *this;
    }
    DbaseBuilder& languageDriver(std::uint8_t ldid)
    {
        m_languageDriver = ldid;
        return *this;
    }
    /// dBase 7 only: the language driver name at offset 32.
    DbaseBuilder& driverName(const std::string& name)
    {
        m_driverName = name;
        return *this;
    }
    /// What follows the descriptors: {0x0D} unless told, {} for none.
    DbaseBuilder& terminator(std::vector<std::uint8_t> bytes)
    {
        m_terminator = std::move(bytes);
        return *this;
    }
    /// Bytes of the header after the terminator: the backlink or the field properties.
    DbaseBuilder& trailer(std::size_t bytes, std::uint8_t fill = 0)
    {
        m_trailer.assign(bytes, fill);
        return *this;
    }
    DbaseBuilder& headerLength(std::uint16_t value)
    {
        m_headerLength = value;
        return *this;
    }
    DbaseBuilder& recordLength(std::uint16_t value)
    {
        m_recordLength = value;
        return *this;
    }
    DbaseBuilder& recordCount(std::uint32_t value)
    {
        m_recordCount = value;
        return *this;
    }
    /// Bytes after the header, where the records would be.
    DbaseBuilder& records(std::size_t bytes)
    {
        m_recordBytes = bytes;
        return *this;
    }
    /// Sets byte offset of the finished file to value.
    DbaseBuilder& poke(std::size_t offset, std::uint8_t value)
    {
        m_pokes.emplace_back(offset, value);
        return *this;
    }

    bool level7() const { return m_version == 0x04 || m_version == 0x8C; }

    std::vector<std::uint8_t> bytes() const
    {
        const std::size_t fixed = level7() ? 68 : 32;
        const std::size_t descriptor = level7() ? 48 : 32;
        const std::size_t nameSlot = level7() ? 32 : 11;
        std::vector<std::uint8_t> out(fixed, 0);
        out[0] = m_version;
        out[1] = 124; // 2024-06-01
        out[2] = 6;
        out[3] = 1;
        put32(out, 4, m_recordCount);
        out[29] = m_languageDriver;
        if (level7())
            std::copy_n(m_driverName.begin(), std::min<std::size_t>(m_driverName.size(), 32),
                        out.begin() + 32);

        std::size_t sum = 1;
        for (const Field& f : m_fields) {
            std::vector<std::uint8_t> d(descriptor, 0);
            std::copy_n(f.name.begin(), std::min(f.name.size(), nameSlot), d.begin());
            if (level7()) {
                d[32] = f.type;
                d[33] = f.length;
                d[34] = f.decimals;
            } else {
                d[11] = f.type;
                put32(d, 12, static_cast<std::uint32_t>(sum)); // FoxPro: offset in the record
                d[16] = f.length;
                d[17] = f.decimals;
                d[18] = f.flags;
            }
            out.insert(out.end(), d.begin(), d.end());
            sum += f.length;
        }
        out.insert(out.end(), m_terminator.begin(), m_terminator.end());
        out.insert(out.end(), m_trailer.begin(), m_trailer.end());
        put16(out, 8, m_headerLength.value_or(static_cast<std::uint16_t>(out.size())));
        put16(out, 10, m_recordLength.value_or(static_cast<std::uint16_t>(sum)));
        out.resize(out.size() + m_recordBytes, ' ');
        for (const auto& [offset, value] : m_pokes)
            if (offset < out.size())
                out[offset] = value;
        return out;
    }

private:
    struct Field
    {
        std::string name;
        std::uint8_t type;
        std::uint8_t length;
        std::uint8_t decimals;
        std::uint8_t flags;
    };

    static void put16(std::vector<std::uint8_t>& to, std::size_t at, std::uint16_t value)
    {
        to[at] = static_cast<std::uint8_t>(value & 0xFFU);
        to[at + 1] = static_cast<std::uint8_t>(value >> 8U);
    }
    static void put32(std::vector<std::uint8_t>& to, std::size_t at, std::uint32_t value)
    {
        for (std::size_t i = 0; i < 4; ++i)
            to[at + i] = static_cast<std::uint8_t>((value >> (8U * i)) & 0xFFU);
    }

    std::uint8_t m_version;
    std::vector<Field> m_fields;
    std::uint8_t m_languageDriver = 0;
    std::string m_driverName;
    std::vector<std::uint8_t> m_terminator{0x0D};
    std::vector<std::uint8_t> m_trailer;
    std::optional<std::uint16_t> m_headerLength;
    std::optional<std::uint16_t> m_recordLength;
    std::uint32_t m_recordCount = 0;
    std::size_t m_recordBytes = 0;
    std::vector<std::pair<std::size_t, std::uint8_t>> m_pokes;
};

} // namespace tabledoc::test
