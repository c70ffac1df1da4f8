// The Describe panel's index of a document: where its pages' cells stand, the edit that writes
// one, the coverage, and the same index kept up to date edit by edit as read from scratch.
#include "CellText.h"
#include "DescribeIndex.h"
#include "Engine.h"
#include "Page.h"
#include "Positions.h"
#include "SampleDictionary.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using doc::CellRef;
using doc::DescribeIndex;
using doc::StringText;

// Fields are numbered from 1 and named after their number, FIELD1, FIELD2 and so on. None is given
// a description, so each cell of the rendered page starts out blank unless a test fills it in.
doc::Page samplePage(const std::string& path, int fields)
{
    doc::Page page;
    page.path = path;
    for (int i = 1; i <= fields; ++i)
        page.fields.push_back({static_cast<std::uint16_t>(i),
                               "FIELD" + std::to_string(i),
                               data::fldZSTRING,
                               20,
                               0,
                               {}});
    return page;
}

// A page whose second row lost its Decimals cell's end.
std::string brokenPage()
{
    std::string page = doc::renderPage(samplePage("/data/BROKEN.DBF", 2));
    // The search goes back from the second row's number to that row's own opening tag, so the
    // erase below can't hit the first row, whose Decimals cell reads the same.
    const std::size_t row = page.rfind("<tr>", page.find("0002</td>"));
    // Adding 3 steps over the digits 000, and the 5 characters erased are exactly the closing tag.
    // The cell keeps its value and only loses its end.
    page.erase(page.find("000</td>", row) + 3, 5);
    return page;
}

// A page as an editor may leave it: upper-case tags, its lines indented otherwise.
std::string editedPage()
{
    std::string page = doc::renderPage(samplePage("/data/EDITED.DBF", 2));
    // Each search resumes after the text just put in. The replacements may differ in length from
    // what they replace, as when four spaces become one tab, so the step is the size of the new
    // text, not of the old. Closing tags keep their lower case.
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"<html>", "<HTML>"},
                                   {"  <head>", "<HEAD>"},
                                   {"<tr>", "<TR>"},
                                   {"    <td", "\t<TD"}})
        for (std::size_t at = page.find(from); at != std::string::npos;
             at = page.find(from, at + to.size()))
            page.replace(at, from.size(), to);
    return page;
}

// A note, an empty page, a described page, a broken one and another empty page.
std::string sampleText()
{
    // The two characters of several bytes stand ahead of every page, so an index that took byte
    // offsets for positions would be wrong from the first page on.
    std::string text = "Notes before the pages \xc3\xa9 \xf0\x9f\x98\x80\r\n";
    text += doc::renderPage(samplePage("/data/EMPTY.DBF", 3));
    text += doc::renderPage(test::describedPage(samplePage("/data/DESCRIBED.DBF", 12)));
    text += brokenPage();
    text += doc::renderPage(samplePage("/data/LAST.DBF", 2));
    text += "<!-- after the pages -->";
    return text;
}

// Compares what the two indexes hold, not the text itself. The ASSERT lines on the counts keep the
// loops from running past the shorter side, but they leave only this helper, so a caller that goes
// on looping has to check for failure itself.
void expectSameIndex(const DescribeIndex& kept, const DescribeIndex& fresh, const std::string& how)
{
    ASSERT_EQ(kept.pageCount(), fresh.pageCount()) << how;
    for (std::size_t i = 0; i < kept.pageCount(); ++i) {
        const doc::IndexedPage& a = kept.page(i);
        const doc::IndexedPage& b = fresh.page(i);
        EXPECT_EQ(a.start, b.start) << how << ", page " << i;
        EXPECT_EQ(a.length, b.length) << how << ", page " << i;
        EXPECT_EQ(a.path, b.path) << how << ", page " << i;
        EXPECT_EQ(a.broken, b.broken) << how << ", page " << i;
        EXPECT_EQ(a.fault, b.fault) << how << ", page " << i;
        EXPECT_EQ(a.faultLine, b.faultLine) << how << ", page " << i;
        EXPECT_EQ(a.described, b.described) << how << ", page " << i;
        ASSERT_EQ(a.cells.size(), b.cells.size()) << how << ", page " << i;
        for (std::size_t c = 0; c < a.cells.size(); ++c) {
            EXPECT_EQ(a.cells[c].at, b.cells[c].at) << how << ", page " << i << " cell " << c;
            EXPECT_EQ(a.cells[c].length, b.cells[c].length) << how << ", page " << i;
            EXPECT_EQ(a.cells[c].described, b.cells[c].described) << how << ", page " << i;
        }
    }
    EXPECT_EQ(kept.coverage().pages, fresh.coverage().pages) << how;
    EXPECT_EQ(kept.coverage().broken, fresh.coverage().broken) << how;
    EXPECT_EQ(kept.coverage().cells, fresh.coverage().cells) << how;
    EXPECT_EQ(kept.coverage().described, fresh.coverage().described) << how;
}

