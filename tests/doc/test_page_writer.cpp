/*
 * Checks the HTML page for a table, character by character, against pages put together here from
 * small line builders. The tables are described in memory, so a test can choose the exact field,
 * size or engine failure it needs; a TTable opens that description and the writers append to a
 * document that keeps its text in memory. A whole page takes two calls in a fixed order,
 * WritePageOpening and then DocumentTable, because the opening leaves the field table open and the
 * lines after the rows close it. The same two calls also run against a page builder, whose page
 * has to render to the same text.
 */
#include "Document.h"
#include "Engine.h"
#include "MemoryDocument.h"
#include "MemoryTable.h"
#include "PageWriter.h"
#include "TTable.h"
#include "TextFormatting.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using data::makeField;

// The last line gets its CR LF too, which matches a document that was empty at the start. A
// document that held text without a line end comes out one CR LF shorter.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// The path goes in twice, in the title and in the name cell, and exactly as given, so a test whose
// path holds markup passes it already escaped. The last lines begin the field table and its header
// row; rowLines and closingLines carry on from there.
std::vector<std::string> openingLines(const std::string& path)
{
    return {
        "<html>",
        "  <head>",
        R"(    <meta charset="utf-8">)",
        "    <title>Table: " + path + "</title>",
        "  </head>",
        R"(<body bgcolor="#C0C0C0">)",
        R"(<font face="tahoma">)",
        R"(<table border="1" width="100%">)",
        "  <tr>",
        R"(    <td width="50%" align="right"><font face="Tahoma"><b>Name of the table</b></font></td>)",
        R"(    <td width="50%">)" + path + "</td>",
        "  </tr>",
        "  <tr>",
        R"(    <td width="50%" align="right"><font face="Tahoma"><b>Alias</b></font></td>)",
        R"(    <td width="50%"></td>)",
        "  </tr>",
        "  <tr>",
        R"(    <td width="50%" align="right"><font face="Tahoma"><b>Description</b></font></td>)",
        R"(    <td width="50%"></td>)",
        "  </tr>",
        "</table>",
        "<p></p>",
        R"(<table border="1" width="100%">)",
        "  <tr>",
        R"(    <td width="05%">Order</td>)",
        R"(    <td width="15%">Field name</td>)",
        R"(    <td width="15%">Data type</td>)",
        R"(    <td width="10%">Size</td>)",
        R"(    <td width="10%">Decimals</td>)",
        R"(    <td width="45%">Description</td>)",
        "  </tr>",
    };
}

// The values arrive as finished text, with padding and escapes in place, so a test spells out what
// a cell must show.
std::vector<std::string> rowLines(const std::string& number, const std::string& name,
                                  const std::string& label, const std::string& size,
                                  const std::string& decimals)
{
    return {
        "  <tr>",
        R"(    <td width="05%" align="center">)" + number + "</td>",
        R"(    <td width="15%">)" + name + "</td>",
        R"(    <td width="15%">)" + label + "</td>",
        R"(    <td width="10%" align="right">)" + size + "</td>",
        R"(    <td width="10%" align="right">)" + decimals + "</td>",
        R"(    <td width="45%"></td>)",
        "  </tr>",
    };
}

// Ends the field table that the opening began. The total is the record size, already padded to ten
// digits.
std::vector<std::string> closingLines(const std::string& total)
{
    return {"</table>", "<p>Size of the registration : " + total + "</p>", "<hr>", "</body>",
            "</html>"};
}

// The date has size 0, so the 8 that its row shows cannot come from the field itself.
data::MemoryTable customerTable()
{
    data::MemoryTable table;
    table.fields = {makeField(1, "CODE", data::fldFLOAT, 5),
                    makeField(2, "NAME", data::fldZSTRING, 40),
                    makeField(3, "BIRTH", data::fldDATE, 0)};
    return table;
}

