#include "FileOutput.h"

namespace tabledoc::cli {

namespace {

files::ReplacingFile opened(const std::string& path)
{
    try {
        return files::ReplacingFile(path);
    } catch (const files::FileError& error) {
        throw OutputError(reasonOfFileError(error.what(), path));
    }
}

files::ReplacingFile opened(const files::OutputFolder& folder, const std::string& name)
{
    try {
        return folder.replace(name);
    } catch (const files::FileError& error) {
        throw OutputError(reasonOfFileError(error.what(), folder.pathOf(name)));
    }
}

} // namespace

std::string reasonOfFileError(const std::string& message, const std::string& path)
{
    const std::string prefix = "Cannot create file " + path + ": ";
    if (message.starts_with(prefix) && message.size() > prefix.size())
        return message.substr(prefix.size());
    return message;
}

// m_buffer refers to m_file and m_path, so both must stay declared before it.
FileOutput::FileOutput(const std::string& path)
    : m_path(path), m_file(opened(path)), m_buffer(m_file, m_path), m_stream(&m_buffer)
{
}

FileOutput::FileOutput(const files::OutputFolder& folder, const std::string& name)
    : m_path(folder.pathOf(name)), m_file(opened(folder, name)), m_buffer(m_file, m_path),
      m_stream(&m_buffer)
{
}

void FileOutput::commit()
{
    m_stream.flush();
    if (!good())
        throw OutputError(m_buffer.failure.empty() ? "cannot be written" : m_buffer.failure);
    try {
        m_file.commit();
    } catch (const files::FileError& error) {
        throw OutputError(reasonOfFileError(error.what(), m_path));
    }
}

FileOutput::Buffer::int_type FileOutput::Buffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

std::streamsize FileOutput::Buffer::xsputn(const char* text, std::streamsize count)
{
    if (!failure.empty())
        return 0;
    try {
        m_file.write(std::string_view(text, static_cast<std::size_t>(count)));
        return count;
    } catch (const files::FileError& error) {
        // Stored and not thrown on, because a std::ostream would catch the exception and keep only
        // its bad state, losing the reason.
        failure = reasonOfFileError(error.what(), m_path);
        return 0;
    }
}

} // namespace tabledoc::cli
