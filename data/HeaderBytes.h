// The header bytes as the readers see them: every read either gives the value or throws the
// engine's error naming the file and the offset, so no unchecked empty value can be used.
#pragma once

#include "ByteView.h"
#include "Messages.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tabledoc::data {

class HeaderBytes
{
public:
    /// buffer, when given, holds the view's bytes from its start, with NameSlack bytes that
    /// may be read after them: a description shares it rather than copy the header.
    HeaderBytes(ByteView view, const std::string& path,
                const std::shared_ptr<const std::uint8_t[]>* buffer = nullptr)
        : m_view(view), m_path(path), m_buffer(buffer)
    {
    }

    std::size_t size() const { return m_view.size(); }
    bool has(std::size_t offset, std::size_t count) const { return m_view.has(offset, count); }
    const std::string& path() const { return m_path; }
    const std::shared_ptr<const std::uint8_t[]>* buffer() const { return m_buffer; }

    std::uint8_t u8(std::size_t offset) const
    {
        if (const auto value = m_view.u8(offset))
            return *value;
        missing(offset, 1);
    }
    std::uint16_t u16(std::size_t offset) const
    {
        if (const auto value = m_view.u16le(offset))
            return *value;
        missing(offset, 2);
    }
    std::uint32_t u32(std::size_t offset) const
    {
        if (const auto value = m_view.u32le(offset))
            return *value;
        missing(offset, 4);
    }
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t count) const
    {
        if (const auto value = m_view.bytes(offset, count))
            return *value;
        missing(offset, count);
    }

private:
    [[noreturn]] void missing(std::size_t offset, std::size_t count) const
    {
        failAt(Status::FileTooShort, m_path, offset,
               "the header needs " + number(count) + " bytes here, but only " +
                   number(m_view.size()) + " could be read");
    }

    ByteView m_view;
    const std::string& m_path;
    const std::shared_ptr<const std::uint8_t[]>* m_buffer;
};

} // namespace tabledoc::data