// The rows and closing lines that belong to customerTable, without the opening. A field changed
// there has to be changed here too, along with the total of 45.
std::string customerRows()
{
    auto lines = rowLines("0001", "CODE", "Numeric", "0005", "000");
    for (auto part : {rowLines("0002", "NAME", "Character", "0040", "000"),
                      rowLines("0003", "BIRTH", "Date", "0008", "000"), closingLines("0000000045")})
        lines.insert(lines.end(), part.begin(), part.end());
    return joinLines(lines);
}

// A document that fails on a chosen append, as a full disk or a closed window would.
class FailingDocument : public doc::MemoryDocument
{
public:
    // Appends are counted from 1, so a value of 3 lets two through and refuses the third.
    explicit FailingDocument(int failOnAppend) : m_failOn(failOnAppend) {}
    void appendLine(std::string_view text) override
    {
        // The throw comes before the base class sees the text, so a refused append leaves nothing
        // behind and the earlier ones stay.
        if (++m_appends == m_failOn)
            throw std::runtime_error("document full");
        MemoryDocument::appendLine(text);
    }

private:
    int m_failOn;
    int m_appends = 0;
};

// An append ends its text with CR LF when the document is empty or already ends with a line end.
// Otherwise the CR LF goes in front and none is added after, which leaves the document in the same
// state for the next append: Y is joined just as X was.
TEST(Document, AppendFollowsTheLineEndRules)
{
    doc::MemoryDocument document;
    document.appendLine("A");
    document.appendLine("B");
    EXPECT_EQ(document.text(), "A\r\nB\r\n");
    document.appendLine("C\r\nD");
    EXPECT_EQ(document.text(), "A\r\nB\r\nC\r\nD\r\n");

    document.setText("typed by hand");
    document.appendLine("X");
    EXPECT_EQ(document.text(), "typed by hand\r\nX");
    document.appendLine("Y");
    EXPECT_EQ(document.text(), "typed by hand\r\nX\r\nY");
}

TEST(PageOpening, IsThirtyExactLines)
{
    doc::MemoryDocument document;
    doc::WritePageOpening(document, "C:\\DATA\\CUSTOMER.DBF");
    EXPECT_EQ(document.text(), joinLines(openingLines("C:\\DATA\\CUSTOMER.DBF")));
    // Counts the expected lines themselves, 31 from the html tag to the end of the header row, so
    // a line lost or added in openingLines is noticed.
    EXPECT_EQ(openingLines("x").size(), 31U);
}

// The path is written in two places, the title and the name cell, and has to be escaped in both.
TEST(PageOpening, EscapesMarkupInThePath)
{
    doc::MemoryDocument document;
    doc::WritePageOpening(document, "/data/R&D/<new> \"x\".DBF");
    const std::string escaped = "/data/R&amp;D/&lt;new&gt; &quot;x&quot;.DBF";
    EXPECT_EQ(document.text(), joinLines(openingLines(escaped)));
}

TEST(PageOpening, AppendsAfterWhatTheDocumentHolds)
{
    doc::MemoryDocument document;
    document.setText("my notes");
    doc::WritePageOpening(document, "/t.DBF");
    const std::string lines = joinLines(openingLines("/t.DBF"));
    // No line end after the user's text: the page starts on a new line and loses its last CR LF.
    EXPECT_EQ(document.text(), "my notes\r\n" + lines.substr(0, lines.size() - 2));
}

TEST(DocumentTable, WritesRowsAndTheRecordSize)
{
    data::TTable table(data::memoryTableFactory(customerTable()));
    table.setTableName("/data/CUSTOMER.DBF");
    doc::MemoryDocument document;
    doc::DocumentTable(table, document);
    // The date field shows size 8 but adds its own 0 to the total: 5 + 40 + 0.
    EXPECT_EQ(document.text(), customerRows());
}

