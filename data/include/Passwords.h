// The passwords of protected tables: asked for through whoever owns the keeper (the window's
// dialog, the command line's password file), checked, and never kept. What is remembered is
// which tables were unlocked, so that one run asks once per table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>

namespace tabledoc::data {

/// A table file as the file system knows it, whatever name it was opened under.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

class PasswordKeeper
{
public:
    /// Asked for the password of the table at tablePath; nothing when asking stops (the user
    /// cancels, the password file has no more lines). attempt counts from 1; every later
    /// attempt follows a wrong password.
    using Ask =
        std::function<std::optional<std::string>(const std::string& tablePath, int attempt)>;

    explicit PasswordKeeper(Ask ask = {}) : m_ask(std::move(ask)) {}

    /// Who is asked from now on; what was unlocked stays unlocked.
    void setAsk(Ask ask) { m_ask = std::move(ask); }

    /// Asks until a password's checksum in one of codePages matches checksum, or asking stops.
    /// Returns whether the table is unlocked; a table unlocked before is not asked for again.
    bool unlock(const std::string& tablePath, const FileIdentity& file, std::uint32_t checksum,
                std::span<const unsigned> codePages);

private:
    Ask m_ask;
    std::set<std::tuple<FileIdentity, std::uint32_t>> m_unlocked;
};

} // namespace tabledoc::data
