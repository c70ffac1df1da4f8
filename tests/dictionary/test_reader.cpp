// The dictionary reader against what the renderer writes, what older writers wrote, and what
// users do to the text.
#include "Dictionary.h"
#include "DictionaryTesting.h"
#include "Page.h"
#include "SampleDictionary.h"
#include "TablePage.h"
#include "TestFiles.h"
#include "TextFormatting.h"
#include "Utf8.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using namespace std::string_literals;
using doc::DictionaryPiece;
using Kind = doc::DictionaryPiece::Kind;

// Makes a page as it stood before the charset declaration was written. The line must match what
// renderPage writes down to its four blanks and CRLF; if it no longer did, the text would come
// back unchanged and the charsetLine check on the older page would fail.
std::string withoutCharsetLine(std::string text)
{
    const std::string line = "    <meta charset=\"utf-8\">\r\n";
    // After an erase the search goes on from the same offset, because the text behind the removed
    // line has moved up to it.
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at))
        text.erase(at, line.size());
    return text;
}

// Holds a read page against the page it was rendered from, using the renderer's own cell functions
// for the expected text. The path is checked twice, as the reader takes it from the title and from
// the table separately.
void expectReadsAs(const doc::ReadPage& read, const doc::Page& page)
{
    EXPECT_EQ(read.path, page.path);
    EXPECT_EQ(read.titlePath, page.path);
    EXPECT_EQ(read.alias, page.alias);
    EXPECT_EQ(read.description, page.description);
    // A different row count leaves this helper before the loop could index past read.fields. It
    // ends only the helper, so the calling test still runs on.
    ASSERT_EQ(read.fields.size(), page.fields.size()) << page.path;
    for (std::size_t i = 0; i < page.fields.size(); ++i) {
        const doc::PageField& field = page.fields[i];
        const doc::ReadField& row = read.fields[i];
        EXPECT_EQ(row.order, doc::orderCell(field));
        EXPECT_EQ(row.name, field.name);
        EXPECT_EQ(row.type, doc::typeLabel(field.type));
        EXPECT_EQ(row.size, doc::sizeCell(field));
        EXPECT_EQ(row.decimals, doc::decimalsCell(field));
        EXPECT_EQ(row.description, field.description) << page.path << " row " << i + 1;
    }
    // The record size is searched for inside the rendered closing, with the ": " before it and the
    // "</p>" behind it. The two anchors make a partial number fail: "24" is not found where the
    // closing holds ": 0000000024</p>".
    const std::string closing = doc::renderClosing(doc::recordSize(page));
    EXPECT_NE(closing.find(": " + read.recordSize + "</p>"), std::string::npos);
}

// Gives the page of a dictionary that must be one page and nothing else. The reference points into
// the dictionary passed in, so that has to outlive its use.
const doc::ReadPage& onlyPage(const doc::Dictionary& dictionary)
{
    // Static, so that the reference returned after a failure stays valid. ADD_FAILURE does not
    // stop the caller, which then goes on with an empty page; a caller that indexes the fields has
    // to assert their number first.
    static const doc::ReadPage none;
    if (dictionary.pieces.size() != 1 || dictionary.pieces[0].kind != Kind::Page) {
        ADD_FAILURE() << "not one page: " << dictionary.pieces.size() << " pieces, "
                      << (dictionary.pieces.empty() ? "" : dictionary.pieces[0].note);
        return none;
    }
    return dictionary.pieces[0].page;
}

// Renders each fixture page, reads it and writes it again, once as the renderer makes it and once
// without the charset line. Both forms must give the same cells and return to their own bytes.
TEST(DictionaryReader, readsBackEveryCellTheRendererWroteForTheFixtureTables)
{
    const std::vector<doc::Page> pages = test::fixturePages();
    // Without a lower bound the loop below would pass on an empty or nearly empty list of
    // fixtures.
    ASSERT_GT(pages.size(), 50u);
    std::size_t first = 0;
    for (const doc::Page& fresh : pages) {
        const doc::Page page = test::describedPage(fresh, first++);
        const std::string text = doc::renderPage(page);
        const doc::Dictionary today = doc::readDictionary(text);
        expectReadsAs(onlyPage(today), page);
        EXPECT_TRUE(onlyPage(today).charsetLine);
        EXPECT_EQ(doc::writeDictionary(today), text);
        // Where each cell the user fills in stands, for the window to go to.
        const doc::ReadPage& read = onlyPage(today);
        // The offsets count in the raw page, and the length is that of the cell as the page object
        // holds it, so this also shows that these cells stand in the file undecoded. For an empty
        // cell the comparison is of two empty strings and shows only that the offset is not past
        // the end.
        EXPECT_EQ(text.substr(read.aliasAt, page.alias.size()), page.alias);
        EXPECT_EQ(text.substr(read.descriptionAt, page.description.size()), page.description);
        for (const doc::ReadField& row : read.fields)
            EXPECT_EQ(text.substr(row.descriptionAt, row.description.size()), row.description);

        // tabledoc before the page declared UTF-8.
        const std::string older = withoutCharsetLine(text);
        // The older text gets its own dictionary, since offsets and line numbers behind the
        // missing line differ from those in today's page.
        const doc::Dictionary before = doc::readDictionary(older);
        expectReadsAs(onlyPage(before), page);
        EXPECT_FALSE(onlyPage(before).charsetLine);
        EXPECT_EQ(doc::writeDictionary(before), older);
    }
}