TEST(DocumentTable, WholePageForOneTable)
{
    data::TTable table(data::memoryTableFactory(customerTable()));
    table.setTableName("C:\\DATA\\CUSTOMER.DBF");
    doc::MemoryDocument document;
    doc::WritePageOpening(document, table.tableName());
    doc::DocumentTable(table, document);
    // The two parts join with nothing between them: the opening left a line end, so the first row
    // starts on a line of its own.
    EXPECT_EQ(document.text(), joinLines(openingLines("C:\\DATA\\CUSTOMER.DBF")) + customerRows());
    EXPECT_TRUE(document.text().ends_with("</html>\r\n"));
}

// The page model the core hands on is what the same writers write as text: rendered, it is
// the page a document of text gets.
TEST(PageBuilder, KeepsThePageTheWritersWrite)
{
    data::TTable table(data::memoryTableFactory(customerTable()));
    table.setTableName("/data/R&D/CUSTOMER.DBF");
    // The writers take the builder just as they take a document of text, but it keeps the path and
    // the fields instead of lines.
    doc::PageBuilder builder;
    doc::WritePageOpening(builder, table.tableName());
    doc::DocumentTable(table, builder);
    const doc::Page page = builder.take();
    // The model keeps the path as it was given. Escaping belongs to rendering; done here as well,
    // the & in R&D would be escaped twice.
    EXPECT_EQ(page.path, "/data/R&D/CUSTOMER.DBF");
    ASSERT_EQ(page.fields.size(), 3U);
    EXPECT_EQ(page.fields[1].name, "NAME");
    EXPECT_EQ(page.fields[2].type, data::fldDATE);

    doc::MemoryDocument text;
    doc::WritePageOpening(text, table.tableName());
    doc::DocumentTable(table, text);
    EXPECT_EQ(doc::renderPage(page), text.text());

    // Taking the page empties the builder. A model made of a path and fields has no place for free
    // text, so appendLine throws instead of losing the line.
    EXPECT_TRUE(builder.take().fields.empty()) << "the builder is empty once its page is taken";
    EXPECT_THROW(builder.appendLine("<p>typed</p>"), std::logic_error);
}

TEST(DocumentTable, LabelsEveryTypeCodeOnItsOwn)
{
    // Each code with the label its row must show, compared letter for letter as spelled here. Code
    // 0 and the codes above 15 share the fallback label.
    const std::vector<std::pair<std::uint16_t, std::string>> labels = {
        {0, "Unknow"},
        {1, "Character"},
        {2, "Date"},
        {3, "Blob"},
        {4, "Boolean"},
        {5, "Numeric"},
        {6, "Numeric"},
        {7, "Numeric"},
        {8, "BCD"},
        {9, "Numeric"},
        {10, "Time"},
        {11, "Time"},
        {12, "Numeric"},
        {13, "Numeric"},
        {14, "80-bit IEEE pf"},
        {15, "Pre-fastned bytes"},
        {16, "Unknow"},
        {99, "Unknow"},
        {65535, "Unknow"},
    };
    data::MemoryTable memory;
    std::uint16_t number = 0;
    std::vector<std::string> expected;
    // A code above 15 right after a labelled one must not inherit that label.
    for (const auto& [code, label] : labels) {
        ++number;
        memory.fields.push_back(makeField(number, "F", code, 1));
        // Each field is given size 1, and the date still shows 8, because its shown size does not
        // depend on the stored one.
        const auto row = rowLines(doc::ZeroPad(number, 4), "F", label,
                                  code == data::fldDATE ? "0008" : "0001", "000");
        expected.insert(expected.end(), row.begin(), row.end());
    }
    // Each field adds its own 1 to the total, the date included, so the total equals the number of
    // labels: 19 fields give 0000000019.
    const auto closing = closingLines(doc::ZeroPad(static_cast<std::int32_t>(labels.size()), 10));
    expected.insert(expected.end(), closing.begin(), closing.end());

    data::TTable table(data::memoryTableFactory(memory));
    table.setTableName("/t.DB");
    doc::MemoryDocument document;
    doc::DocumentTable(table, document);
    EXPECT_EQ(document.text(), joinLines(expected));
}

