// Where a page's table is looked for, and which tables of the folders a dictionary covers
// have no page, on a tree of files the tests write.
#include "TableLookup.h"
#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tabledoc::core;
using tabledoc::test::TempDir;
using tabledoc::test::writeBytes;
namespace fs = std::filesystem;

// Drops the notes, for expectations that are about the paths alone.
std::vector<std::string> pathsOf(const std::vector<TablePlace>& places)
{
    std::vector<std::string> paths;
    for (const TablePlace& place : places)
        paths.push_back(place.path);
    return paths;
}

TEST(TableLookup, aPagesPathIsTakenFromTheDictionarysFolderThenTheCurrentOne)
{
    TempDir dir;
    const std::string root = dir.path().string();
    writeBytes(dir.path() / "srv/app/data/sub/customer.dbf", "");
    // The first argument is the dictionary's folder, the second the current one. Neither exists on
    // disk here, and places are still given, so a place is a candidate and no proof of a file.
    TableLocator locator(root + "/docs", root + "/work/deeper");

    std::vector<TablePlace> places = locator.placesOf("../data/CUSTOMER.DBF");
    // From root/docs the ".." leads to root/data, from root/work/deeper to root/work/data. The
    // dictionary's folder comes first and has no note, because it is the expected place.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].path, root + "/data/CUSTOMER.DBF");
    EXPECT_EQ(places[0].note, "");
    EXPECT_EQ(places[1].path, root + "/work/data/CUSTOMER.DBF");
    EXPECT_EQ(places[1].note, "taken from the current folder, not from the dictionary's");
    // An absolute path depends on neither folder, so there is one place.
    EXPECT_EQ(pathsOf(locator.placesOf("/abs/T.DBF")), (std::vector<std::string>{"/abs/T.DBF"}));
    // A DOS path relative to the dictionary: its backslashes read as slashes after the rest.
    places = locator.placesOf("..\\data\\T.DBF");
    ASSERT_EQ(places.size(), 4u);
    // The first two places are for the path as written, where a backslash may be part of a file
    // name. Only the last two read it as a separator.
    EXPECT_EQ(places[2].path, root + "/data/T.DBF");
    EXPECT_EQ(places[3].path, root + "/work/data/T.DBF");
    EXPECT_EQ(places[2].note, "its backslashes read as slashes");
    EXPECT_EQ(locator.missingHint("C:\\APP\\T.DBF"),
              "a path of a DOS or Windows machine: --map 'FROM=TO' tells where its tables are "
              "here");
    EXPECT_EQ(locator.missingHint("../data/T.DBF"), "");
    // The way back: a table's full path is written relative to the dictionary's folder, in the
    // form that placesOf takes.
    EXPECT_EQ(locator.pagePathOf(root + "/data/sub/T.DBF"), "../data/sub/T.DBF");

    // Mapped from another machine, found in another letter case, said so.
    PathMapRules map;
    map.add("C:\\APP\\DATA=" + root + "/srv/app/data");
    TableLocator mapped(root + "/docs", root + "/work/deeper", map);
    // The prefix matches although its letters are in another case, which leaves SUB/CUSTOMER.DBF
    // to be looked for below the mapped folder. There it is found as sub/customer.dbf, and the
    // path takes the spelling on disk.
    places = mapped.placesOf("c:\\app\\data\\SUB\\CUSTOMER.DBF");
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].path, root + "/srv/app/data/sub/customer.dbf");
    EXPECT_EQ(places[0].note, "mapped by --map 'C:\\APP\\DATA=" + root +
                                  "/srv/app/data', found as " + root +
                                  "/srv/app/data/sub/customer.dbf in another letter case");
    places = mapped.placesOf("C:\\APP\\DATA\\GONE.DBF");
    // With no file to be found, the mapped path is kept in the spelling of the page. The hint
    // below is empty because a rule already covers this path.
    EXPECT_EQ(places[0].path, root + "/srv/app/data/GONE.DBF");
    EXPECT_EQ(mapped.missingHint("C:\\APP\\DATA\\GONE.DBF"), "");
}

TEST(TableLookup, theCoverageFindsTablesWithoutAPageButWhatIsLeftOut)
{
    TempDir dir;
    const fs::path root = dir.path();
    for (const char* name :
         {"data/CUSTOMER.DBF", "data/ORDERS.DBF", "data/NEW.DBF", "data/TMP1.DBF", "data/sub/A.DB",
          "data/sub/B.DB", "other/X.DBF", "archive/backup/OLD.DBF", "archive/KEEP.DBF"})
        writeBytes(root / name, "");
    // The first pattern leaves out data/TMP1.DBF, the second everything under archive/backup. The
    // file lies in the root, above the folders searched, and still applies to them.
    writeBytes(root / ".tabledocignore", "TMP*.DBF\nbackup/\n");
    fs::create_directories(root / "docs");
    fs::create_symlink(root / "data/CUSTOMER.DBF", root / "other/LINK.DBF");

    CoverageRequest request;
    request.dictionaryFolder = (root / "docs").string();
    // The folders of these tables are the ones searched: data, data/sub and gone. So other/X.DBF
    // is not reported yet, and the folder gone, which does not exist, gives no failure.
    request.documented = {(root / "data/CUSTOMER.DBF").string(),
                          (root / "data/ORDERS.DBF").string(), (root / "data/sub/A.DB").string(),
                          (root / "gone/G.DBF").string()};
    CoverageFinding finding = findUncovered(request);
    EXPECT_EQ(finding.uncovered, (std::vector<std::string>{(root / "data/NEW.DBF").string(),
                                                           (root / "data/sub/B.DB").string()}));
    EXPECT_TRUE(finding.failures.empty());

    // Folders named after the dictionary: alone, or with their subfolders.
    request.named = {(root / "other").string(), (root / "archive").string()};
    finding = findUncovered(request);
    EXPECT_EQ(finding.uncovered, (std::vector<std::string>{
                                     (root / "data/NEW.DBF").string(),
                                     (root / "data/sub/B.DB").string(),
                                     (root / "other/X.DBF").string(),
                                     (root / "archive/KEEP.DBF").string(),
                                 }))
        << "a link to a documented table has its page";
    // Now archive/backup could be entered too, but the ignore file keeps OLD.DBF out and KEEP.DBF
    // stays the last one found.
    request.recursive = true;
    request.named = {(root / "archive").string(), (root / "nowhere").string()};
    finding = findUncovered(request);
    EXPECT_EQ(finding.uncovered.back(), (root / "archive/KEEP.DBF").string());
    // A folder the caller named must exist, unlike one that is only known from a page's path.
    ASSERT_EQ(finding.failures.size(), 1u);
    EXPECT_EQ(finding.failures[0].first, (root / "nowhere").string());
    EXPECT_EQ(finding.failures[0].second, "no such folder");
}

} // namespace