TEST(DictionaryReader, readsThePageTheProgramSavesEndToEnd)
{
    // The expected page of the end-to-end test serves as input here, so the reader is held to a
    // stored file and not just to what renderPage gives in this run.
    std::string text =
        test::readBytes(test::fixturesDir().parent_path() / "e2e" / "expected" / "people.html");
    // Each search starts from the front again; it ends because the path put in does not contain
    // the placeholder. 7 is the length of "@TABLE@".
    for (std::size_t at = text.find("@TABLE@"); at != std::string::npos; at = text.find("@TABLE@"))
        text.replace(at, 7, "/home/user/tables/people & co.dbf");
    const doc::Dictionary dictionary = doc::readDictionary(text);
    const doc::ReadPage& page = onlyPage(dictionary);
    EXPECT_EQ(page.path, "/home/user/tables/people & co.dbf");
    ASSERT_EQ(page.fields.size(), 2u);
    EXPECT_EQ(page.fields[1].name, "BIRTHDATE");
    EXPECT_EQ(page.fields[1].type, "Date");
    EXPECT_EQ(page.fields[1].size, "0008");
    EXPECT_EQ(page.recordSize, "0000000024");
    // The path went in with a bare "&", and it has to come back bare: writing gives the bytes that
    // were read, not a fresh rendering with the path escaped.
    EXPECT_EQ(doc::writeDictionary(dictionary), text);
}

// A page as the old single-byte tool saved it: no charset line, the path and the names as
// they were, unescaped, in Windows-1252.
std::string oldToolPage(const std::string& path, const std::string& aliasCell,
                        const std::string& description)
{
    // The path goes in twice, in the title and in the first table, so a path with bytes outside
    // ASCII makes two lines that are not UTF-8. One page is 43 lines long, which the line number
    // of the second page in the test below depends on. The layout is spelled out here and not
    // taken from renderPage, so a change to the renderer does not alter it.
    return "<html>\r\n  <head>\r\n    <title>Table: " + path +
           "</title>\r\n  </head>\r\n<body bgcolor=\"#C0C0C0\">\r\n<font face=\"tahoma\">\r\n"
           "<table border=\"1\" width=\"100%\">\r\n  <tr>\r\n"
           "    <td width=\"50%\" align=\"right\"><font face=\"Tahoma\"><b>Name of the "
           "table</b></font></td>\r\n    <td width=\"50%\">" +
           path +
           "</td>\r\n  </tr>\r\n  <tr>\r\n"
           "    <td width=\"50%\" align=\"right\"><font "
           "face=\"Tahoma\"><b>Alias</b></font></td>\r\n"
           "    <td width=\"50%\">" +
           aliasCell +
           "</td>\r\n  </tr>\r\n  <tr>\r\n"
           "    <td width=\"50%\" align=\"right\"><font "
           "face=\"Tahoma\"><b>Description</b></font></td>\r\n    <td width=\"50%\"></td>\r\n"
           "  </tr>\r\n</table>\r\n<p></p>\r\n<table border=\"1\" width=\"100%\">\r\n  <tr>\r\n"
           "    <td width=\"05%\">Order</td>\r\n    <td width=\"15%\">Field name</td>\r\n"
           "    <td width=\"15%\">Data type</td>\r\n    <td width=\"10%\">Size</td>\r\n"
           "    <td width=\"10%\">Decimals</td>\r\n    <td width=\"45%\">Description</td>\r\n"
           "  </tr>\r\n  <tr>\r\n    <td width=\"05%\" align=\"center\">0001</td>\r\n"
           "    <td width=\"15%\">CODE&NAME</td>\r\n    <td width=\"15%\">Character</td>\r\n"
           "    <td width=\"10%\" align=\"right\">0040</td>\r\n"
           "    <td width=\"10%\" align=\"right\">000</td>\r\n    <td width=\"45%\">" +
           description +
           "</td>\r\n  </tr>\r\n</table>\r\n<p>Size of the registration : 0000000040</p>\r\n"
           "<hr>\r\n</body>\r\n</html>\r\n";
}

