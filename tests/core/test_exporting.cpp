// The export's reading of a dictionary file a block at a time: every page handed on once and
// whole, as reading the whole text gives them, wherever the blocks end.
#include "DictionaryFile.h"
#include "Export.h"
#include "Exporting.h"
#include "Passwords.h"
#include "SampleDictionary.h"
#include "TablePage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tabledoc;

namespace {

// Each page as the reader gives it back: its path and every cell.
std::string shownPage(const doc::ReadPage& page)
{
    std::string shown = page.path + "|" + page.alias + "|" + page.description;
    for (const doc::ReadField& field : page.fields)
        shown += "|" + field.name + "=" + field.description;
    return shown;
}

TEST(ExportReading, ADictionaryOfManyBlocksGivesThePagesOfItsWholeText)
{
    // Pages whose descriptions hold lines that start as a page does, over several blocks.
    data::PasswordKeeper none;
    const doc::Page page =
        *core::documentTableFile((test::examplesDir() / "PRODUCTS.DB").string(), none).page;
    std::string text;
    for (std::size_t i = 0; text.size() < (std::size_t{5} << 20); ++i) {
        doc::Page numbered = test::describedPage(page, i);
        numbered.path = "/tables/T" + std::to_string(i) + ".DB";
        text += doc::renderPage(numbered);
    }
    test::TempDir dir;
    const std::string path = dir.file("dictionary.html");
    test::writeBytes(path, text);

    std::vector<std::string> whole;
    doc::forEachPage(text,
                     [&whole](const doc::ReadPage& read) { whole.push_back(shownPage(read)); });
    std::vector<std::string> inBlocks;
    core::forEachPageInFile(
        path, [&inBlocks](const doc::ReadPage& read) { inBlocks.push_back(shownPage(read)); });
    ASSERT_GT(whole.size(), 1000u);
    EXPECT_EQ(inBlocks, whole);
}

TEST(ExportReading, WhatIsNoRegularFileIsRefusedAsTheDictionaryReaderRefusesIt)
{
    test::TempDir dir;
    const auto pages = [](const doc::ReadPage&) {};
    EXPECT_THROW(core::forEachPageInFile(dir.path().string(), pages), core::DictionaryFileError);
    EXPECT_THROW(core::forEachPageInFile(dir.file("missing.html"), pages),
                 core::DictionaryFileError);
    EXPECT_THROW(core::forEachPageInFile(std::string("a\0b", 3), pages), core::DictionaryFileError);
}

} // namespace