TEST(DocumentTable, CellsOfOneField)
{
    // Each case has a single field, so the total is that field's own size.
    struct Case
    {
        data::FLDDesc field;
        std::vector<std::string> row;
        std::string total;
    };
    // The negative size is read as an unsigned 16-bit count: 65536 - 25536 = 40000. Decimals keep
    // their sign and are padded to three characters in all, so -1 becomes 0-1.
    const Case cases[] = {
        {makeField(1, "CODE", data::fldFLOAT, 5, 0),
         rowLines("0001", "CODE", "Numeric", "0005", "000"), "0000000005"},
        {makeField(2, "PRICE", data::fldFLOAT, 12, 2),
         rowLines("0002", "PRICE", "Numeric", "0012", "002"), "0000000012"},
        {makeField(7, "A&B<C>\"D\"", data::fldZSTRING, 10),
         rowLines("0007", "A&amp;B&lt;C&gt;&quot;D&quot;", "Character", "0010", "000"),
         "0000000010"},
        // A size above 32767 is the unsigned byte count it is, in its cell and in the total.
        {makeField(1, "LONGTEXT", data::fldZSTRING, -25536),
         rowLines("0001", "LONGTEXT", "Character", "40000", "000"), "0000040000"},
        {makeField(3, "BCDVAL", data::fldBCD, 17, 32),
         rowLines("0003", "BCDVAL", "BCD", "0017", "032"), "0000000017"},
        {makeField(4, "NEG", data::fldFLOAT, 4, -1),
         rowLines("0004", "NEG", "Numeric", "0004", "0-1"), "0000000004"},
    };
    for (const auto& c : cases) {
        data::MemoryTable memory;
        memory.fields = {c.field};
        data::TTable table(data::memoryTableFactory(memory));
        table.setTableName("/t.DBF");
        doc::MemoryDocument document;
        doc::DocumentTable(table, document);
        auto lines = c.row;
        const auto closing = closingLines(c.total);
        lines.insert(lines.end(), closing.begin(), closing.end());
        EXPECT_EQ(document.text(), joinLines(lines)) << c.field.szName;
    }
}

TEST(DocumentTable, NameWithoutTerminatorStaysInsideItsSlot)
{
    data::FLDDesc field = makeField(1, "", data::fldZSTRING, 1);
    // Fills the whole name array, so there is no zero byte to stop at. The name has to end at
    // FieldNameCapacity; reading on would take in whatever follows the array.
    std::fill(std::begin(field.szName), std::end(field.szName), 'N');
    // pageOf works straight from field descriptors, so this case needs neither an open table nor a
    // document.
    const doc::Page page = doc::pageOf("/t.DBF", std::span(&field, 1));
    ASSERT_EQ(page.fields.size(), 1U);
    EXPECT_EQ(page.fields[0].name, std::string(data::FieldNameCapacity, 'N'));
}

// The total starts again with each call: the second closing says 4, not 45 + 4 = 49.
TEST(DocumentTable, TwoTablesGiveTwoCompleteRowSets)
{
    data::MemoryTable second;
    second.fields = {makeField(1, "ID", data::fldINT32, 4)};
    data::TTable first(data::memoryTableFactory(customerTable()));
    data::TTable other(data::memoryTableFactory(second));
    first.setTableName("/a.DBF");
    other.setTableName("/b.DB");
    doc::MemoryDocument document;
    doc::DocumentTable(first, document);
    doc::DocumentTable(other, document);
    auto lines = rowLines("0001", "ID", "Numeric", "0004", "000");
    const auto closing = closingLines("0000000004");
    lines.insert(lines.end(), closing.begin(), closing.end());
    EXPECT_EQ(document.text(), customerRows() + joinLines(lines));
}