TEST(DictionaryReader, readsTheOldSingleByteToolsPagesAsWindows1252)
{
    // 0xC7 0xC3 are Ç and Ã, 0xE9 é, 0x93 0x94 curly quotes, 0x80 the euro sign.
    const std::string bytes =
        "Notes of 1999\r\n" +
        oldToolPage("C:\\DADOS\\A\xC7\xC3O&CIA.DBF", "Clientes", "\x93Nome\x94 do cliente, 5\x80") +
        oldToolPage("C:\\DADOS\\CAF\xC9.DBF", "", "caf\xE9");
    const doc::Dictionary dictionary = doc::readDictionary(bytes);
    // The two titles, paths and descriptions.
    EXPECT_EQ(dictionary.notUtf8Lines, 6u);
    // The leading note and the two pages. The second page follows the first with nothing between
    // them, so no text piece stands there.
    ASSERT_EQ(dictionary.pieces.size(), 3u);
    EXPECT_EQ(dictionary.pieces[0].kind, Kind::Text);
    EXPECT_EQ(dictionary.pieces[0].note, "text outside any page");
    const doc::ReadPage& first = dictionary.pieces[1].page;
    ASSERT_EQ(dictionary.pieces[1].kind, Kind::Page);
    // Each stray byte is converted by itself: C7 becomes C3 87 and C3 becomes C3 83. Although C3
    // can start a UTF-8 sequence, the "O" behind it cannot continue one.
    EXPECT_EQ(first.path, "C:\\DADOS\\A\xC3\x87\xC3\x83O&CIA.DBF");
    EXPECT_EQ(first.alias, "Clientes");
    EXPECT_FALSE(first.charsetLine);
    ASSERT_EQ(first.fields.size(), 1u);
    EXPECT_EQ(first.fields[0].name, "CODE&NAME");
    EXPECT_EQ(first.fields[0].description,
              "\xE2\x80\x9CNome\xE2\x80\x9D do cliente, 5\xE2\x82\xAC");
    ASSERT_EQ(dictionary.pieces[2].kind, Kind::Page);
    EXPECT_EQ(dictionary.pieces[2].line, 45u);
    EXPECT_EQ(dictionary.pieces[2].page.path, "C:\\DADOS\\CAF\xC3\x89.DBF");
    // The cells were converted to UTF-8, but what is written back are the original single bytes.
    EXPECT_EQ(doc::writeDictionary(dictionary), bytes);
}

// Text around the pages becomes pieces of its own, in the order of the file, so that writing can
// restore it. Only pieces with something other than blanks get a note.
TEST(DictionaryReader, keepsTheTextBetweenPagesAndNamesWhatIsNotBlank)
{
    const doc::Page a = test::describedPage(doc::pageOf("/t/A.DBF", {}), 2);
    doc::Page b = test::describedPage(doc::pageOf("/t/B.DBF", {}), 5);
    b.fields.push_back({1, "X", 1, 10, 0, "x"});
    const std::string notes = "<h1>Our tables</h1>\r\n<p>Read me first.</p>\r\n";
    const std::string text = notes + doc::renderPage(a) + "\r\n\r\n" + doc::renderPage(b) +
                             "written by hand, no line end at the end";
    const doc::Dictionary dictionary = doc::readDictionary(text);
    ASSERT_EQ(dictionary.pieces.size(), 5u);
    const std::vector<Kind> kinds = {Kind::Text, Kind::Page, Kind::Text, Kind::Page, Kind::Text};
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(dictionary.pieces[i].kind, kinds[i]) << i;
    EXPECT_EQ(dictionary.textOf(dictionary.pieces[0]), notes);
    EXPECT_EQ(dictionary.pieces[0].note, "text outside any page");
    EXPECT_EQ(dictionary.pieces[1].line, 3u);
    EXPECT_EQ(dictionary.textOf(dictionary.pieces[2]), "\r\n\r\n");
    EXPECT_EQ(dictionary.pieces[2].note, "") << "blank text is not worth a word";
    // Text with no page start in it is plain text and not a page that failed to read.
    EXPECT_FALSE(dictionary.pieces[4].brokenPage);
    EXPECT_EQ(dictionary.pageCount(), 2u);
    EXPECT_EQ(doc::writeDictionary(dictionary), text);
}

TEST(DictionaryReader, aPageAtTheVeryEndMayLackItsLastLineEnd)
{
    const std::string page = doc::renderPage(test::describedPage(doc::pageOf("/t/A.DBF", {})));
    // Cuts the two bytes of the last CRLF. The page must still read, and finalLineEnd records that
    // its end is missing.
    const std::string text = page.substr(0, page.size() - 2);
    const doc::Dictionary dictionary = doc::readDictionary(text);
    EXPECT_FALSE(onlyPage(dictionary).finalLineEnd);
    EXPECT_EQ(doc::writeDictionary(dictionary), text);
}

