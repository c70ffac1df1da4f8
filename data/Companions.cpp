#include "Companions.h"

#include <algorithm>
#include <cctype>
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

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isRegularFile(const std::string& path)
{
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

CompanionFile findCompanion(const std::string& tablePath, std::string_view extension)
{
    const auto slash = tablePath.find_last_of('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = tablePath.substr(0, nameAt);
    std::string stem = tablePath.substr(nameAt);
    std::string tableExtension;
    if (const auto dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) {
        tableExtension = stem.substr(dot + 1);
        stem.resize(dot);
    }
    // The table's own case is that of its extension: orders.dbf goes with orders.dbt.
    const bool lowerCase = std::any_of(tableExtension.begin(), tableExtension.end(),
                                       [](unsigned char c) { return std::islower(c); }) &&
                           std::none_of(tableExtension.begin(), tableExtension.end(),
                                        [](unsigned char c) { return std::isupper(c); });
    const std::string ext(extension);

    CompanionFile file;
    file.expected = true;
    file.name = stem + "." + (lowerCase ? lower(ext) : upper(ext));
    // Built one at a time: the first is nearly always the one.
    const auto candidate = [&](int which) {
        switch (which) {
        case 0:
            return file.name;
        case 1:
            return stem + "." + upper(ext);
        case 2:
            return stem + "." + lower(ext);
        case 3:
            return upper(stem + "." + ext);
        default:
            return lower(stem + "." + ext);
        }
    };
    std::string tried[5];
    for (int i = 0; i < 5; ++i) {
        tried[i] = candidate(i);
        if (std::find(tried, tried + i, tried[i]) != tried + i)
            continue;
        if (isRegularFile(folder + tried[i])) {
            file.present = true;
            file.foundName = tried[i];
            break;
        }
    }
    return file;
}

} // namespace tabledoc::data
