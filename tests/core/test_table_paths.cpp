// Paths of tables as text: made plain, written relative, mapped from another machine, found in
// another letter case, mirrored below a split run's folder.
#include "TablePaths.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using namespace tabledoc::core;

TEST(TablePaths, pathsMadePlainJoinedAndWrittenRelative)
{
    // In "../x/../../y" the x is cancelled by the ".." after it, and the other two stay because
    // nothing is left to cancel. At the root a ".." is dropped, so "/../a" becomes "/a". A
    // backslash is an ordinary character here and is not turned into a slash.
    const struct
    {
        const char* path;
        const char* plain;
    } plainCases[] = {
        {"a/./b//c/../d", "a/b/d"},     {"/a/b/", "/a/b"}, {"", "."},   {"./", "."},
        {"../x/../../y", "../../y"},    {"/../a", "/a"},   {"//", "/"}, {"a/..", "."},
        {"DATA\\X.DBF", "DATA\\X.DBF"},
    };
    for (const auto& c : plainCases)
        EXPECT_EQ(normalPath(c.path), c.plain) << c.path;

    EXPECT_EQ(joinPaths("/srv/docs", "../data/CUSTOMER.DBF"), "/srv/data/CUSTOMER.DBF");
    // An absolute second path replaces the folder instead of being added to it.
    EXPECT_EQ(joinPaths("/srv/docs", "/abs/T.DB"), "/abs/T.DB");
    EXPECT_EQ(joinPaths("docs", "T.DBF"), "docs/T.DBF");
    EXPECT_EQ(folderOfPath("/srv/T.DBF"), "/srv");
    // The folder of a file in the root keeps its slash, and a bare name gives "." so that the
    // result is never empty.
    EXPECT_EQ(folderOfPath("/T.DBF"), "/");
    EXPECT_EQ(folderOfPath("T.DBF"), ".");
    EXPECT_EQ(fileNameOfPath("a/b/T.DBF"), "T.DBF");

    // The folders both paths share are dropped, and each one left in the start becomes a "..".
    // From /srv/docs/a/b to /srv/T.DBF three are left: docs, a and b.
    const struct
    {
        const char* from;
        const char* to;
        const char* relative;
    } relativeCases[] = {
        {"/srv/docs", "/srv/data/CUSTOMER.DBF", "../data/CUSTOMER.DBF"},
        {"/srv/docs", "/srv/docs/T.DBF", "T.DBF"},
        {"/srv/docs/a/b", "/srv/T.DBF", "../../../T.DBF"},
        {"/", "/T.DBF", "T.DBF"},
        {"/srv", "/srv", "."},
        // A name that only starts like another is another name.
        {"/srv/doc", "/srv/docs/T.DBF", "../docs/T.DBF"},
    };
    for (const auto& c : relativeCases) {
        EXPECT_EQ(relativePath(c.from, c.to), c.relative) << c.from << " " << c.to;
        // Joining must undo the relative form for every pair, also for "." where both paths are
        // the same.
        EXPECT_EQ(joinPaths(c.from, relativePath(c.from, c.to)), c.to);
    }
}