// What users do to pages that makes them no longer pages: each stays text, byte for byte,
// and is named with what broke and where.
TEST(DictionaryReader, keepsABrokenPageAsTextAndSaysWhatBrokeWhere)
{
    doc::Page page = doc::pageOf("/t/CUSTOMER.DBF", {});
    page.fields.push_back({1, "CODE", 7, 5, 0, "about code"});
    page.fields.push_back({2, "NAME", 1, 40, 0, "about name"});
    const std::string good = doc::renderPage(page);
    // The strings are std::string and not char pointers because one case holds a NUL byte, where a
    // C string would end. For the same reason its literals carry the s suffix.
    struct Case
    {
        const char* what;
        std::string from, to;
        std::string reason;
        std::size_t line; ///< counted in the dictionary, whose first line is not the page's
    };
    const std::vector<Case> cases = {
        {"a description's </td> deleted", "about name</td>", "about name",
         "the Description cell of row 2 has no </td>", 47},
        {"an unclosed comment", ">about code<", "><!-- about code<",
         "a comment in the Description cell of row 1 has no -->", 39},
        {"an unclosed nested table", ">about code<", "><table>about code<",
         "the Description cell of row 1 has no </td>", 39},
        {"a row's </tr> deleted", "about name</td>\r\n  </tr>", "about name</td>",
         "the page is not as tabledoc writes it after the Description cell of row 2", 48},
        {"a cell given a class", "<td width=\"50%\"></td>", "<td width=\"50%\" class=\"x\"></td>",
         "the page is not as tabledoc writes it after the \"Name of the table\" cell", 16},
        // A cell that runs into the next row: named where its text ends, not where the
        // </td> it ran on to stands.
        {"a first row's </td> deleted", "about code</td>", "about code",
         "the Description cell of row 1 has no </td>", 39},
        {"an Alias cell's </td> deleted",
         "<td width=\"50%\"></td>\r\n  </tr>\r\n  <tr>\r\n"
         "    <td width=\"50%\" align=\"right\"><font "
         "face=\"Tahoma\"><b>Description",
         "<td width=\"50%\">\r\n  </tr>\r\n  <tr>\r\n    <td width=\"50%\" "
         "align=\"right\"><font face=\"Tahoma\"><b>Description",
         "the Alias cell has no </td>", 16},
        {"an attribute added to the page's start", "<html>", "<html lang=\"en\">",
         "the page is not as tabledoc writes it at its start: found '<html lang=\"en\">' where "
         "tabledoc writes '<html>'",
         2},
        {"a NUL after the head", "<head>\r\n", "<head>\r\n\0"s,
         "the page is not as tabledoc writes it at its title: found '\0' where tabledoc writes "
         "'<title>'"s,
         4},
        {"a rule closed as XML", "<hr>", "<hr/>",
         "the page is not as tabledoc writes it in its closing lines: found '<hr/>' where "
         "tabledoc writes '<hr>'",
         51},
        {"the closing cut off", "<hr>\r\n</body>\r\n</html>\r\n", "<hr>\r\n",
         "the page stops in its closing lines", 52},
        {"the title's end deleted", "</title>", "", "the page's title has no </title>", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string broken = good;
        // Only the first match is changed. The assertion catches a pattern the renderer no longer
        // writes, which would otherwise leave the page whole and the case testing nothing.
        const std::size_t at = broken.find(c.from);
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, c.from.size(), c.to);
        // A whole page follows the broken one, so an unclosed comment, table or cell has something
        // to run on into. The broken piece must still end where the next page starts.
        const std::string text = "before\r\n" + broken + doc::renderPage(page);
        const doc::Dictionary dictionary = doc::readDictionary(text);
        ASSERT_EQ(dictionary.pieces.size(), 3u);
        const DictionaryPiece& kept = dictionary.pieces[1];
        EXPECT_EQ(kept.kind, Kind::Text);
        EXPECT_TRUE(kept.brokenPage);
        EXPECT_EQ(kept.line, 2u);
        EXPECT_EQ(dictionary.textOf(kept), broken);
        // The note is searched and not compared whole, because it holds more than the reason, such
        // as the line number checked next.
        EXPECT_NE(kept.note.find(c.reason), std::string::npos) << kept.note;
        EXPECT_NE(kept.note.find("(line " + std::to_string(c.line) + ")"), std::string::npos)
            << kept.note;
        EXPECT_EQ(dictionary.pieces[2].kind, Kind::Page) << "the next page still reads";
        EXPECT_EQ(doc::writeDictionary(dictionary), text);
    }
}

TEST(DictionaryReader, namesTheTableOfABrokenPageWhenItGotThatFar)
{
    const std::string good = doc::renderPage(doc::pageOf("/t/A&B.DBF", {}));
    std::string broken = good;
    // Removes the "</p>" behind the record size, close to the end of the page. By then the path
    // cell has been read, so the note can name the table, with "&" decoded.
    broken.erase(broken.find("</p>\r\n<hr>"), 4);
    const doc::Dictionary dictionary = doc::readDictionary(broken);
    ASSERT_EQ(dictionary.pieces.size(), 1u);
    EXPECT_NE(dictionary.pieces[0].note.find("(its table: /t/A&B.DBF)"), std::string::npos)
        << dictionary.pieces[0].note;
}

