// Bounds-checked little-endian reads over bytes taken from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tabledoc::data {

/// Every read returns nothing when the bytes asked for lie outside the view, so a header
/// value can never lead a read past what was actually read from the file.
class ByteView
{
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }

    bool has(std::size_t offset, std::size_t count) const
    {
        return offset <= m_bytes.size() && m_bytes.size() - offset >= count;
    }

    std::optional<std::uint8_t> u8(std::size_t offset) const
    {
        if (!has(offset, 1))
            return std::nullopt;
        return m_bytes[offset];
    }

    std::optional<std::uint16_t> u16le(std::size_t offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        return static_cast<std::uint16_t>(unsigned{m_bytes[offset]} |
                                          (unsigned{m_bytes[offset + 1]} << 8U));
    }

    std::optional<std::uint32_t> u32le(std::size_t offset) const
    {
        if (!has(offset, 4))
            return std::nullopt;
        return std::uint32_t{m_bytes[offset]} | (std::uint32_t{m_bytes[offset + 1]} << 8U) |
               (std::uint32_t{m_bytes[offset + 2]} << 16U) |
               (std::uint32_t{m_bytes[offset + 3]} << 24U);
    }

    std::optional<std::span<const std::uint8_t>> bytes(std::size_t offset, std::size_t count) const
    {
        if (!has(offset, count))
            return std::nullopt;
        return m_bytes.subspan(offset, count);
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace tabledoc::data
