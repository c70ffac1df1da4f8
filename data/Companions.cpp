#include "Companions.h"

#include "Ascii.h"
#include "CompanionCache.h"
#include "CompanionFiles.h"
#include "Formats.h"
#include "KeysFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>

namespace tabledoc::data {

namespace {

struct Kind
{
    CompanionKind kind;
    Status status;
    const char* words;
};

constexpr Kind Kinds[] = {
    {CompanionKind::DbaseMemo, Status::MemoFile, "a dBase memo file"},
    {CompanionKind::FoxProMemo, Status::MemoFile, "a FoxPro memo file"},
    {CompanionKind::SixMemo, Status::MemoFile, "a HiPer-SIx memo file"},
    {CompanionKind::ParadoxBlob, Status::NotATable, "a Paradox BLOB file"},
    {CompanionKind::PrimaryIndex, Status::NotATable, "a Paradox primary index"},
    {CompanionKind::SecondaryIndex, Status::NotATable, "a Paradox secondary index"},
    {CompanionKind::CompositeIndex, Status::NotATable, "a Paradox composite secondary index"},
    {CompanionKind::DbaseIndex, Status::NotATable, "a dBase index"},
};

// Secondary indexes are numbered in hexadecimal: .X0A, .Y1F.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

const Kind& kindOf(CompanionKind kind)
{
    return *std::find_if(std::begin(Kinds), std::end(Kinds),
                         [kind](const Kind& k) { return k.kind == kind; });
}

char asItIs(char c)
{
    return c;
}

void appendCased(std::string& to, std::string_view text, char (*cased)(char))
{
    for (const char c : text)
        to += cased(c);
}

bool isRegularFile(const std::string& path)
{
    // Only the type is needed, and asking for it alone is a tenth cheaper than a full stat.
    struct statx sx
    {
    };
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_TYPE, &sx) == 0)
        return (sx.stx_mask & STATX_TYPE) != 0 && S_ISREG(sx.stx_mode);
    // A kernel without statx, or a sandbox that does not know it, refuses it with one of
    // these; a real answer about a path is never either.
    if (errno != ENOSYS && errno != EPERM)
        return false;
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::optional<CompanionKind> companionKind(std::string_view ext)
{
    if (ext == "DBT")
        return CompanionKind::DbaseMemo;
    if (ext == "FPT")
        return CompanionKind::FoxProMemo;
    if (ext == "SMT")
        return CompanionKind::SixMemo;
    if (ext == "MB")
        return CompanionKind::ParadoxBlob;
    if (ext == "PX")
        return CompanionKind::PrimaryIndex;
    if (ext == "MDX" || ext == "CDX" || ext == "NDX" || ext == "NTX")
        return CompanionKind::DbaseIndex;
    if (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y') && isHexDigit(ext[1]) &&
        isHexDigit(ext[2]))
        return CompanionKind::SecondaryIndex;
    if (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y') && ext[1] == 'G')
        return CompanionKind::CompositeIndex;
    return std::nullopt;
}

bool isMemoKind(CompanionKind kind)
{
    return kindOf(kind).status == Status::MemoFile || kind == CompanionKind::ParadoxBlob;
}

Status companionStatus(CompanionKind kind)
{
    return kindOf(kind).status;
}

std::string companionRefusal(CompanionKind kind, std::string_view extension)
{
    return std::string("is ") + kindOf(kind).words + " (." + std::string(extension) +
           "), not a table";
}

CompanionFile findCompanion(const std::string& tablePath, std::string_view extension,
                            const KeysFolder* listing)
{
    const std::string_view path(tablePath);
    const auto slash = path.find_last_of('/');
    const std::size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view stem = path.substr(nameAt);
    std::string_view tableExtension;
    if (const auto dot = stem.find_last_of('.'); dot != std::string_view::npos && dot > 0) {
        tableExtension = stem.substr(dot + 1);
        stem = stem.substr(0, dot);
    }
    // The table's own case is that of its extension: orders.dbf goes with orders.dbt.
    const bool lowerCase = std::any_of(tableExtension.begin(), tableExtension.end(),
                                       [](char c) { return c >= 'a' && c <= 'z'; }) &&
                           std::none_of(tableExtension.begin(), tableExtension.end(),
                                        [](char c) { return c >= 'A' && c <= 'Z'; });

    // The names tried: the table's case, then the extension in upper and in lower case, then
    // the whole name in upper and in lower case. The first is nearly always the one.
    struct Casing
    {
        char (*stem)(char);
        char (*extension)(char);
    };
    const Casing casings[] = {
        {asItIs, lowerCase ? system::lowerAscii : system::upperAscii},
        {asItIs, system::upperAscii},
        {asItIs, system::lowerAscii},
        {system::upperAscii, system::upperAscii},
        {system::lowerAscii, system::lowerAscii},
    };
    CompanionFile file;
    file.expected = true;
    std::string candidate = tablePath.substr(0, nameAt);
    std::string tried[std::size(casings)];
    for (std::size_t i = 0; i < std::size(casings); ++i) {
        std::string& name = tried[i];
        name.reserve(stem.size() + 1 + extension.size());
        appendCased(name, stem, casings[i].stem);
        name += '.';
        appendCased(name, extension, casings[i].extension);
        if (i == 0)
            file.name = name;
        if (std::find(tried, tried + i, name) != tried + i)
            continue;
        // The run's listing of the folder answers for most names without a call.
        const std::optional<bool> listed =
            listing != nullptr ? listing->listsRegularFile(name) : std::nullopt;
        if (listed == false)
            continue;
        candidate.resize(nameAt);
        candidate += name;
        if (listed == true || isRegularFile(candidate)) {
            file.present = true;
            file.foundName = std::move(name);
            break;
        }
    }
    return file;
}

namespace {

// The companion file that facts announce, looked for beside the table, in the listing of
// its folder that the run keeps where it keeps one.
void look(const CompanionInput& input, CompanionFile& companion)
{
    const std::string& path = input.tablePath;
    const KeysFolder* listing = nullptr;
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // The keys reader takes a backslash for the end of a folder too: such a name is looked at
    // alone.
    if (input.cache != nullptr && path.find('\\', nameAt) == std::string::npos)
        listing = &input.cache->folder(path.substr(0, nameAt));
    std::string extension = std::move(companion.extension);
    companion = findCompanion(path, extension, listing);
    companion.extension = std::move(extension);
}

} // namespace

void readMemoFile(const CompanionInput& input, TableFacts& facts)
{
    if (!facts.memo.expected)
        return;
    look(input, facts.memo);
    if (!facts.memo.present)
        facts.notes.push_back("the memo file " + facts.memo.name +
                              " that the table's fields need is not beside it");
}

void readIndexFile(const CompanionInput& input, TableFacts& facts)
{
    if (!facts.index.expected)
        return;
    look(input, facts.index);
    if (!facts.index.present)
        facts.notes.push_back(
            std::string(facts.keyed ? "the primary index " : "the production index ") +
            facts.index.name + " that the header announces is not beside it");
}

} // namespace tabledoc::data