// What a text editor does to a page where what it meant is plain: each still reads as the page,
// every cell as it was, and writes back byte for byte.
TEST(DictionaryReader, readsAPageAsATextEditorLeftIt)
{
    doc::Page page = doc::pageOf("/t/CUSTOMER.DBF", {});
    page.alias = "Clients";
    page.description = "Who <b>buys</b>";
    page.fields.push_back({1, "CODE", 7, 5, 0, "about code"});
    page.fields.push_back({2, "NAME", 1, 40, 0, ""});
    const std::string good = doc::renderPage(page);
    // The search goes on behind the text just put in, so a replacement that contained its own
    // pattern would not be found again and loop forever.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    // Hands each line to the change together with its line end, and a last line without one as it
    // is. Since the line end is included, an otherwise blank line still holds a character that is
    // not a blank.
    const auto eachLine = [](const std::string& text, const auto& change) {
        std::string out;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            end = end == std::string::npos ? text.size() : end + 1;
            out += change(text.substr(start, end - start));
            start = end;
        }
        return out;
    };
    const std::string lf = replaced(good, "\r\n", "\n");
    std::string capitals = good;
    // Just these exact tags are turned into capitals. Tags with other attributes, such as the
    // right-aligned cells, stay in small letters, so the page mixes both. <b> is left out because
    // it stands inside the description, which has to read back unchanged.
    for (const char* tag :
         {"<html>", "<head>", "<meta charset=\"utf-8\">", "<title>", "</title>", "</head>",
          "<body bgcolor=\"#C0C0C0\">", "<font face=\"tahoma\">",
          "<table border=\"1\" width=\"100%\">", "<tr>", "</tr>", "<td width=\"50%\">", "</td>",
          "</table>", "<p>", "</p>", "<hr>", "</body>", "</html>"}) {
        std::string upper = tag;
        // std::toupper is undefined for negative values, which a plain char may hold, hence the
        // cast to unsigned char. Attributes are raised along with the tag name.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        capitals = replaced(capitals, tag, upper);
    }
    struct Case
    {
        const char* what;
        std::string text;
    };
    // The tab case keeps "<html>" at the start of its line and changes what follows its six
    // characters. In the joined case four blanks before a tag shrink to two, since the search goes
    // on behind the "<" it put in, so some blanks remain between the tags.
    const std::vector<Case> cases = {
        {"line ends turned into LF", lf},
        {"tags in capitals", capitals},
        {"every line after the first indented by a tab more",
         "<html>" + eachLine(good.substr(6), [](const std::string& line) { return "\t" + line; })},
        {"indentation taken away",
         eachLine(
             lf, [](const std::string& line) { return line.substr(line.find_first_not_of(' ')); })},
        {"lines joined", replaced(replaced(good, "\r\n", ""), "  <", "<")},
        {"blanks inside tags", replaced(replaced(good, "<td width", "<td  width"), "\">", "\" >")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "before\r\n" + c.text + good;
        const doc::Dictionary dictionary = doc::readDictionary(text);
        ASSERT_EQ(dictionary.pieces.size(), 3u) << dictionary.pieces[1].note;
        ASSERT_EQ(dictionary.pieces[1].kind, Kind::Page);
        // The edited page must take exactly its own bytes, neither leaving blanks behind as a text
        // piece nor reaching into the page after it.
        EXPECT_EQ(dictionary.pieces[1].length, c.text.size());
        expectReadsAs(dictionary.pieces[1].page, page);
        EXPECT_EQ(dictionary.brokenPages, 0u);
        EXPECT_EQ(dictionary.pieces[2].line,
                  2 + static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n')));
        EXPECT_EQ(doc::writeDictionary(dictionary), text);
    }
    // Pages whose lines were all joined, one after another: each page starts where the one
    // before it ends.
    const std::string joined = cases[4].text + cases[4].text;
    const doc::Dictionary twice = doc::readDictionary(joined);
    EXPECT_EQ(twice.pageCount(), 2u);
    // Two pages and no empty text piece between them.
    EXPECT_EQ(twice.pieces.size(), 2u);
    EXPECT_TRUE(doc::readDictionary(lf).pieces[0].page.lfLineEnds);
    EXPECT_FALSE(doc::readDictionary(capitals).pieces[0].page.lfLineEnds);
}

TEST(DictionaryReader, readsThePathWithoutTheBlanksAroundIt)
{
    std::string text = doc::renderPage(doc::pageOf("/t/A.DBF", {}));
    // The pattern includes "</td>" so that the path in the table is found and not the one in the
    // title. Only its 8 characters are replaced, and the tag stays.
    text.replace(text.find("/t/A.DBF</td>"), 8, "\r\n      /t/A.DBF \t ");
    EXPECT_EQ(onlyPage(doc::readDictionary(text)).path, "/t/A.DBF");
}

// Every cut of a two-page dictionary: the cut page is text, the other still a page, nothing
// is lost, whatever the point.
TEST(DictionaryReader, everyCutOfADictionaryReadsAndLosesNothing)
{
    doc::Page page = test::describedPage(doc::pageOf("/t/A.DBF", {}), 3);
    // The comment holds a "</td>" that must not end the cell, so the cuts also fall inside a
    // comment and right behind that inner tag.
    page.fields.push_back({1, "CODE", 7, 5, 0, "<!-- a </td> --> code"});
    const std::string first = doc::renderPage(page);
    const std::string text = first + doc::renderPage(page);
    // Runs from the empty text up to and including the whole one. The first cut that fails ends
    // the test, so one fault does not print a failure for each cut.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        const std::string part = text.substr(0, cut);
        const doc::Dictionary dictionary = doc::readDictionary(part);
        ASSERT_EQ(doc::writeDictionary(dictionary), part) << cut;
        // The pieces must cover the text from its first byte to its last, without a gap or an
        // overlap, which is what lets a writer put them together again.
        std::size_t covered = 0;
        for (const DictionaryPiece& piece : dictionary.pieces) {
            ASSERT_EQ(piece.offset, covered);
            covered += piece.length;
        }
        ASSERT_EQ(covered, part.size());
        // A page counts as soon as at most its last CRLF is missing. If one page were 1000 bytes
        // long, a cut at 997 would give no page, 998 one, 1997 still one and 1998 two.
        const std::size_t whole =
            (cut >= first.size() - 2 ? 1 : 0) + (cut >= text.size() - 2 ? 1 : 0);
        ASSERT_EQ(dictionary.pageCount(), whole) << cut;
    }
}

