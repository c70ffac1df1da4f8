// An output file as a stream: what is written goes into the file library's replacing file,
// which puts it in place whole at the commit and never leaves it half-written.
#pragma once

#include "SafeSave.h"

#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

namespace tabledoc::cli {

/// An output that cannot be written; what() is the reason, without the path.
class OutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FileOutput
{
public:
    /// Checks the target and makes the temporary file beside it. Throws OutputError.
    explicit FileOutput(const std::string& path);
    /// The same for a file named name in folder; a link there is replaced, never followed.
    FileOutput(const files::OutputFolder& folder, const std::string& name);
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    std::ostream& stream() { return m_stream; }
    /// Whether every write so far went through.
    bool good() const { return m_buffer.failure.empty() && m_stream.good(); }
    /// Why a write failed; empty while none did.
    const std::string& failure() const { return m_buffer.failure; }

    /// Puts the file in place. Throws OutputError.
    void commit();

private:
    // Hands each piece straight on: the replacing file buffers.
    class Buffer : public std::streambuf
    {
    public:
        Buffer(files::ReplacingFile& file, const std::string& path) : m_file(file), m_path(path) {}
        std::string failure;

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;

    private:
        files::ReplacingFile& m_file;
        const std::string& m_path;
    };

    std::string m_path;
    files::ReplacingFile m_file;
    Buffer m_buffer;
    std::ostream m_stream;
};

/// The reason in a file library message "Cannot create file PATH: reason", or the whole
/// message when it has another form.
std::string reasonOfFileError(const std::string& message, const std::string& path);

} // namespace tabledoc::cli
