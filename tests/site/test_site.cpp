// The exported site in the Nu HTML Checker and in Debian's Chromium, from file://: the
// samples and a table in a folder with an awkward name, every cell described with hostile
// text, one table missing. check-site.mjs does the checking; the test is skipped, saying so,
// only where Node.js, Java, Chromium or the npm packages of this folder are not installed.
#include "ExportTest.h"

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;

// The build passes this folder in as a macro. It holds check-site.mjs and the node_modules folder
// that the test looks into.
const fs::path SiteTests = TABLEDOC_SITE_TESTS;

// Walks the entries of PATH and tells whether one of them holds an executable entry of this name.
// An unset PATH counts as an empty one.
bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    std::size_t start = 0;
    // The comparison includes the end of the list, so the last entry needs no colon after it. For
    // "/bin:/usr/bin", 13 characters long, start is 0, then 5, then 14, which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const fs::path candidate = fs::path(list.substr(start, end - start)) / name;
        // An empty entry is skipped; joined with the name it would give a path relative to the
        // current folder.
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

TEST(Site, ValidLinkedSearchableInABrowser)
{
    REQUIRE_PROGRAM();
    // The skips come before any table is copied or exported, and GTEST_SKIP leaves the test at
    // once.
    for (const char* program : {"node", "java", "chromium"})
        if (!onPath(program))
            GTEST_SKIP() << program
                         << " is not installed (scripts/install-deps.sh test installs it)";
    if (!fs::exists(SiteTests / "node_modules" / "playwright-core") ||
        !fs::exists(SiteTests / "node_modules" / "vnu-jar"))
        GTEST_SKIP() << "the npm packages of tests/site are not installed (scripts/install-deps.sh "
                        "test installs them with npm ci)";
    TempDir dir;
    std::vector<std::string> tables;
    for (const char* name : {"CUSTOMER.DBF", "ORDERS.DBF", "AREACODE.DB", "PRODUCTS.DB",
                             "PERSONS7.DBF", "VARIOUS9.DBF"}) {
        copyInto(examplesDir() / name, dir.path() / "data");
        tables.push_back(dir.file("data/") + name);
    }
    // The space and the # of the folder matter in links, and the quotes, angle brackets and
    // ampersand of the file name matter in HTML, so both kinds of escaping are exercised.
    copyInto(examplesDir() / "CUSTOMER.DBF", dir.path() / "data" / "sub dir#1",
             "we\"ird <name>&'.dbf");
    tables.push_back(dir.file("data/sub dir#1/we\"ird <name>&'.dbf"));
    // This copy has to exist while the dictionary is made, so that the dictionary lists it. It is
    // deleted before the export, which then finds it missing.
    copyInto(examplesDir() / "AREACODE.DB", dir.path() / "data", "GONE.DB");
    tables.push_back(dir.file("data/GONE.DB"));
    // The sample shop, whose relations are drawn.
    for (const char* name : {"CLIENTS", "INVOICES", "LINES", "ITEMS"}) {
        copyInto(examplesDir() / (std::string(name) + ".CDX"), dir.path() / "data");
        copyInto(examplesDir() / (std::string(name) + ".DBF"), dir.path() / "data");
        tables.push_back(dir.file("data/") + name + ".DBF");
    }
    // These two files are copied beside the tables but not added to the list: the dictionary is
    // asked for the tables alone.
    for (const char* name : {"SHOP.DBC", "SHOP.DCT"})
        copyInto(examplesDir() / name, dir.path() / "data");
    writeBytes(dir.file("dictionary.html"), describedDictionary(tables));
    fs::remove(dir.path() / "data" / "GONE.DB");

    const ProcessResult exported =
        runTabledoc({"export", "-f", "site", "--output-dir", dir.file("site"), "--title",
                     "Sample <tables> & \"friends\"", dir.file("dictionary.html")});
    // One missing table gives exit code 1 but does not stop the export: the checks below need the
    // other pages.
    ASSERT_EQ(exported.exitCode, 1) << exported.err; // GONE.DB, from its page alone
    // On disk the page keeps the table's name as it is, with .html added.
    EXPECT_TRUE(
        fs::exists(dir.path() / "site" / "data" / "sub dir#1" / "we\"ird <name>&'.dbf.html"));
    // The relations drawn: all of them on the index, each table's neighbours on its page,
    // each table of a diagram linked to its page.
    const std::string index = readBytes(dir.path() / "site" / "index.html");
    EXPECT_NE(index.find("<h2>Relations</h2>"), std::string::npos);
    EXPECT_NE(index.find("<svg"), std::string::npos);
    // The index stands at the root of the site, so its link begins with data/. The page of
    // INVOICES lies inside that folder, so the same target is reached there through ../data/.
    EXPECT_NE(index.find("xlink:href=\"data/CLIENTS.DBF.html\""), std::string::npos);
    const std::string invoices = readBytes(dir.path() / "site" / "data" / "INVOICES.DBF.html");
    EXPECT_NE(invoices.find("<svg"), std::string::npos);
    EXPECT_NE(invoices.find("xlink:href=\"../data/CLIENTS.DBF.html\""), std::string::npos);
    EXPECT_NE(invoices.find("<td class=\"marks\">IX FK</td>"), std::string::npos);
    EXPECT_NE(invoices.find("<caption>Indexes</caption>"), std::string::npos);
    EXPECT_EQ(readBytes(dir.path() / "site" / "data" / "CUSTOMER.DBF.html").find("<svg"),
              std::string::npos)
        << "a table without relations draws none";

    ProcessOptions options;
    // This one run takes in the HTML checker and the browser, hence the limit of three minutes.
    options.limit = std::chrono::seconds(180);
    // env looks node up on PATH, where the test has already found it.
    const ProcessResult checked = runProcess(
        "/usr/bin/env",
        {"node", (SiteTests / "check-site.mjs").string(), dir.file("site"), "--query", "cust_id"},
        options);
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

TEST(Site, MadeWithoutDiagramsWhereGraphvizIsMissing)
{
    REQUIRE_PROGRAM();
    TempDir dir;
    std::vector<std::string> tables;
    for (const char* name : {"CLIENTS", "INVOICES"}) {
        // The tables lie beside the dictionary here, not in a data folder, so their pages are at
        // the root of the site.
        copyInto(examplesDir() / (std::string(name) + ".CDX"), dir.path());
        copyInto(examplesDir() / (std::string(name) + ".DBF"), dir.path());
        tables.push_back(dir.file(std::string(name) + ".DBF"));
    }
    for (const char* name : {"SHOP.DBC", "SHOP.DCT"})
        copyInto(examplesDir() / name, dir.path());
    writeBytes(dir.file("dictionary.html"), describedDictionary(tables));
    // No program on the PATH: dot is not found.
    ProcessOptions options;
    options.limit = std::chrono::seconds(60);
    // env changes PATH for the export alone and leaves the test's own environment as it was. It
    // looks the program up with the new PATH, so Program has to be a path with a slash in it.
    const ProcessResult exported =
        runProcess("/usr/bin/env",
                   {"PATH=/nonexistent", Program, "export", "-f", "site", "--output-dir",
                    dir.file("site"), dir.file("dictionary.html")},
                   options);
    // Missing diagrams are no error: the exit code stays 0 and the pages say what is lacking.
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The text is compared as it stands in the HTML, where the apostrophe is written as &#39;.
    const std::string note = "<p class=\"notice\">The diagram is not drawn: Graphviz&#39;s dot "
                             "program was not found; installing Graphviz (the Debian package "
                             "graphviz) draws them.</p>";
    const std::string index = readBytes(dir.path() / "site" / "index.html");
    EXPECT_EQ(index.find("<svg"), std::string::npos);
    EXPECT_NE(index.find(note), std::string::npos) << index;
    const std::string page = readBytes(dir.path() / "site" / "INVOICES.DBF.html");
    // The section on relations stays on the table's page, with the note in place of the drawing.
    EXPECT_NE(page.find("<h2>Relations</h2>"), std::string::npos);
    EXPECT_NE(page.find(note), std::string::npos);
}

} // namespace