// No timing here: a reader that went quadratic on these would not finish.
TEST(DictionaryReader, staysLinearOnLongLinesAndOnAMissingTdInALargeDictionary)
{
    doc::Page page = doc::pageOf("/t/A.DBF", {});
    for (std::uint16_t i = 1; i <= 20; ++i)
        page.fields.push_back({i, "F" + std::to_string(i), 1, 10, 0, "text <b>of</b> a field"});
    doc::Page huge = page;
    huge.alias = std::string(1'000'000, 'x');
    // A million "<" offer a possible tag start at each byte, and the million dashes behind the
    // unclosed comment a possible "-->". A reader that searched ahead anew from each of them would
    // take quadratic time.
    huge.fields.back().description =
        std::string(1'000'000, '<') + "<!--" + std::string(1'000'000, '-');
    std::string text = doc::renderPage(huge);
    // The text holds just the huge page at this point, so rfind hits the "</td>" of its last row,
    // the one behind the long description. The 5 bytes removed are that tag.
    text.erase(text.rfind("</td>\r\n  </tr>"), 5);
    for (int i = 0; i < 1000; ++i)
        text += doc::renderPage(page);
    text += std::string(1'000'000, '<') + "\r\n" + std::string(1'000'000, 'x');
    const doc::Dictionary dictionary = doc::readDictionary(text);
    EXPECT_EQ(dictionary.pageCount(), 1000u);
    EXPECT_TRUE(dictionary.pieces.front().brokenPage);
    // The cell lacks both its "-->" and its "</td>"; the note has to name the comment.
    EXPECT_NE(dictionary.pieces.front().note.find("has no -->"), std::string::npos);
    EXPECT_EQ(doc::writeDictionary(dictionary), text);
}

