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

const fs::path SiteTests = TABLEDOC_SITE_TESTS;

bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        const fs::path candidate = fs::path(list.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

TEST(Site, ValidLinkedSearchableInABrowser)
{
    REQUIRE_PROGRAM();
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
    copyInto(examplesDir() / "CUSTOMER.DBF", dir.path() / "data" / "sub dir#1",
             "we\"ird <name>&'.dbf");
    tables.push_back(dir.file("data/sub dir#1/we\"ird <name>&'.dbf"));
    copyInto(examplesDir() / "AREACODE.DB", dir.path() / "data", "GONE.DB");
    tables.push_back(dir.file("data/GONE.DB"));
    writeBytes(dir.file("dictionary.html"), describedDictionary(tables));
    fs::remove(dir.path() / "data" / "GONE.DB");

    const ProcessResult exported =
        runTabledoc({"export", "-f", "site", "--output-dir", dir.file("site"), "--title",
                     "Sample <tables> & \"friends\"", dir.file("dictionary.html")});
    ASSERT_EQ(exported.exitCode, 1) << exported.err; // GONE.DB, from its page alone
    EXPECT_TRUE(
        fs::exists(dir.path() / "site" / "data" / "sub dir#1" / "we\"ird <name>&'.dbf.html"));

    ProcessOptions options;
    options.limit = std::chrono::seconds(180);
    const ProcessResult checked = runProcess(
        "/usr/bin/env",
        {"node", (SiteTests / "check-site.mjs").string(), dir.file("site"), "--query", "cust_id"},
        options);
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

} // namespace