TEST(DescribeIndex, FindsEveryCellOfEveryPageAndCountsThem)
{
    const StringText text(sampleText());
    DescribeIndex index;
    index.reset(text);
    // The broken page counts here, so the pages after it keep their place in the text. Coverage,
    // further down, counts it apart.
    ASSERT_EQ(index.pageCount(), 4u);
    EXPECT_EQ(index.page(0).path, "/data/EMPTY.DBF");
    EXPECT_EQ(index.page(1).path, "/data/DESCRIBED.DBF");
    EXPECT_TRUE(index.page(2).broken);
    EXPECT_EQ(index.page(2).path, "/data/BROKEN.DBF");
    // The reader's words and line, the line counted from the page's own first line.
    const doc::Dictionary alone = doc::readDictionary(brokenPage());
    ASSERT_EQ(alone.pieces.size(), 1u);
    // The note is put together from the index's fault and line and compared with the one the
    // dictionary reader gives. The broken page is read alone there, so its lines start at 1 just
    // as the index counts them.
    EXPECT_EQ("a page kept as text (its table: /data/BROKEN.DBF): " + index.page(2).fault +
                  " (line " + std::to_string(index.page(2).faultLine) + ")",
              alone.pieces[0].note);
    // This number follows from the layout that renderPage writes for two fields. A change of that
    // layout moves it.
    EXPECT_EQ(index.page(2).faultLine, 45u);
    EXPECT_EQ(index.page(3).path, "/data/LAST.DBF");

    // Each cell's positions hold exactly that cell's text.
    const doc::ReadPage described = *index.read(text, 1);
    // Two cells for the page, Alias and Description, come before one for each field: 2 + 12 = 14.
    ASSERT_EQ(index.page(1).cells.size(), 14u);
    EXPECT_EQ(text.slice(index.cellStart({1, doc::AliasCell}), index.cellEnd({1, doc::AliasCell})),
              described.alias);
    EXPECT_EQ(text.slice(index.cellStart({1, doc::DescriptionCell}),
                         index.cellEnd({1, doc::DescriptionCell})),
              described.description);
    for (std::size_t i = 0; i < described.fields.size(); ++i) {
        const CellRef cell{1, doc::FirstFieldCell + i};
        EXPECT_EQ(text.slice(index.cellStart(cell), index.cellEnd(cell)),
                  described.fields[i].description)
            << "field " << i + 1;
        EXPECT_EQ(index.page(1).cells[cell.cell].described,
                  doc::describedCell(described.fields[i].description));
    }
    // The sample cells of that page start with the empty one, and hold one of spaces and a
    // script, which no reader of the page sees.
    EXPECT_EQ(index.page(1).described, 11u);
    EXPECT_EQ(index.page(0).described, 0u);

    const doc::Coverage& coverage = index.coverage();
    EXPECT_EQ(coverage.pages, 3u);
    EXPECT_EQ(coverage.broken, 1u);
    // The pages of 3, 12 and 2 fields give 2 more cells each. The broken page adds none, and
    // reading it below gives no value.
    EXPECT_EQ(coverage.cells, 5u + 14u + 4u);
    EXPECT_EQ(coverage.described, 11u);
    EXPECT_FALSE(index.read(text, 2).has_value());
}

TEST(DescribeIndex, ThePageAtAPositionIsTheLastStartingAtOrBeforeIt)
{
    const StringText text(sampleText());
    DescribeIndex index;
    EXPECT_EQ(index.pageAt(0), DescribeIndex::NoPage);
    index.reset(text);
    // Position 0 lies in the note before the first page's markup, and still gives page 0. Only an
    // index without pages answers NoPage, as above.
    EXPECT_EQ(index.pageAt(0), 0u);
    for (std::size_t i = 0; i < index.pageCount(); ++i) {
        EXPECT_EQ(index.pageAt(index.page(i).start), i);
        EXPECT_EQ(index.pageAt(index.page(i).start + index.page(i).length - 1), i);
    }
    // The end of the text lies after the closing comment, past the last page, and still belongs to
    // that page.
    EXPECT_EQ(index.pageAt(text.size()), 3u);
    // Inside a cell, and between a cell and the next.
    const std::size_t start = index.cellStart({1, 4});
    EXPECT_EQ(index.cellAt(1, start), 4u);
    // The markup between two cells goes with the cell before it, up to the position where the next
    // one starts. The page's own start comes before its first cell, so it gives no cell.
    EXPECT_EQ(index.cellAt(1, index.cellStart({1, 5}) - 1), 4u);
    EXPECT_EQ(index.cellAt(1, index.page(1).start), std::nullopt);
}

