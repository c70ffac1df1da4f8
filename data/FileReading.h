// A table file or a companion file opened to be read and nothing else.
#pragma once

#include "Descriptor.h"
#include "FileStatus.h"
#include "Passwords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tabledoc::data {

class ReadOnlyFile
{
public:
    /// Opens the regular file at path read-only; path names it in errors, and must outlive it.
    /// Throws EngineError when there is no such file, when it is a folder, a FIFO or a device, when
    /// it is empty, or when it cannot be opened or examined.
    explicit ReadOnlyFile(const std::string& path);

    std::uint64_t size() const { return m_size; }
    const system::FileIdentity& identity() const { return m_identity; }

    /// Reads up to into.size() bytes from offset; fewer only at the end of the file. Throws
    /// EngineError when the file cannot be read.
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> into) const;

private:
    std::string_view m_path;
    system::UniqueFd m_fd;
    std::uint64_t m_size = 0;
    system::FileIdentity m_identity;
};

} // namespace tabledoc::data
