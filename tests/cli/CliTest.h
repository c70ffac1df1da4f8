// What the command-line tests share: running the built program, the pages the window would
// make for the same tables, and the order in which a folder's tables are expected.
#pragma once

#include "Page.h"
#include "Passwords.h"
#include "Process.h"
#include "TablePage.h"
#include "TestFiles.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tabledoc::test {

namespace fs = std::filesystem;

#ifdef TABLEDOC_PROGRAM
inline constexpr bool HaveProgram = true;
/// The program run: tabledoc, or the one TABLEDOC_TEST_PROGRAM names (tabledoc-cli), whose
/// commands must behave the same.
inline const std::string Program = [] {
    const char* other = std::getenv("TABLEDOC_TEST_PROGRAM");
    return std::string(other != nullptr && *other != '\0' ? other : TABLEDOC_PROGRAM);
}();
#else
inline constexpr bool HaveProgram = false;
inline const std::string Program;
#endif

/// The name that starts its messages and usage lines: "tabledoc" or "tabledoc-cli".
inline const std::string ProgramName = fs::path(Program).filename().string();
/// Whether it has the window too, as tabledoc has and tabledoc-cli has not.
inline const bool ProgramHasWindow = ProgramName == "tabledoc";

/// Skips a test of the built program where the build made none (no window, no program).
#define REQUIRE_PROGRAM()                                                                          \
    do {                                                                                           \
        if (!::tabledoc::test::HaveProgram)                                                        \
            GTEST_SKIP() << "the program is not built";                                            \
    } while (false)

/// Skips a test of what the program with the window does apart from the commands.
#define REQUIRE_WINDOW_PROGRAM()                                                                   \
    do {                                                                                           \
        REQUIRE_PROGRAM();                                                                         \
        if (!::tabledoc::test::ProgramHasWindow)                                                   \
            GTEST_SKIP() << ::tabledoc::test::ProgramName << " has no window";                     \
    } while (false)

/// Runs tabledoc with args, without any display.
inline ProcessResult runTabledoc(const std::vector<std::string>& args,
                                 const ProcessOptions& options = {})
{
    ProcessOptions limited = options;
    limited.limit = std::chrono::seconds(60);
    ProcessResult result = runProcess(Program, args, limited);
    EXPECT_FALSE(result.timedOut) << "tabledoc did not finish";
    EXPECT_EQ(result.signal, 0) << "tabledoc ended by a signal";
    return result;
}

/// The document the window holds after opening the tables one after another into an empty
/// edit area; failed tables add nothing. passwords: the answers to every question asked.
inline std::string windowDocument(const std::vector<std::string>& paths,
                                  const std::vector<std::string>& passwords = {})
{
    std::string document;
    for (const std::string& path : paths) {
        data::PasswordKeeper keeper([&passwords](const std::string&, int attempt) {
            if (attempt < 1 || static_cast<std::size_t>(attempt) > passwords.size())
                return std::optional<std::string>();
            return std::optional<std::string>(passwords[static_cast<std::size_t>(attempt) - 1]);
        });
        const core::Documented documented = core::documentTableFile(path, keeper);
        if (documented.ok())
            document += doc::renderPage(*documented.page);
    }
    return document;
}

/// The page that `document -o` writes into a dictionary file in folder, or `--split` into a
/// split folder's page file at pageFile (then linking back to folder's index): the window's,
/// the table named from the file's own folder.
inline std::string filedPage(const std::string& table, const fs::path& folder,
                             const std::string& pageFile = {})
{
    data::PasswordKeeper keeper;
    core::Documented documented = core::documentTableFile(table, keeper);
    if (!documented.ok())
        return {};
    doc::Page page = *documented.page;
    const fs::path file = folder / (pageFile.empty() ? "dictionary.html" : pageFile);
    page.path = system::displayText(
        fs::path(table).lexically_normal().lexically_relative(file.parent_path()).string());
    if (!pageFile.empty()) {
        std::string up;
        for (std::size_t i = 0; i < pageFile.size(); ++i)
            if (pageFile[i] == '/')
                up += "../";
        page.indexLink = up + "index.html";
    }
    return doc::renderPage(page);
}

/// Whether the name ends in .dbf or .db, any case: written here again, apart from the
/// program's own walk.
inline bool namedAsTable(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".dbf" || ext == ".db";
}

/// The files the program is expected to document in folder, in the order expected: the
/// folder's regular files (links followed) named as tables, by the bytes of their names,
/// then with recursive each subfolder (never a link to one) the same way, in name order.
inline void tablesIn(const fs::path& folder, bool recursive, std::vector<std::string>& into)
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    std::vector<fs::path> folders;
    for (const fs::path& entry : entries) {
        struct stat link
        {
        };
        struct stat target
        {
        };
        ::lstat(entry.c_str(), &link);
        if (S_ISDIR(link.st_mode))
            folders.push_back(entry);
        else if (namedAsTable(entry) && ::stat(entry.c_str(), &target) == 0 &&
                 S_ISREG(target.st_mode))
            into.push_back(entry.string());
    }
    if (recursive)
        for (const fs::path& sub : folders)
            tablesIn(sub, true, into);
}

inline std::vector<std::string> tablesIn(const fs::path& folder, bool recursive)
{
    std::vector<std::string> tables;
    tablesIn(folder, recursive, tables);
    return tables;
}

/// The lines of text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/// A copy of a sample table (and of any file beside it) in folder.
inline void copyInto(const fs::path& from, const fs::path& folder, const std::string& name = {})
{
    fs::create_directories(folder);
    fs::copy_file(from, folder / (name.empty() ? from.filename().string() : name),
                  fs::copy_options::overwrite_existing);
}

} // namespace tabledoc::test
