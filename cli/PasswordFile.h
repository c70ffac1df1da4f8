// Passwords for protected tables from a password file: read once, handed out one at a time,
// overwritten when the run ends. They are never written anywhere.
#pragma once

#include "Passwords.h"

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace tabledoc::cli {

/// Overwrites count bytes at data in a way the compiler keeps.
void wipeBytes(void* data, std::size_t count);

/// The largest password file read: far more than any list of passwords needs.
inline constexpr std::size_t MaxPasswordFileBytes = 64 * 1024;

class PasswordList
{
public:
    PasswordList() = default;
    ~PasswordList() { wipe(); }
    PasswordList(const PasswordList&) = delete;
    PasswordList& operator=(const PasswordList&) = delete;
    PasswordList(PasswordList&& other) noexcept : m_passwords(std::move(other.m_passwords)) {}
    PasswordList& operator=(PasswordList&&) = delete;

    /// One password a line (LF or CR LF); empty lines are no passwords. Throws
    /// std::runtime_error with the reason when the text is too long or cannot be read.
    static PasswordList read(std::istream& in);
    /// The same from the file at path. The reason names no path.
    static PasswordList readFile(const std::string& path);

    std::size_t size() const { return m_passwords.size(); }
    /// Answers the keeper's questions with the passwords in order, then stops.
    data::PasswordKeeper::Ask asker() const;
    /// Overwrites every password and forgets them.
    void wipe();

private:
    static PasswordList fromBytes(const char* bytes, std::size_t size);

    std::vector<std::string> m_passwords;
};

} // namespace tabledoc::cli
