// The passwords of protected tables: asked for through whoever owns the keeper (the window's
// dialog, the command line's password file), checked, and never kept. What is remembered is
// which tables were unlocked, so that one run asks once per table.
#pragma once

#include "FileStatus.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>

namespace tabledoc::data {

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
    /// Returns whether the table is unlocked; a table unlocked before is not asked for again,
    /// whatever name it is opened under and whatever was written to it since.
    bool unlock(const std::string& tablePath, const system::FileIdentity& file,
                std::uint32_t checksum, std::span<const unsigned> codePages);

private:
    Ask m_ask;
    /// The device, the inode and the password checksum of each table unlocked.
    std::set<std::tuple<std::uint64_t, std::uint64_t, std::uint32_t>> m_unlocked;
};

} // namespace tabledoc::data
