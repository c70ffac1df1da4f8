// What the companion readers learn of a folder, kept for the other tables of the same run: the
// folder's listing, the outlines of its tables, its database containers read once. A run that
// documents many tables of one folder shares one cache; a caller whose files may change
// between two tables (the window) takes a fresh one, or none.
#pragma once

#include <memory>
#include <string>

namespace tabledoc::data {

class KeysFolder;

class CompanionCache
{
public:
    CompanionCache();
    ~CompanionCache();
    CompanionCache(const CompanionCache&) = delete;
    CompanionCache& operator=(const CompanionCache&) = delete;

    /// The folder at directory ("" for the current one, else with a trailing "/"), listed
    /// the first time it is asked for. A few folders are kept, the least recently used one
    /// forgotten first, so that a walk over many folders holds no more than these.
    KeysFolder& folder(const std::string& directory);

    /// Forgets every folder, as when the files may have changed.
    void clear();

private:
    struct Folders;
    std::unique_ptr<Folders> m_folders;
};

} // namespace tabledoc::data
