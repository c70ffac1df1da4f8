// An output file written as the output is made and published in one step: a temporary file
// beside the target, renamed over it once everything is written and synced. Until then the
// target is untouched; an output abandoned leaves nothing behind.
//
// The rules for the target are the window's Save rules; once the file library has a
// streaming form of its safe save, this goes there.
#pragma once

#include "FdStream.h"

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace tabledoc::cli {

/// An output that cannot be written; what() is the reason, without the path.
class OutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Why no output may replace what path names, or nothing when it may: a folder, FIFO,
/// socket or device; a symbolic link that leads nowhere or loops; a file without any write
/// permission; a table, whether its name or its content says so; a companion file of a
/// table (memo, BLOB or index) by its name.
std::string refusalOf(const std::string& path);

class AtomicOutput
{
public:
    /// Checks the target and creates the temporary file. Throws OutputError.
    explicit AtomicOutput(const std::string& path);
    /// Removes the temporary file unless it was committed.
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    std::ostream& stream() { return m_stream; }
    /// Whether every write so far went through.
    bool good() const { return m_buffer.error() == 0 && m_stream.good(); }

    /// Flushes, syncs and renames the temporary file over the target, keeping the target's
    /// permission bits, then syncs the folder. Throws OutputError.
    void commit();

    struct Temporary
    {
        std::string target; ///< where the file goes: the path, or where its links lead
        std::string name;
        int fd = -1;
    };

private:
    void abandon() noexcept;

    Temporary m_file;
    FdOutBuf m_buffer;
    std::ostream m_stream;
};

} // namespace tabledoc::cli
