// What the dictionary's tests share: pages of the real tables and the readers the update is
// given.
#pragma once

#include "Page.h"
#include "PageTables.h"
#include "Passwords.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tabledoc::test {

/// Every table under the fixtures, the independent writers' tables and the examples that the
/// engine documents, as the Open command pages it.
inline std::vector<doc::Page> fixturePages()
{
    std::vector<doc::Page> pages;
    data::PasswordKeeper noPasswords;
    for (const auto& root : {fixturesDir(), testTablesDir(), examplesDir()}) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (entry.is_regular_file() && (ext == ".dbf" || ext == ".db"))
                files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            core::Documented documented = core::documentTableFile(file.string(), noPasswords);
            if (documented.page)
                pages.push_back(std::move(*documented.page));
        }
    }
    return pages;
}

/// Reads tables from the disk through the engine, as both faces do.
inline doc::TableReader engineReader(data::PasswordKeeper& passwords)
{
    return [&passwords](const std::string& path) {
        core::Documented documented = core::documentTableFile(path, passwords);
        return doc::TableRead{std::move(documented.page), std::move(documented.error)};
    };
}

/// Reads tables from a map of pages by path; a path it lacks cannot be read.
inline doc::TableReader memoryReader(const std::map<std::string, doc::Page>& tables)
{
    return [&tables](const std::string& path) {
        const auto found = tables.find(path);
        if (found == tables.end())
            return doc::TableRead{std::nullopt, path + ": no such table"};
        return doc::TableRead{found->second, {}};
    };
}

/// The row of a page by field name; fails the test when there is none.
inline const doc::ReadField* rowNamed(const doc::ReadPage& page, const std::string& name)
{
    for (const doc::ReadField& row : page.fields) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

} // namespace tabledoc::test
