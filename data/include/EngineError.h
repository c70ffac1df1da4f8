// The one error the engine throws: why a table cannot be described (its status), the file,
// where in the file when that is known, and what is wrong in plain words.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tabledoc::data {

using DBIResult = std::uint16_t;

/// Engine status codes; 0 is success. Each names one reason a table cannot be described.
enum class Status : DBIResult
{
    Ok = 0,
    FileNotFound = 1,
    NotARegularFile = 2, ///< a folder, FIFO, socket or device
    ReadFailed = 3,
    FileTooShort = 4,
    UnknownFormat = 5, ///< neither a dBase nor a Paradox table
    UnknownVersion = 6,
    NotATable = 7, ///< an index or another companion file of a table
    MemoFile = 8,
    DamagedHeader = 9,
    PasswordCancelled = 10,
    TableIsOpen = 11, ///< the operation needs a closed table
    TableNotOpen = 12,
    InvalidHandle = 13,
    BufferTooSmall = 14,
};

class EngineError : public std::exception
{
public:
    /// A failure of no one file, such as a call on a closed table: the message is the text.
    EngineError(Status status, std::string message);
    /// A failure with file: the text is "file: message", with " (at offset N)" when the offset
    /// is known.
    EngineError(Status status, std::string file, std::optional<std::uint64_t> offset,
                std::string message);

    Status status() const noexcept { return m_status; }
    /// The file's path as it was opened; empty when the failure concerns no file.
    const std::string& file() const noexcept { return m_file; }
    std::optional<std::uint64_t> offset() const noexcept { return m_offset; }
    /// What is wrong, without the file and the offset.
    const std::string& message() const noexcept { return m_message; }
    /// The whole text, as it is shown.
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    Status m_status;
    std::string m_file;
    std::optional<std::uint64_t> m_offset;
    std::string m_message;
    std::string m_text;
};

} // namespace tabledoc::data
