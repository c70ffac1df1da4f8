// The folder a table lies in, as its companion readers see it: its file names looked up
// without regard to case, each file's bytes read on demand and never past its real size, and
// the outlines of its other tables read once. A folder on the disk, or files held in memory
// for the tests and the fuzzer.
#pragma once

#include "ByteView.h"
#include "Descriptor.h"
#include "TableKeys.h"
#include "TableOutline.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tabledoc::data {

/// One file's bytes, read where a reader asks for them.
class FileBytes
{
public:
    /// Over bytes held elsewhere, which must outlive this object.
    explicit FileBytes(std::span<const std::uint8_t> memory);
    /// The regular file at path, opened for reading; nothing, with the reason in why, when it
    /// cannot be.
    static std::unique_ptr<FileBytes> open(const std::string& path, std::string& why);
    /// The same for the file name in the folder that folder (a descriptor) is open on, or
    /// the current folder for AT_FDCWD.
    static std::unique_ptr<FileBytes> openAt(int folder, const std::string& name, std::string& why);

    std::uint64_t size() const { return m_size; }

    /// The count bytes from offset, valid while this object lives; nothing when any of them
    /// lies past the end of the file, the read fails, or the reads of this file would pass
    /// ReadBudget.
    std::optional<ByteView> read(std::uint64_t offset, std::size_t count);
    /// As read, cut at the end of the file: what there is of count bytes from offset.
    ByteView readUpTo(std::uint64_t offset, std::size_t count);

    /// No reader needs more of one file than this: index trees and rows are never read.
    static constexpr std::size_t ReadBudget = std::size_t{32} << 20U;

private:
    FileBytes() = default;
    bool preadAll(std::uint8_t* into, std::uint64_t offset, std::size_t count);

    static constexpr std::size_t HeadBytes = 16384;

    std::span<const std::uint8_t> m_memory;
    system::UniqueFd m_fd;
    std::uint64_t m_size = 0;
    std::size_t m_spent = 0;
    bool m_headRead = false;
    std::vector<std::uint8_t> m_head;
    std::deque<std::vector<std::uint8_t>> m_chunks;
};

/// An index file named after no table of its folder, read once for all the folder's tables.
struct UnnamedIndex
{
    std::string file;
    TableKeys definitions; ///< its indexes and the notes on reading it
    /// The folder's dBase tables whose header names its keys name, alias included.
    std::vector<std::string> fittingTables;
};

/// What the companion readers learn of a folder once, for all its tables.
struct FolderSurvey
{
    std::vector<UnnamedIndex> unnamedIndexes;
    /// Multiple indexes named after no table, with the table their header names.
    std::vector<std::pair<std::string, std::string>> mdxOwners;
};

/// A database container as read once for all the tables of its folder (DatabaseContainer.cpp).
struct ContainerData;

class KeysFolder
{
public:
    /// The folder on the disk, listed once.
    explicit KeysFolder(const std::string& directory);
    using MemoryFiles = std::map<std::string, std::vector<std::uint8_t>>;
    /// Files held in memory, by name; names may hold "/" for files in subfolders.
    explicit KeysFolder(MemoryFiles files);
    /// Files held in memory elsewhere, which must outlive the folder and stay as they are.
    explicit KeysFolder(const MemoryFiles* files);

    /// The names of its regular files and links (the disk) or of its files (memory), sorted.
    const std::vector<std::string>& names() const { return m_names; }
    /// The name a file is found under, compared without regard to ASCII case, the exact
    /// spelling preferred; relative paths with "/" or "\" look in subfolders.
    std::optional<std::string> find(std::string_view name) const;
    /// The names whose part before the last dot is stem, compared without regard to case.
    std::vector<std::string> withStem(std::string_view stem) const;

    /// Whether the folder's listing holds a regular file of exactly this name: yes, no, or
    /// nothing where the listing cannot tell (a link, an entry of no recorded type, a folder
    /// in memory or one that could not be listed), for the caller to look at the file itself.
    std::optional<bool> listsRegularFile(std::string_view name) const;

    /// The names with this extension (upper case), sorted.
    std::vector<std::string> withExtension(std::string_view upperExtension) const;
    /// Whether a table file (.DBF, .DB, .DBC) of this stem is in the folder.
    bool hasTable(std::string_view stem) const;

    /// The survey of the folder, once made; nullptr before.
    const FolderSurvey* survey() const { return m_survey ? &*m_survey : nullptr; }
    const FolderSurvey& keepSurvey(FolderSurvey survey)
    {
        return m_survey.emplace(std::move(survey));
    }

    /// The file's bytes; nothing, with the reason in why, when it cannot be read.
    std::unique_ptr<FileBytes> open(const std::string& name, std::string& why) const;

    /// The outline of the table file of this name, read once; nullptr when it is no table
    /// (why says why, the first time).
    const TableOutline* outline(const std::string& name, unsigned codePage, std::string* why);

    /// Forgets what was read of its files (outlines, the survey), keeping the listing: for a
    /// caller whose files changed.
    void forget()
    {
        m_outlines.clear();
        m_survey.reset();
        m_containers.clear();
    }

    /// The place kept for the container read under key: empty until it is first read.
    std::shared_ptr<ContainerData>& keptContainer(const std::string& key)
    {
        return m_containers[key];
    }

    /// The folder's path on the disk with a trailing "/", or "" for one in memory.
    const std::string& directory() const { return m_directory; }

private:
    void index();
    std::optional<std::string> findIn(const std::string& directory, std::string_view name) const;

    std::string m_directory;
    /// The folder, held open for the files opened in it: no path is looked up twice.
    system::UniqueFd m_folderFd;
    bool m_inMemory = false;
    MemoryFiles m_ownFiles;
    const MemoryFiles* m_files = nullptr;
    std::vector<std::string> m_names;
    /// The names the listing gave as regular files, sorted; m_listed when it was read whole.
    std::vector<std::string> m_regularNames;
    bool m_listed = false;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byUpperName;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byUpperStem;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byUpperExtension;
    std::optional<FolderSurvey> m_survey;
    struct Outline
    {
        std::optional<TableOutline> outline;
        std::string why;
    };
    std::unordered_map<std::string, Outline> m_outlines;
    std::unordered_map<std::string, std::shared_ptr<ContainerData>> m_containers;
};

/// Text in upper case, ASCII letters only.
std::string upperAsciiText(std::string_view text);
/// Whether two texts are equal without regard to ASCII case.
bool sameText(std::string_view a, std::string_view b);
/// The part of a file name before its last dot, and after it.
std::string_view stemOf(std::string_view name);
std::string upperExtensionOf(std::string_view name);

} // namespace tabledoc::data
