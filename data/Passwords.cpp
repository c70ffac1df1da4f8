#include "Passwords.h"

#include "CodePage.h"
#include "ParadoxPassword.h"

#include <algorithm>

namespace tabledoc::data {

namespace {

// Overwrites a secret before its memory is given back.
void wipe(std::string& secret)
{
    std::fill(secret.begin(), secret.end(), '\0');
    secret.clear();
}

bool matches(const std::string& given, std::uint32_t checksum, std::span<const unsigned> codePages)
{
    for (std::size_t i = 0; i < codePages.size(); ++i) {
        // The same bytes need checking once.
        if (std::find(codePages.begin(), codePages.begin() + static_cast<std::ptrdiff_t>(i),
                      codePages[i]) != codePages.begin() + static_cast<std::ptrdiff_t>(i))
            continue;
        std::optional<std::string> encoded = encodeCodePage(given, codePages[i]);
        if (!encoded)
            continue;
        // An empty encoding is refused before its checksum is even computed.
        const bool right = !encoded->empty() && paradoxPasswordChecksum(*encoded) == checksum;
        wipe(*encoded);
        if (right)
            return true;
    }
    return false;
}

} // namespace

bool PasswordKeeper::unlock(const std::string& tablePath, const system::FileIdentity& file,
                            std::uint32_t checksum, std::span<const unsigned> codePages)
{
    if (m_unlocked.count({file.device, file.inode, checksum}) != 0)
        return true;
    for (int attempt = 1;; ++attempt) {
        std::optional<std::string> given =
            m_ask ? m_ask(tablePath, attempt) : std::optional<std::string>();
        if (!given)
            return false;
        const bool right = matches(*given, checksum, codePages);
        wipe(*given);
        if (right) {
            m_unlocked.insert({file.device, file.inode, checksum});
            return true;
        }
    }
}

} // namespace tabledoc::data
