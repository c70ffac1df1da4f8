#include "CompanionCache.h"

#include "KeysFolder.h"

#include <algorithm>
#include <list>
#include <utility>

namespace tabledoc::data {

namespace {

// Enough for a dictionary whose pages go back and forth between a few folders.
constexpr std::size_t KeptFolders = 8;

} // namespace

struct CompanionCache::Folders
{
    // The most recently used first.
    std::list<std::pair<std::string, KeysFolder>> kept;
};

CompanionCache::CompanionCache() : m_folders(std::make_unique<Folders>()) {}

CompanionCache::~CompanionCache() = default;

KeysFolder& CompanionCache::folder(const std::string& directory)
{
    auto& kept = m_folders->kept;
    const auto found = std::find_if(kept.begin(), kept.end(), [&directory](const auto& entry) {
        return entry.first == directory;
    });
    if (found != kept.end()) {
        kept.splice(kept.begin(), kept, found);
        return kept.front().second;
    }
    if (kept.size() >= KeptFolders)
        kept.pop_back();
    kept.emplace_front(std::piecewise_construct, std::forward_as_tuple(directory),
                       std::forward_as_tuple(directory));
    return kept.front().second;
}

void CompanionCache::clear()
{
    m_folders->kept.clear();
}

} // namespace tabledoc::data