TEST(TablePaths, mapRewritesWholeNamesOfAPrefixInEitherForm)
{
    // The first two rules overlap on purpose, with the shorter one given first, so that taking the
    // first match would show up as an error.
    PathMapRules map;
    map.add("C:\\APP\\DATA=/srv/app/data");
    map.add("C:\\APP\\DATA\\OLD=/archive");
    map.add("/home/ann/tables=/srv/tables");
    // The target ends in a slash, which must not be doubled when the rest of the path is added.
    map.add("\\\\SERVER\\SHARE=/mnt/share/");
    const struct
    {
        const char* path;
        const char* mapped; ///< nullptr: no rule matches
        const char* rule;
    } cases[] = {
        {"C:\\APP\\DATA\\CUSTOMER.DBF", "/srv/app/data/CUSTOMER.DBF",
         "C:\\APP\\DATA=/srv/app/data"},
        {"c:/app/data/sub\\ORDERS.DB", "/srv/app/data/sub/ORDERS.DB",
         "C:\\APP\\DATA=/srv/app/data"},
        {"C:\\APP\\DATA", "/srv/app/data", "C:\\APP\\DATA=/srv/app/data"},
        {"C:\\APP\\DATA\\\\X.DBF", "/srv/app/data/X.DBF", "C:\\APP\\DATA=/srv/app/data"},
        // The longest FROM counts, whatever the order the rules were given in.
        {"C:\\APP\\DATA\\OLD\\T.DBF", "/archive/T.DBF", "C:\\APP\\DATA\\OLD=/archive"},
        {"C:\\APP\\DATAX\\T.DBF", nullptr, ""},
        {"D:\\APP\\DATA\\T.DBF", nullptr, ""},
        {"/home/ann/tables/T.DBF", "/srv/tables/T.DBF", "/home/ann/tables=/srv/tables"},
        // A path of this machine keeps its letter case and its backslashes.
        {"/home/Ann/tables/T.DBF", nullptr, ""},
        {"/home/ann/tables/a\\b.DBF", "/srv/tables/a\\b.DBF", "/home/ann/tables=/srv/tables"},
        {"\\\\server\\share\\T.DBF", "/mnt/share/T.DBF", "\\\\SERVER\\SHARE=/mnt/share/"},
        {"T.DBF", nullptr, ""},
    };
    for (const auto& c : cases) {
        const std::optional<PathMapRules::Mapped> mapped = map.apply(c.path);
        // The expected rule is not compared for these cases, as there is no result to take it
        // from.
        if (c.mapped == nullptr) {
            // The message reads mapped->path only when the expectation fails, which is exactly
            // when there is a value.
            EXPECT_FALSE(mapped) << c.path << " → " << mapped->path;
            continue;
        }
        ASSERT_TRUE(mapped) << c.path;
        EXPECT_EQ(mapped->path, c.mapped) << c.path;
        // The rule comes back as it was given, with its own letter case and trailing slash, so
        // that it can be shown to the user.
        EXPECT_EQ(mapped->rule, c.rule) << c.path;
    }

    PathMapRules root;
    // Here FROM ends with its separator and TO does not, so one has to be put in before the file
    // name. The rule to the root below is the opposite case and must not give "//T.DBF".
    root.add("C:\\=/mnt/c");
    EXPECT_EQ(root.apply("C:\\T.DBF")->path, "/mnt/c/T.DBF");
    PathMapRules toRoot;
    toRoot.add("/old=/");
    EXPECT_EQ(toRoot.apply("/old/T.DBF")->path, "/T.DBF");

    // Refused are a rule without an equals sign, one with nothing before it and one with nothing
    // after it.
    for (const char* bad : {"C:\\APP", "=/srv", "C:\\APP="}) {
        PathMapRules refused;
        EXPECT_THROW(refused.add(bad), MapError) << bad;
    }
    EXPECT_TRUE(isForeignPath("C:"));
    EXPECT_TRUE(isForeignPath("DATA\\T.DBF"));
    // A drive letter counts only at the start of a path, so a folder named "C:" further down does
    // not make it foreign.
    EXPECT_FALSE(isForeignPath("/srv/C:/T.DBF"));
}

// A folder tree as the lookup sees it, without a disk.
struct FakeTree
{
    // Holds the files and every folder above them, since the lookup asks for both.
    std::set<std::string> paths;
    // The names directly in each folder, keyed by the folder's full path.
    std::map<std::string, std::vector<std::string>> listings;
    // Counts the listings asked for, which lets a test show that an exact spelling needs none.
    int listed = 0;

    // Enters each part of the path in turn: "/srv/app/x.dbf" adds "/srv", "/srv/app" and the file
    // itself, each under its parent's listing. The search starts at 1 to skip the leading slash.
    void add(const std::string& path)
    {
        for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
            const std::string part = path.substr(0, slash);
            const std::size_t cut = part.rfind('/');
            // Only a part seen for the first time is listed. Otherwise a folder shared by two
            // files would appear twice in its parent and look ambiguous.
            if (paths.insert(part).second)
                listings[cut == 0 ? "/" : part.substr(0, cut)].push_back(part.substr(cut + 1));
            if (slash == std::string::npos)
                break;
        }
    }
    CaseLookup find(const std::string& root, std::string_view rest)
    {
        return findIgnoringCase(
            root, rest, [this](const std::string& path) { return paths.count(path) != 0; },
            [this](const std::string& folder) -> const std::vector<std::string>* {
                ++listed;
                const auto found = listings.find(folder);
                // A null pointer stands for a folder that cannot be listed. The other pointer
                // leads into the map, so the tree must not change during a lookup.
                return found == listings.end() ? nullptr : &found->second;
            });
    }
};

