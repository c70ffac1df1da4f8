// What tabledoc update and tabledoc check make of a dictionary that was edited by hand and by
// other tools, through the built program: bytes that are not UTF-8, pages an editor changed or
// broke, paths and cells that are not what they seem.
#include "CliTest.h"
#include "Dictionary.h"
#include "JsonValue.h"

namespace {

namespace fs = std::filesystem;
using namespace tabledoc;
using namespace tabledoc::test;
using namespace std::string_literals;

ProcessResult runIn(const TempDir& folder, const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.workingFolder = folder.path().string();
    return runTabledoc(args, options);
}

// from must not be empty, since an empty string is found at every position and the loop would not
// end.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text. This matters where to contains from, as in the
    // NUL case below, which puts back the head tag it replaces and would otherwise be found again
    // without end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::size_t lineOf(const std::string& text, std::size_t offset)
{
    return 1 + static_cast<std::size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The three tables as they were, documented into dict.html; the pages' texts by table, each
// field described as description(name) gives.
struct Described : ::testing::Test
{
    // The descriptions go into the strings in pages and not into dict.html, which stays
    // undescribed until a test calls write. That lets each test edit the pages it wants and put
    // the file together in its own order.
    void SetUp() override
    {
        REQUIRE_PROGRAM();
        for (const fs::directory_entry& entry :
             fs::directory_iterator(testTablesDir() / "dictionary" / "before"))
            copyInto(entry.path(), dir.path());
        const ProcessResult documented =
            runIn(dir, {"document", "-o", "dict.html", "CUSTOMER.DBF", "ORDERS.DBF", "ITEMS.DBF"});
        ASSERT_EQ(documented.exitCode, 0) << documented.err;
        const doc::Dictionary read = doc::readDictionary(readBytes(dictionary()));
        ASSERT_EQ(read.pageCount(), 3u);
        for (const doc::DictionaryPiece& piece : read.pieces) {
            std::string page(read.textOf(piece));
            for (const doc::ReadField& field : piece.page.fields) {
                const std::string empty = "<td width=\"45%\"></td>";
                // Each pass fills the first cell that is still empty. The fields are read in the
                // order of their rows, so the n-th pass reaches the n-th row, and the name in the
                // description matches the row it lands in.
                page.replace(page.find(empty), empty.size(),
                             "<td width=\"45%\">" + description(field.name) + "</td>");
            }
            page = replaced(page, "<td width=\"50%\"></td>", "<td width=\"50%\">filled in</td>");
            pages.push_back(page);
        }
    }
    static std::string description(const std::string& field)
    {
        // The two bytes C3 A9 are an e with an acute accent in UTF-8. Read as Windows-1252 they
        // would turn into two characters, so a wrong choice of encoding shows in every
        // description.
        return "Caf\xc3\xa9 of " + field + " &amp; <b>more</b>";
    }
    fs::path dictionary() const { return dir.path() / "dict.html"; }
    // Joins the pages with nothing between them, so the first line of a page follows from the line
    // ends in the pages before it.
    void write(const std::vector<std::string>& texts) const
    {
        std::string text;
        for (const std::string& page : texts)
            text += page;
        writeBytes(dictionary(), text);
    }
    // Meant to be called after write: the dictionary then describes the "before" tables while the
    // folder holds the changed ones.
    void tablesChange() const
    {
        for (const fs::directory_entry& entry :
             fs::directory_iterator(testTablesDir() / "dictionary" / "after"))
            copyInto(entry.path(), dir.path());
    }

    TempDir dir;
    std::vector<std::string> pages; ///< CUSTOMER, ORDERS, ITEMS, every cell filled in
};

// One byte that is not UTF-8 changes no other description: the pages the update does not
// rebuild keep every byte, the rebuilt ones keep their UTF-8, and the summary names the line.
TEST_F(Described, aStrayByteIsReadAsWindows1252AndChangesNoOtherDescription)
{
    std::vector<std::string> edited = pages;
    // The two stray bytes are put on pages with different fates: ORDERS is the same in both sets
    // of tables and keeps its page, while CUSTOMER changes and is rebuilt.
    edited[1] = replaced(edited[1], "Caf\xc3\xa9 of ORDERNO", "Caf\xe9 of ORDERNO");
    edited[0] = replaced(edited[0], "Caf\xc3\xa9 of CITY", "Caf\xe9 of CITY");
    write(edited);
    const std::string before = readBytes(dictionary());
    // Both lines are looked up in the file as it is before the update, because the summary refers
    // to the file that was read and rebuilding CUSTOMER shifts the lines after it.
    const std::size_t ordersLine = lineOf(before, before.find("Caf\xe9 of ORDERNO"));
    const std::size_t cityLine = lineOf(before, before.find("Caf\xe9 of CITY"));

    // With the tables still unchanged, a stray byte alone is no reason to rewrite the file.
    const ProcessResult same = runIn(dir, {"update", "dict.html"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("Nothing changes.\n"), std::string::npos) << same.out;
    EXPECT_EQ(readBytes(dictionary()), before);

    tablesChange();
    const ProcessResult updated = runIn(dir, {"update", "--drop-removed", "dict.html"});
    EXPECT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_NE(updated.out.find("line " + std::to_string(cityLine) +
                               ": a byte that is not UTF-8, read as Windows-1252: E9 as "
                               "\xc3\xa9; written in UTF-8 in the rebuilt page\n"),
              std::string::npos)
        << updated.out;
    EXPECT_NE(updated.out.find("line " + std::to_string(ordersLine) +
                               ": a byte that is not UTF-8, read as Windows-1252: E9 as "
                               "\xc3\xa9; kept byte for byte\n"),
              std::string::npos);
    const std::string after = readBytes(dictionary());
    EXPECT_NE(after.find(edited[1]), std::string::npos) << "ORDERS did not change: every byte kept";
    // C3 83 is what the first byte of the accented letter becomes when UTF-8 is taken for
    // Windows-1252 and written as UTF-8 again. Finding it would mean that one stray byte had
    // changed how the whole file was read.
    EXPECT_EQ(after.find("\xc3\x83"), std::string::npos) << "no UTF-8 read as Windows-1252";
    // On the rebuilt page the single E9 has become C3 A9, so this description now has the same
    // form as those around it.
    EXPECT_NE(after.find(">Caf\xc3\xa9 of CITY &amp; <b>more</b></td>"), std::string::npos);
    EXPECT_NE(after.find(">" + description("CUSTNO") + "</td>"), std::string::npos);
    EXPECT_NE(after.find(">" + description("QTY") + "</td>"), std::string::npos);
}

// What an editor does to a page is read where it is plain; what makes it no page fails the
// check and the update, with the line where the page starts and what is wrong there.
TEST_F(Described, checkAndUpdateReadWhatAnEditorChangedAndFailOnWhatItBroke)
{
    std::string capitals = pages[1];
    // The cells are matched by the start of their tag, which covers every width with one entry.
    // The fields' names and descriptions stay as they are.
    for (const char* tag : {"<html>", "<head>", "</head>", "<title>", "</title>", "<tr>", "</tr>",
                            "</td>", "<td width", "</table>", "<hr>", "</body>", "</html>"}) {
        std::string upper = tag;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        capitals = replaced(capitals, tag, upper);
    }
    struct Case
    {
        const char* what;
        std::string page;
        // Ends at "(line " because the number after it depends on where the reading stopped; the
        // tests match the part before it.
        std::string failure; ///< empty when the page reads
    };
    // The first three cases change line ends, letter case and indentation, which the reader
    // accepts. The last two put something in a place where it expects a certain tag. The s suffix
    // on the last literal keeps its NUL, which would otherwise end the string.
    const std::vector<Case> cases = {
        {"LF line ends", replaced(pages[1], "\r\n", "\n"), ""},
        {"tags in capitals", capitals, ""},
        {"the head re-indented", replaced(pages[1], "  <head>\r\n    <meta", "<head>\r\n  <meta"),
         ""},
        {"an attribute added", replaced(pages[1], "<html>", "<html lang=\"en\">"),
         "the page is not as tabledoc writes it at its start: found '<html lang=\"en\">' where "
         "tabledoc writes '<html>' (line "},
        {"a NUL", replaced(pages[1], "<head>\r\n", "<head>\r\n\0"s),
         "the page is not as tabledoc writes it at its title: found '\\x00' where tabledoc "
         "writes '<title>' (line "},
    };
    // The offset just behind the first page is where ORDERS begins. CUSTOMER is the same in every
    // case, so one value serves them all.
    const std::size_t ordersLine = lineOf(pages[0], pages[0].size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write({pages[0], c.page, pages[2]});
        const std::string before = readBytes(dictionary());
        const ProcessResult check = runIn(dir, {"check", "dict.html"});
        const ProcessResult update = runIn(dir, {"update", "dict.html"});
        // The tables were not changed, so the update has nothing to rebuild: neither a page that
        // was merely reformatted nor a broken one may be touched.
        EXPECT_EQ(readBytes(dictionary()), before);
        if (c.failure.empty()) {
            EXPECT_EQ(check.exitCode, 0);
            EXPECT_EQ(check.out, "CUSTOMER.DBF: 8 of 8 fields described\n"
                                 "ORDERS.DBF: 4 of 4 fields described\n"
                                 "ITEMS.DBF: 4 of 4 fields described\n"
                                 "3 pages: 3 match their tables, 0 do not, 0 tables missing; 0 "
                                 "with empty cells.\n");
            EXPECT_EQ(update.exitCode, 0) << update.err;
            EXPECT_NE(update.out.find("ORDERS.DBF: up to date\n"), std::string::npos);
            continue;
        }
        // The line at the front is where the page starts, which is what someone needs to find it
        // in the file; the one that follows the failure text is where the reading stopped.
        const std::string note =
            "line " + std::to_string(ordersLine) + ": a page kept as text: " + c.failure;
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_NE(check.out.find(note), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("; 1 page that tabledoc cannot read.\n"), std::string::npos);
        EXPECT_EQ(update.exitCode, 1);
        EXPECT_NE(update.out.find(note), std::string::npos) << update.out;
        // The note goes to standard error as well as to the summary, so it is still seen when the
        // output is sent to a file.
        EXPECT_NE(update.err.find(ProgramName + ": dict.html: " + note), std::string::npos)
            << update.err;
    }
}

// A page whose line ends are LF is rebuilt with LF line ends; the pages around it keep theirs.
TEST_F(Described, anLfPageIsUpdatedAndKeepsItsLineEnds)
{
    const std::string lf = replaced(pages[0], "\r\n", "\n");
    write({lf, pages[1], pages[2]});
    tablesChange();
    const ProcessResult updated = runIn(dir, {"update", "--drop-removed", "dict.html"});
    EXPECT_EQ(updated.exitCode, 0) << updated.err;
    EXPECT_NE(updated.out.find("CUSTOMER.DBF: rebuilt from its table\n  added: EMAIL\n"),
              std::string::npos)
        << updated.out;
    const std::string after = readBytes(dictionary());
    // Searching from offset 1 skips the tag that opens the CUSTOMER page at offset 0 and finds the
    // start of the next page, which cuts out the first page alone.
    const std::string customer = after.substr(0, after.find("<html>", 1));
    EXPECT_EQ(customer.find('\r'), std::string::npos);
    EXPECT_NE(customer.find("<td width=\"15%\">EMAIL</td>\n"), std::string::npos);
    EXPECT_NE(customer.find(">" + description("CITY") + "</td>\n"), std::string::npos);
    // The ORDERS page sits right behind the LF page and must keep its CR LF, so the line ends are
    // chosen page by page and not for the whole file.
    EXPECT_NE(after.find(pages[1]), std::string::npos);
    EXPECT_EQ(runIn(dir, {"check", "dict.html"}).exitCode, 0);
}

// A description whose </td> was deleted runs into the rows after it: the failure names the
// line where the </td> is missing, not the line where the scan came to a stop.
TEST_F(Described, aCellThatLostItsClosingTagIsNamedAtItsLine)
{
    const std::string cell = description("CUSTNO") + "</td>";
    std::string broken = pages[0];
    // Removes just the closing tag and leaves the description in place, so the cell runs on into
    // the markup of the next row.
    broken.replace(broken.find(cell), cell.size(), description("CUSTNO"));
    write({broken, pages[1], pages[2]});
    const std::size_t missingLine = lineOf(broken, broken.find(description("CUSTNO")));
    const ProcessResult check = runIn(dir, {"check", "dict.html"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("line 1: a page kept as text (its table: CUSTOMER.DBF): the "
                             "Description cell of row 1 has no </td> (line " +
                             std::to_string(missingLine) + ")\n"),
              std::string::npos)
        << check.out;
}

// A NUL in the path cell does not make the page the page of the table before the NUL.
TEST_F(Described, aPathWithANulIsRefused)
{
    // A CUSTOMER.DBF does lie in the folder, so a path cut off at the NUL would find it and the
    // check would pass. The s suffix keeps the bytes behind the NUL in the string.
    write({replaced(pages[0], ">CUSTOMER.DBF<", ">CUSTOMER.DBF\0.OLD/GONE.DBF<"s), pages[1],
           pages[2]});
    const ProcessResult check = runIn(dir, {"check", "dict.html"});
    EXPECT_EQ(check.exitCode, 1);
    // The name before the NUL has 12 characters, 8 and the 4 of the extension, so the NUL is byte
    // 13 counted from 1. The path is printed with the NUL spelt out as \x00, and the page's
    // descriptions are still counted.
    EXPECT_EQ(linesOf(check.out).at(0),
              "CUSTOMER.DBF\\x00.OLD/GONE.DBF: table missing (the path on the page holds a "
              "control character (0x00 at byte 13); no table is looked up by it); 8 of 8 fields "
              "described");
    const ProcessResult update = runIn(dir, {"update", "dict.html"});
    EXPECT_EQ(update.exitCode, 1);
    EXPECT_NE(update.err.find("the path on the page holds a control character"), std::string::npos)
        << update.err;
}

// Cells that show nothing are not descriptions, however they are spelt.
TEST_F(Described, requireDescriptionsCountsOnlyTextAReaderSees)
{
    std::string orders = pages[1];
    // Four spellings of nothing visible, one for each field of ORDERS: a named entity, a numeric
    // entity for a blank, the UTF-8 bytes of a no-break space and a bare line break.
    const std::vector<std::string> blanks = {"&nbsp;", "&#32;", "\xc2\xa0", "<br>"};
    std::size_t i = 0;
    for (const char* field : {"ORDERNO", "CUSTNO", "PLACED", "TOTAL"}) {
        const std::string cell = ">" + description(field) + "</td>";
        const std::size_t at = orders.find(cell);
        // Stops before the replace below, which would throw on a position that was not found and
        // hide which field was missing.
        ASSERT_NE(at, std::string::npos) << field;
        orders.replace(at, cell.size(), ">" + blanks[i++ % blanks.size()] + "</td>");
    }
    // Alias and Description hold the same words, so one call puts an HTML comment into both. A
    // browser shows nothing for it, and the check must report both cells as empty.
    orders = replaced(orders, ">filled in</td>", "><!-- TODO --></td>");
    write({pages[0], orders, pages[2]});
    const ProcessResult check = runIn(dir, {"check", "--require-descriptions", "dict.html"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.out.find("ORDERS.DBF: 0 of 4 fields described; Alias empty; Description "
                             "empty\n"),
              std::string::npos)
        << check.out;
}

TEST_F(Described, aPathCellWithBlanksAroundItAndATableTwiceAreReadAsMeant)
{
    // ORDERS is written twice, as the second and the fourth page. The blanks behind the CUSTOMER
    // path must not become part of the file name that is looked up.
    write({replaced(pages[0], ">CUSTOMER.DBF</td>", ">CUSTOMER.DBF   </td>"), pages[1], pages[2],
           pages[1]});
    const ProcessResult check = runIn(dir, {"check", "dict.html"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    const std::vector<std::string> lines = linesOf(check.out);
    // Four pages and the summary. The repeated table gives a warning on its second page, but the
    // exit status above stays 0.
    ASSERT_EQ(lines.size(), 5u) << check.out;
    EXPECT_EQ(lines[0], "CUSTOMER.DBF: 8 of 8 fields described");
    const std::size_t ordersLine = lineOf(pages[0], pages[0].size());
    EXPECT_EQ(lines[3], "ORDERS.DBF: 4 of 4 fields described; warning: the same table as the "
                        "page at line " +
                            std::to_string(ordersLine));
    const JsonValue json =
        JsonValue::parse(runIn(dir, {"check", "--format", "json", "dict.html"}).out);
    // The JSON names the first page of the same table by its line, as the text output does, so a
    // script can find the page without parsing the warning.
    EXPECT_EQ(json["pages"].array().at(3)["same_table_as"].number(),
              static_cast<double>(ordersLine));
    EXPECT_EQ(json["pages"].array().at(0)["record_size"]["page"].number(), 112);
}

} // namespace
