// Bounds-checked little-endian reads over the bytes read from a file. Every read is checked
// against what was actually read, so a header value can never lead a read past it: the
// optional reads give nothing, the others throw the engine's error naming the file and the
// offset.
#pragma once

#include "EngineError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tabledoc::data {

class ByteView
{
public:
    ByteView() = default;
    /// file names the bytes' file in errors; it must outlive the view.
    explicit ByteView(std::span<const std::uint8_t> bytes, std::string_view file = {})
        : m_bytes(bytes), m_file(file)
    {
    }

    std::size_t size() const { return m_bytes.size(); }
    std::string_view file() const { return m_file; }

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

    /// The same reads where the header must hold the bytes: a read past them throws.
    std::uint8_t get8(std::size_t offset) const { return orMissing(u8(offset), offset, 1); }
    std::uint16_t get16(std::size_t offset) const { return orMissing(u16le(offset), offset, 2); }
    std::uint32_t get32(std::size_t offset) const { return orMissing(u32le(offset), offset, 4); }
    std::span<const std::uint8_t> getBytes(std::size_t offset, std::size_t count) const
    {
        return orMissing(bytes(offset, count), offset, count);
    }

private:
    template <typename T>
    T orMissing(const std::optional<T>& value, std::size_t offset, std::size_t count) const
    {
        if (!value)
            throw EngineError(Status::FileTooShort, std::string(m_file), offset,
                              "the header needs " + std::to_string(count) +
                                  " bytes here, but only " + std::to_string(m_bytes.size()) +
                                  " could be read");
        return *value;
    }

    std::span<const std::uint8_t> m_bytes;
    std::string_view m_file;
};

} // namespace tabledoc::data