TEST(DescribeIndex, ACommittedCellChangesThatCellOnlyByteForByte)
{
    StringText text(sampleText());
    DescribeIndex index;
    index.reset(text);
    const std::string before = text.text();
    // Cell 3 of the last page is its second field, since cells 0 and 1 are Alias and Description.
    const CellRef cell{3, doc::FirstFieldCell + 1};
    // With false the text is taken as plain: the markup characters are escaped and the newline
    // becomes CR LF, as the document's lines end.
    const std::string typed = doc::typedCell("Fish & chips <b>\nsecond line", false);
    EXPECT_EQ(typed, "Fish &amp; chips &lt;b&gt;\r\nsecond line");
    const std::optional<doc::CellEdit> edit = index.edit(text, cell, typed);
    ASSERT_TRUE(edit.has_value());
    // The order matters: the edit is worked out on the text the index still describes, then the
    // text changes, and only then is the index told, with the old length and the new one, both in
    // positions and not bytes.
    text.replace(edit->from, edit->to, edit->text);
    const doc::PagesReplaced replaced =
        index.update(text, edit->from, edit->to - edit->from, doc::positionCount(edit->text));
    // One page is read again in place of one, and the three before it are left alone.
    EXPECT_EQ(replaced.first, 3u);
    EXPECT_EQ(replaced.oldCount, 1u);
    EXPECT_EQ(replaced.newCount, 1u);

    doc::Page last = samplePage("/data/LAST.DBF", 2);
    last.fields[1].description = typed;
    const std::string page = doc::renderPage(last);
    // Finds the last page's opening tag from its path, starting 100 bytes earlier. This holds only
    // while the path first appears within 100 bytes of that tag and the page before ends its own
    // opening tag further back.
    const std::size_t at = before.find("<html>", before.find("/data/LAST.DBF") - 100);
    std::string expected = before;
    // The expected text is the whole page rendered afresh with the description set. Comparing the
    // whole document then shows that nothing outside the cell moved.
    expected.replace(at, doc::renderPage(samplePage("/data/LAST.DBF", 2)).size(), page);
    EXPECT_EQ(text.text(), expected);
    EXPECT_TRUE(index.page(3).cells[cell.cell].described);
    EXPECT_EQ(index.coverage().described, 12u);
    EXPECT_EQ(index.read(text, 3)->fields[1].description, typed);

    // The same text again is no edit; a broken page takes none.
    EXPECT_FALSE(index.edit(text, cell, typed).has_value());
    EXPECT_FALSE(index.edit(text, {2, 0}, "x").has_value());
}

TEST(DescribeIndex, TheWalkGoesThroughTheEmptyCellsAcrossPagesAndRound)
{
    StringText text(sampleText());
    DescribeIndex index;
    index.reset(text);
    EXPECT_EQ(index.firstBlank(0), (CellRef{0, 0}));
    // The described page's blank cells: its Alias (the empty sample), the one of spaces and
    // the script.
    EXPECT_EQ(index.firstBlank(1), (CellRef{1, 0}));
    EXPECT_EQ(index.nextBlank({1, 0}), (CellRef{1, 7}));
    EXPECT_EQ(index.nextBlank({1, 7}), (CellRef{1, 13}));
    // After a page's last, the next page's first; the broken page is passed over.
    EXPECT_EQ(index.nextBlank({1, 13}), (CellRef{3, 0}));
    // Cell 3 is the last of the last page, so the walk comes round to the first page.
    EXPECT_EQ(index.nextBlank({3, 3}), (CellRef{0, 0}));
    EXPECT_EQ(index.nextBlank({0, 4}), (CellRef{1, 0}));

    // With every other cell filled in, the walk ends where it started; then nowhere.
    std::optional<CellRef> blank = index.firstBlank(0);
    // Each round fills one blank and asks for the next from the cell just filled. Of the 23 cells
    // 11 are described at the start, so the loop fills 11 of the 12 blanks and leaves the last
    // page's last cell.
    while (blank && !(*blank == CellRef{3, 3})) {
        const auto edit = index.edit(text, *blank, "described");
        text.replace(edit->from, edit->to, edit->text);
        index.update(text, edit->from, edit->to - edit->from, doc::positionCount(edit->text));
        blank = index.nextBlank(*blank);
    }
    // The only blank left is the cell the walk starts from, and the way round includes it. Once it
    // is filled as well, there is no answer at all.
    EXPECT_EQ(index.nextBlank({3, 3}), (CellRef{3, 3}));
    const auto edit = index.edit(text, {3, 3}, "described");
    text.replace(edit->from, edit->to, edit->text);
    index.update(text, edit->from, edit->to - edit->from, doc::positionCount(edit->text));
    EXPECT_EQ(index.nextBlank({3, 3}), std::nullopt);
    EXPECT_EQ(index.coverage().described, index.coverage().cells);
}