TEST(TablePaths, aNameInAnotherLetterCaseIsFoundWhereItIsTheOnlyOne)
{
    FakeTree tree;
    tree.add("/srv/app/data/customer.dbf");
    tree.add("/srv/app/data/Sub/ORDERS.DB");
    tree.add("/srv/app/data/Sub/orders.db");
    tree.add("/srv/app/data/two/Items.dbf");
    tree.add("/srv/app/data/two/ITEMS.dbf");

    CaseLookup found = tree.find("/srv/app/data", "CUSTOMER.DBF");
    EXPECT_EQ(found.result, CaseLookup::Result::Found);
    EXPECT_EQ(found.path, "/srv/app/data/customer.dbf");
    EXPECT_TRUE(found.caseDiffers);

    // Spelled as it exists, nothing is listed.
    tree.listed = 0;
    // The exact spelling wins although ORDERS.DB lies beside it.
    found = tree.find("/srv/app/data", "Sub/orders.db");
    EXPECT_EQ(found.path, "/srv/app/data/Sub/orders.db");
    EXPECT_FALSE(found.caseDiffers);
    EXPECT_EQ(tree.listed, 0);

    // SUB has to be found by listing, but inside Sub the name ORDERS.DB exists as written. Its
    // twin in lower case therefore does not make the lookup ambiguous.
    found = tree.find("/srv/app/data", "SUB/ORDERS.DB");
    EXPECT_EQ(found.path, "/srv/app/data/Sub/ORDERS.DB");
    EXPECT_TRUE(found.caseDiffers);

    // Two names that differ only in case: neither is taken.
    found = tree.find("/srv/app/data", "two/items.DBF");
    // The name asked for is spelled like neither Items.dbf nor ITEMS.dbf, so no exact match
    // settles it, and ambiguousIn names the folder where the two clash.
    EXPECT_EQ(found.result, CaseLookup::Result::Ambiguous);
    EXPECT_EQ(found.ambiguousIn, "/srv/app/data/two");
    EXPECT_EQ(tree.find("/srv/app/data", "sub/NOTHERE.DB").result, CaseLookup::Result::Missing);
    EXPECT_EQ(tree.find("/nowhere", "T.DBF").result, CaseLookup::Result::Missing);
}

TEST(TablePaths, splitPagesMirrorTheFoldersBelowTheCommonOne)
{
    EXPECT_EQ(commonFolder({"/w/data", "/w/data/sub", "/w/other"}), "/w");
    EXPECT_EQ(commonFolder({"/w/data"}), "/w/data");
    EXPECT_EQ(commonFolder({"/a", "/b"}), "/");
    // Whole names are compared, so "/w/dat" is not taken as the start of "/w/data".
    EXPECT_EQ(commonFolder({"/w/dat", "/w/data"}), "/w");

    MirroredNames names("/w", "html", {"index.html"});
    EXPECT_EQ(names.nameFor("/w/data/sub/CUSTOMER.DBF"), "data/sub/CUSTOMER.DBF.html");
    EXPECT_EQ(names.nameFor("/w/data/CUSTOMER.DBF"), "data/CUSTOMER.DBF.html");
    // Only the letter case differs: a number, as a folder on a case-blind disk needs.
    EXPECT_EQ(names.nameFor("/w/data/customer.dbf"), "data/customer.dbf-2.html");
    // The clash is with data/sub/CUSTOMER.DBF.html from the first call. Numbers are counted for
    // each name, so this is again 2 and not 3.
    EXPECT_EQ(names.nameFor("/w/DATA/sub/CUSTOMER.DBF"), "DATA/sub/CUSTOMER.DBF-2.html");
    EXPECT_EQ(names.nameFor("/w/T.DB"), "T.DB.html");
    // A table outside the common folder keeps only its file name and lands at the top, where
    // T.DB.html is already taken.
    EXPECT_EQ(names.nameFor("/elsewhere/T.DB"), "T.DB-2.html");

    MirroredNames atRoot("/", "md");
    EXPECT_EQ(atRoot.nameFor("/a/T.DBF"), "a/T.DBF.md");

    // A name as long as a file name may be still gets its extension.
    MirroredNames longNames("/w", "html");
    // The table's name has 256 characters and ".html" adds 5. To fit in 255 the name is cut to
    // 250, and the extension stays whole.
    const std::string name = longNames.nameFor("/w/" + std::string(252, 'N') + ".DBF");
    EXPECT_EQ(name.size(), 255u);
    EXPECT_TRUE(name.ends_with(".html"));

    // One "../" for each folder in the page's name, so a page at the top gets an empty string.
    EXPECT_EQ(upToTop("data/sub/CUSTOMER.DBF.html"), "../../");
    EXPECT_EQ(upToTop("T.DBF.html"), "");
}

} // namespace