// Whatever the input, what the reader holds beside the bytes stays small: a file of page
// starts that do not read is one piece of text, its first notes named and the rest counted.
TEST(DictionaryReader, holdsLittleForAFileOfBrokenPageStartsOrStrayBytes)
{
    std::string starts;
    for (int i = 0; i < 200'000; ++i)
        starts += i % 2 == 0 ? "<html>\r\n  <head>\r\n" : "<HTML>\n<HEAD>\n";
    const doc::Dictionary broken = doc::readDictionary(starts);
    // Broken starts in a row become one piece, while brokenPages still counts each of them.
    EXPECT_EQ(broken.pieces.size(), 1u);
    EXPECT_EQ(broken.brokenPages, 200'000u);
    EXPECT_EQ(broken.notes.size(), doc::MaxNamedNotes);
    EXPECT_EQ(broken.notes.back().line, 2 * doc::MaxNamedNotes - 1);
    EXPECT_TRUE(broken.pieces[0].brokenPage);
    EXPECT_EQ(doc::writeDictionary(broken), starts);

    std::string stray;
    for (int i = 0; i < 5000; ++i)
        stray += "caf\xe9 \xe8\r\n";
    const doc::Dictionary bytes = doc::readDictionary(stray);
    EXPECT_EQ(bytes.notUtf8Lines, 5000u);
    // The text outside any page, then a note of each line, in the order of the text.
    ASSERT_EQ(bytes.notes.size(), 1 + doc::MaxNamedNotes);
    EXPECT_EQ(bytes.notes[0].kind, doc::TextNote::Kind::Text);
    EXPECT_EQ(bytes.notes[2].kind, doc::TextNote::Kind::NotUtf8);
    EXPECT_EQ(bytes.notes[2].note,
              "bytes that are not UTF-8, read as Windows-1252: E9 as \xc3\xa9, E8 as \xc3\xa8");
    EXPECT_EQ(bytes.notes[2].line, 2u);
    EXPECT_EQ(bytes.text, stray);
}

// Only the bytes that are not UTF-8 are read as Windows-1252, each named by its line; UTF-8
// next to them stays as it is.
TEST(DictionaryReader, readsEachRunOfBytesThatAreNotUtf8AsWindows1252)
{
    const std::string bytes =
        "caf\xc3\xa9 \xe9\r\n\xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80\r\nok \xe2\x82\xac\r\n"
        "\x93quoted\x94\r\n";
    const doc::DecodedText decoded = doc::decodeText(bytes);
    EXPECT_EQ(decoded.text,
              "caf\xc3\xa9 \xc3\xa9\r\n"
              "\xc3\x83( \xc3\xad\xc2\xa0\xe2\x82\xac \xc3\xb4\xc2\x90\xe2\x82\xac\xe2\x82\xac\r\n"
              "ok \xe2\x82\xac\r\n\xe2\x80\x9cquoted\xe2\x80\x9d\r\n");
    EXPECT_EQ(decoded.notUtf8Lines, (std::vector<std::size_t>{1, 2, 4}));
    EXPECT_EQ(decoded.notUtf8LineCount, 3u);
    const std::string utf8 = "caf\xc3\xa9\r\n";
    EXPECT_EQ(doc::decodeText(utf8).text, utf8);
    EXPECT_EQ(doc::decodeText(utf8).notUtf8LineCount, 0u);

    // The second argument is the full count, which can be larger than the list. At most ten
    // numbers are spelled out, so with 2000 lines the rest comes to 1990, and the eleventh number
    // given is part of it.
    EXPECT_EQ(doc::lineList({4}, 1), "line 4");
    EXPECT_EQ(doc::lineList({4, 9}, 2), "lines 4 and 9");
    EXPECT_EQ(doc::lineList({4, 9, 12}, 3), "lines 4, 9 and 12");
    EXPECT_EQ(doc::lineList({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2000),
              "lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 1990 more");
}

TEST(DictionaryReader, decodesTheReferencesAPageHoldsAndLeavesTheRest)
{
    // References that stay as they are: names outside the basic five, those without a semicolon or
    // digits, and numbers that are zero, a surrogate, above U+10FFFF or too big for 32 bits.
    // "&amp;amp;" is decoded once, not until nothing is left to decode.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A&amp;B &lt;x&gt; &quot;q&quot; &apos;", "A&B <x> \"q\" '"},
        {"&#233;&#xE9;&#XE9;&#x1F600;", "\xc3\xa9\xc3\xa9\xc3\xa9\xf0\x9f\x98\x80"},
        {"bare & and &amp", "bare & and &amp"},
        {"&nbsp;&copy;&bogus;", "&nbsp;&copy;&bogus;"},
        {"&#0;&#xD800;&#x110000;&#99999999999;&#;&#x;",
         "&#0;&#xD800;&#x110000;&#99999999999;&#;&#x;"},
        {"&amp;amp;", "&amp;"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(doc::decodeHtml(in), out) << in;
    // Decoding has to undo escapeHtml exactly for each sample cell.
    for (const std::string& cell : test::sampleCells())
        EXPECT_EQ(doc::decodeHtml(doc::escapeHtml(cell)), cell);
}

} // namespace

namespace {

doc::Dictionary committed(const char* name)
{
    return doc::readDictionary(test::readBytes(test::fixturesDir().parent_path() / "pages" / name));
}

// Counts the pieces marked broken, which is not the same as the dictionary's own brokenPages:
// broken starts that run together are one piece there but are counted one by one.
std::size_t brokenPages(const doc::Dictionary& dictionary)
{
    return static_cast<std::size_t>(
        std::count_if(dictionary.pieces.begin(), dictionary.pieces.end(),
                      [](const DictionaryPiece& piece) { return piece.brokenPage; }));
}

// The dictionaries the fuzzer starts from, read as what each is said to be.
TEST(DictionaryReader, readsTheCommittedDictionariesAsWhatTheyAre)
{
    const doc::Dictionary described = committed("described.html");
    const doc::Dictionary older = committed("older.html");
    ASSERT_EQ(described.pageCount(), 4u);
    ASSERT_EQ(older.pageCount(), 4u);
    ASSERT_EQ(described.pieces.size(), older.pieces.size());
    // The two files are compared piece by piece at the same index, which the equal piece counts
    // asserted above allow. Piece 0 is left out of the comparison.
    for (std::size_t i = 1; i < described.pieces.size(); ++i) {
        const doc::ReadPage& now = described.pieces[i].page;
        const doc::ReadPage& before = older.pieces[i].page;
        EXPECT_TRUE(now.charsetLine);
        EXPECT_FALSE(before.charsetLine);
        EXPECT_EQ(now.path, before.path);
        EXPECT_EQ(now.alias, before.alias);
        ASSERT_EQ(now.fields.size(), before.fields.size());
        for (std::size_t f = 0; f < now.fields.size(); ++f)
            EXPECT_EQ(now.fields[f].description, before.fields[f].description);
    }
    EXPECT_EQ(described.pieces[2].page.path, "tests/fixtures/albfernandez__javadbf/gbk.dbf");

    const doc::Dictionary old = committed("old-tool-1252.html");
    EXPECT_EQ(old.notUtf8Lines, 4u);
    ASSERT_EQ(old.pageCount(), 1u);
    EXPECT_EQ(old.pieces[0].page.path, "C:\\DADOS\\A\xc3\x87\xc3\x83O&CIA\\PEOPLE.DBF");
    // The literal is split after \xb5 because the "e" that follows is a hex digit and would be
    // read as part of the escape.
    EXPECT_EQ(old.pieces[0].page.fields[0].description, "Nome completo, sem abrevia\xc3\xa7\xc3\xb5"
                                                        "es");

    // Its page with LF line ends reads.
    const doc::Dictionary broken = committed("broken.html");
    EXPECT_EQ(broken.pageCount(), 3u);
    EXPECT_EQ(brokenPages(broken), 3u);
    // The count of starts and the count of pieces agree here, so no two broken pages of this file
    // have run together.
    EXPECT_EQ(broken.brokenPages, 3u);

    const doc::Dictionary stray = committed("stray-bytes.html");
    EXPECT_EQ(stray.pageCount(), 2u);
    EXPECT_EQ(stray.notUtf8Lines, 3u);
    EXPECT_EQ(stray.pieces[1].page.description, "Caf\xc3\xa9 and a stray caf\xc3\xa9");

    const doc::Dictionary edited = committed("edited.html");
    EXPECT_EQ(edited.pageCount(), 11u);
    EXPECT_EQ(edited.brokenPages, 4u);
    EXPECT_TRUE(edited.pieces[0].page.lfLineEnds);

    EXPECT_EQ(committed("wide.html").pieces[0].page.fields.size(), 145u);
    EXPECT_EQ(committed("people.html").pageCount(), 1u);
}

TEST(DictionaryReader, findsTheBlankCellsToFillInInOrder)
{
    doc::Page page = doc::pageOf("/t/A.DBF", {});
    page.alias = "filled";
    // A cell of nothing but blanks, tabs or line ends counts as blank, as does the tab in row 3.
    // Together with the empty row 1 that makes three cells per page, while the alias and row 2 are
    // filled.
    page.description = " \r\n ";
    page.fields.push_back({1, "CODE", 7, 5, 0, ""});
    page.fields.push_back({2, "NAME", 1, 40, 0, "<b>name</b>"});
    page.fields.push_back({3, "CITY", 1, 20, 0, "\t"});
    // The note holds an empty cell that looks just like one of a page's. It stands outside any
    // page and must not be offered.
    const std::string note = "a note with <td width=\"45%\"></td> in it\r\n";
    const std::string text = note + doc::renderPage(page) + doc::renderPage(page);
    const doc::Dictionary dictionary = doc::readDictionary(text);
    const std::vector<std::size_t> cells = doc::blankCells(dictionary);
    ASSERT_EQ(cells.size(), 6u);
    const std::vector<std::string> before = {"<td width=\"50%\">", "<td width=\"45%\">",
                                             "<td width=\"45%\">"};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& tag = before[i % 3];
        // An offset points right behind the opening tag of its cell, so the bytes before it must
        // be that tag. The order repeats for each page: the table's description, then rows 1 and
        // 3.
        EXPECT_EQ(text.substr(cells[i] - tag.size(), tag.size()), tag) << i;
        EXPECT_GT(cells[i], note.size());
    }
    // The offset is where the cell's content starts, in front of the blanks and not behind them.
    EXPECT_EQ(text.substr(cells[0], 6), " \r\n </");
    EXPECT_EQ(text.substr(cells[2], 1), "\t");
    // Piece 2 is the second page, as the note is piece 0, so the first three cells belong to the
    // first page and the rest to the second.
    EXPECT_LT(cells[2], dictionary.pieces[2].offset);
    EXPECT_GT(cells[3], dictionary.pieces[2].offset);
}

} // namespace