// A position at a character boundary, never between the CR and LF of a line end.
std::size_t randomPosition(const std::string& text, std::mt19937& random)
{
    // The draw is a byte offset, the text's end included. It steps back over continuation bytes
    // and over the LF of a CR LF, and is turned into a position only at the end.
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    while (at > 0 && at < text.size() &&
           ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 ||
            (text[at] == '\n' && text[at - 1] == '\r')))
        --at;
    return doc::positionCount(std::string_view(text).substr(0, at));
}

TEST(DescribeIndex, KeptUpToDateItReadsAsTheWholeTextReadAgain)
{
    // Whole pages, and scraps that can open, close or hide one: half a page head, a stray cell
    // end, the two halves of a comment. Characters of two and four bytes shift the positions
    // against the bytes.
    const std::vector<std::string> pieces = {
        "x",
        "\r\n",
        "\xc3\xa9",
        "\xf0\x9f\x98\x80",
        "<",
        "</td>",
        "</td>\r\n  </tr>\r\n",
        "<html>\r\n  <head>\r\n",
        "<html>\r\n",
        "<!--",
        "-->",
        "&amp;",
        doc::renderPage(samplePage("/data/PASTED.DBF", 2)),
        doc::renderPage(test::describedPage(samplePage("/data/PASTED2.DBF", 4), 3)),
        editedPage(),
        "<HTML>\r\n<HEAD>\r\n",
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The seed alone decides the edits, so the seed and step in a failure's message lead back
        // to the same edit with the same standard library.
        std::mt19937 random(seed);
        StringText text(sampleText());
        DescribeIndex index;
        index.reset(text);
        for (int step = 0; step < 60; ++step) {
            std::size_t from = randomPosition(text.text(), random);
            // Half the edits near a page's start or end, where the pages' bounds can move.
            if (index.pageCount() > 0 && step % 2 == 0) {
                const doc::IndexedPage& near = index.page(
                    std::uniform_int_distribution<std::size_t>(0, index.pageCount() - 1)(random));
                // Steps divisible by 4 aim at a page's start, the other even steps at its end.
                const std::size_t bound = step % 4 == 0 ? near.start : near.start + near.length;
                const std::size_t shift = std::uniform_int_distribution<std::size_t>(0, 40)(random);
                // The shift of 0 to 40 less 20 gives a target from 20 before the bound to 20 after
                // it. The test against 20 comes before the subtraction because the type is
                // unsigned: a bound of 5 with a shift of 3 gives 0, not a huge number.
                const std::size_t target =
                    std::min(text.size(), bound + shift > 20 ? bound + shift - 20 : 0);
                // Through the text's bytes, so that it never falls inside a character.
                from = doc::positionCount(text.slice(0, target));
            }
            std::size_t to = from;
            std::string inserted;
            // Of the ten kinds, 0 to 3 insert a piece, 4 to 6 delete, and 7 to 9 commit a cell
            // through the index's own edit. Kind 6 deletes up to 3000 positions, enough to take
            // page bounds along.
            const int kind = std::uniform_int_distribution<int>(0, 9)(random);
            if (kind < 4) {
                inserted = pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() -
                                                                                    1)(random)];
            } else if (kind < 7) {
                to = std::min(text.size(), from + std::uniform_int_distribution<std::size_t>(
                                                      1, kind == 6 ? 3000 : 12)(random));
                // Not into the middle of a line end or a character.
                const std::string rest = text.slice(from, to);
                // A refused deletion becomes an edit of nothing, which update still has to take.
                // The test on the last byte also refuses a deletion that ends right after a whole
                // character of several bytes.
                if (rest.empty() || rest.ends_with('\r') ||
                    (static_cast<unsigned char>(rest.back()) & 0x80))
                    to = from;
            } else if (index.pageCount() > 0) {
                const std::size_t page =
                    std::uniform_int_distribution<std::size_t>(0, index.pageCount() - 1)(random);
                if (index.page(page).broken)
                    continue;
                const std::size_t cell = std::uniform_int_distribution<std::size_t>(
                    0, index.page(page).cells.size() - 1)(random);
                const auto edit = index.edit(text, {page, cell},
                                             doc::typedCell("typed < & >\ntext", step % 2 == 0));
                // The cell may already hold this very text from an earlier step, and then there is
                // no edit to apply.
                if (!edit)
                    continue;
                text.replace(edit->from, edit->to, edit->text);
                index.update(text, edit->from, edit->to - edit->from,
                             doc::positionCount(edit->text));
                // The comparison below is passed over here, so a cell edit is checked by the next
                // step that reaches it.
                continue;
            }
            text.replace(from, to, inserted);
            index.update(text, from, to - from, doc::positionCount(inserted));
            DescribeIndex fresh;
            fresh.reset(text);
            expectSameIndex(index, fresh,
                            "seed " + std::to_string(seed) + " step " + std::to_string(step));
            // Stops at the first difference, because a wrong index would go on failing at the
            // steps that follow and bury the edit that caused it.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

TEST(DescribeIndex, AChangeReportedLargerThanTheTextIsTakenFromTheSizes)
{
    // The edit area reports a change of its whole text with its end counted in.
    StringText text(sampleText());
    DescribeIndex index;
    index.reset(text);
    const std::size_t size = text.size();
    text.replace(0, size, doc::renderPage(samplePage("/data/NEW.DBF", 1)));
    // Both lengths are one too many: the old text counts as size + 1 and the new one likewise. The
    // index must still come out as one read from scratch, with the four old pages gone.
    index.update(text, 0, size + 1, text.size() + 1);
    DescribeIndex fresh;
    fresh.reset(text);
    expectSameIndex(index, fresh, "the whole text replaced");
    EXPECT_EQ(index.pageCount(), 1u);
}

// A cell as it stands in the document, the text the panel shows for it, and whether that text is
// markup shown as it is instead of being decoded.
struct CellCase
{
    const char* raw;
    const char* shown;
    bool markup;
};

TEST(CellText, PlainCellsShowTheirTextAndMarkupStandsAsItIs)
{
    // In these cases only the escapes that typing plain text produces are decoded. A tag, a
    // comment, another entity or a bare ampersand turns the whole cell into markup, where only the
    // line ends change.
    const CellCase cases[] = {
        {"", "", false},
        {"Customer number", "Customer number", false},
        {"Fish &amp; chips &lt;b&gt;", "Fish & chips <b>", false},
        {"first line\r\nsecond line", "first line\nsecond line", false},
        {"a > b", "a > b", false},
        {"<b>Bold</b>", "<b>Bold</b>", true},
        {"&nbsp;", "&nbsp;", true},
        {"caf&#233;", "caf&#233;", true},
        {"a bare & too", "a bare & too", true},
        {"<!-- note -->\r\nshown", "<!-- note -->\nshown", true},
    };
    for (const CellCase& c : cases) {
        const doc::ShownCell shown = doc::showCell(c.raw);
        EXPECT_EQ(shown.text, c.shown) << c.raw;
        EXPECT_EQ(shown.markup, c.markup) << c.raw;
        // What is shown, typed back unchanged, is the cell as it was, except a bare '>'.
        if (std::string_view(c.raw) != "a > b") {
            // The markup flag has to go back with the text: typed as plain, the bold sample would
            // have its tags escaped.
            EXPECT_EQ(doc::typedCell(shown.text, shown.markup), c.raw) << c.raw;
        }
    }
    // This is why that case is left out above: the bare sign is shown as it is but written back
    // escaped.
    EXPECT_EQ(doc::typedCell("a > b", false), "a &gt; b");
    // Markup is left unescaped, and a line end that is already CR LF doesn't get a second CR.
    EXPECT_EQ(doc::typedCell("<i>as typed</i> & more\r\nline", true),
              "<i>as typed</i> & more\r\nline");
}

} // namespace