// The factory counts the opens, since a needless second open would leave the page text the same
// and go unnoticed.
TEST(DocumentTable, OpensOnlyAClosedTableAndLeavesItOpen)
{
    int opens = 0;
    data::TTable table(data::memoryTableFactory(customerTable(), &opens));
    table.setTableName("/a.DBF");
    doc::MemoryDocument document;
    doc::DocumentTable(table, document);
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(table.active());

    doc::DocumentTable(table, document);
    EXPECT_EQ(opens, 1);

    // This time the test opens the table itself, which brings the count to 2, and DocumentTable
    // adds nothing to it.
    table.close();
    table.open();
    doc::DocumentTable(table, document);
    EXPECT_EQ(opens, 2);
}

// The engine steps that can fail come before the first append, so the text set beforehand has to
// survive whole. If the open itself fails the table stays closed. If a later step fails it stays
// open, because DocumentTable does not close what it opened.
TEST(DocumentTable, EngineFailuresAppendNothingAndLeaveTheTableAsOpened)
{
    struct Case
    {
        const char* step;
        data::MemoryTable table;
        data::Status status;
        bool activeAfter;
    };
    // Each copy of the customer table is told to fail at one step and is otherwise left as it was,
    // so the status that comes out points to that step.
    data::MemoryTable openFails = customerTable();
    openFails.openFailure = data::Status::DamagedHeader;
    data::MemoryTable propsFail = customerTable();
    propsFail.cursorPropsStatus = static_cast<data::DBIResult>(data::Status::InvalidHandle);
    data::MemoryTable descsFail = customerTable();
    descsFail.fieldDescsStatus = static_cast<data::DBIResult>(data::Status::BufferTooSmall);
    const Case cases[] = {
        {"open", openFails, data::Status::DamagedHeader, false},
        {"DbiGetCursorProps", propsFail, data::Status::InvalidHandle, true},
        {"DbiGetFieldDescs", descsFail, data::Status::BufferTooSmall, true},
    };
    for (const auto& c : cases) {
        data::TTable table(data::memoryTableFactory(c.table));
        table.setTableName("/a.DBF");
        doc::MemoryDocument document;
        document.setText("before");
        try {
            doc::DocumentTable(table, document);
            // Reached when nothing was thrown. An exception of another type is not caught here and
            // fails the test too.
            ADD_FAILURE() << c.step << " did not fail";
        } catch (const data::EngineError& e) {
            EXPECT_EQ(e.status(), c.status) << c.step;
        }
        EXPECT_EQ(document.text(), "before") << c.step;
        EXPECT_EQ(table.active(), c.activeAfter) << c.step;
    }
}

// A row goes in as one append, so a document that refuses the third holds two whole rows and
// nothing of BIRTH. Unlike an engine failure this one strikes after writing has begun: the rows
// already written are not taken back, and the table stays open.
TEST(DocumentTable, FailureWhileAppendingKeepsTheRowsSoFar)
{
    data::TTable table(data::memoryTableFactory(customerTable()));
    table.setTableName("/a.DBF");
    FailingDocument document(3);
    EXPECT_THROW(doc::DocumentTable(table, document), std::runtime_error);
    auto lines = rowLines("0001", "CODE", "Numeric", "0005", "000");
    const auto second = rowLines("0002", "NAME", "Character", "0040", "000");
    lines.insert(lines.end(), second.begin(), second.end());
    EXPECT_EQ(document.text(), joinLines(lines));
    EXPECT_TRUE(table.active());
}

// With no fields there are no rows, but the closing lines still come, with a total of zero, so a
// page already opened is not left without its end.
TEST(DocumentTable, EmptyTableStillClosesThePage)
{
    data::TTable table(data::memoryTableFactory(data::MemoryTable{}));
    table.setTableName("/empty.DBF");
    doc::MemoryDocument document;
    doc::DocumentTable(table, document);
    EXPECT_EQ(document.text(), joinLines(closingLines("0000000000")));
}

} // namespace
