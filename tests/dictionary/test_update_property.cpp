// Random dictionaries, their tables changed at random, updated: every description of a field
// that is still there is carried byte for byte, the text outside the pages stays as it was,
// and no description of a removed field goes without the summary showing it. Seeded, so a
// failure names the seed that repeats it.
#include "Dictionary.h"
#include "DictionaryTesting.h"
#include "DictionaryUpdate.h"
#include "Page.h"
#include "SampleDictionary.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tabledoc;
using State = doc::PageUpdate::State;

// The same numbers on every standard library: mt19937_64 is fixed by the standard, the
// distributions are not.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_engine(seed) {}
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(m_engine() % n); }
    bool chance(std::size_t inN) { return below(inN) == 0; }
    template <typename T>
    const T& pick(const std::vector<T>& from)
    {
        return from[below(from.size())];
    }

private:
    std::mt19937_64 m_engine;
};

// Bits of what people type; put together in any order they never end a cell early, as a
// user's own </td> would.
const std::vector<std::string> Fragments = {
    "<b>",
    "</b>",
    "<i>it</i>",
    "&amp;",
    "&lt;tag&gt;",
    "&#233;",
    "&",
    "<!-- c -->",
    "<!-- </td> -->",
    "\r\n",
    "\n",
    "\xc3\xa9",
    "\xe6\x97\xa5",
    "\xf0\x9f\x98\x80",
    " ",
    "text",
    "<br>",
    "\t",
    "<",
    ">",
    "\"",
    "'",
    "<table><tr><td>in</td></tr></table>",
    "<td>",
    "</tr>",
    "<p>",
    "Size of the registration : 0000000001",
};

std::string randomCell(Random& random)
{
    if (random.chance(4))
        return random.chance(2) ? std::string() : std::string("  \r\n");
    if (random.chance(5))
        return random.pick(test::sampleCells());
    std::string cell;
    for (std::size_t n = 1 + random.below(8); n > 0; --n)
        cell += random.pick(Fragments);
    return cell;
}

// Field names are unique within a table even ignoring case, so that every pairing the test
// expects is the one the update must make.
class Names
{
public:
    std::string fresh(Random& random)
    {
        static const std::vector<std::string> stems = {
            "CODE", "Name", "city", "A&B", "<X>", "\xc3\x89T\xc3\x89", "F_1", "total", "Qty"};
        while (true) {
            std::string name = random.pick(stems) + std::to_string(random.below(1000));
            if (m_folded.insert(fold(name)).second)
                return name;
        }
    }
    static std::string fold(std::string name)
    {
        for (char& c : name) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        return name;
    }

private:
    std::set<std::string> m_folded;
};

std::string recased(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

doc::PageField randomField(Random& random, Names& names)
{
    doc::PageField field;
    field.name = names.fresh(random);
    field.type = static_cast<std::uint16_t>(random.below(17));
    field.size =
        static_cast<std::uint16_t>(random.chance(8) ? random.below(65536) : random.below(300));
    field.decimals = static_cast<std::int16_t>(random.chance(10) ? -1 : random.below(20));
    return field;
}

void renumber(doc::Page& page)
{
    std::uint16_t number = 0;
    for (doc::PageField& field : page.fields)
        field.number = ++number;
}

// A table's fields changed at random; was maps each field now to the page's name for it
// (the same, or the one it had before a change of case), or to nothing when it is new.
doc::Page changed(const doc::Page& table, Random& random, Names& names,
                  std::map<std::string, std::string>& was)
{
    doc::Page now = table;
    for (const doc::PageField& field : now.fields)
        was[field.name] = field.name;
    for (std::size_t steps = random.below(5); steps > 0; --steps) {
        const std::size_t op = random.below(6);
        const std::size_t at = now.fields.empty() ? 0 : random.below(now.fields.size());
        if (op == 0 || now.fields.empty()) { // added
            doc::PageField field = randomField(random, names);
            was.erase(field.name);
            now.fields.insert(now.fields.begin() +
                                  static_cast<std::ptrdiff_t>(random.below(now.fields.size() + 1)),
                              field);
        } else if (op == 1) { // removed
            was.erase(now.fields[at].name);
            now.fields.erase(now.fields.begin() + static_cast<std::ptrdiff_t>(at));
        } else if (op == 2) { // renamed
            was.erase(now.fields[at].name);
            now.fields[at].name = names.fresh(random);
        } else if (op == 3) { // retyped, resized
            now.fields[at].type = static_cast<std::uint16_t>(random.below(17));
            now.fields[at].size = static_cast<std::uint16_t>(random.below(300));
            now.fields[at].decimals = static_cast<std::int16_t>(random.below(20));
        } else if (op == 4) { // reordered
            std::swap(now.fields[at], now.fields[random.below(now.fields.size())]);
        } else { // the same name in other letters
            const std::string before = now.fields[at].name;
            const std::string after = recased(before);
            if (after != before) {
                const auto it = was.find(before);
                if (it != was.end()) {
                    was[after] = it->second;
                    was.erase(it);
                }
                now.fields[at].name = after;
            }
        }
    }
    renumber(now);
    return now;
}

// Whether what the page shows of the table is the same before and after.
bool looksTheSame(const doc::Page& a, const doc::Page& b)
{
    if (a.fields.size() != b.fields.size() || doc::recordSize(a) != doc::recordSize(b))
        return false;
    for (std::size_t i = 0; i < a.fields.size(); ++i) {
        const doc::PageField& x = a.fields[i];
        const doc::PageField& y = b.fields[i];
        if (x.name != y.name || doc::typeLabel(x.type) != doc::typeLabel(y.type) ||
            doc::sizeCell(x) != doc::sizeCell(y) || doc::decimalsCell(x) != doc::decimalsCell(y) ||
            doc::orderCell(x) != doc::orderCell(y))
            return false;
    }
    return true;
}

std::string randomText(Random& random)
{
    static const std::vector<std::string> texts = {
        "",
        "\r\n",
        "<h1>Tables of the shop</h1>\r\n",
        "a note without a line end",
        "<p>Caf\xc3\xa9 &amp; co</p>\r\n\r\n",
        "<html>\n  <head>\n  a page after a line-end conversion\n",
        "<html>\r\n  <head>\r\n    <title>Table: a page cut short\r\n",
    };
    return random.pick(texts);
}

struct Table
{
    doc::Page before; // as documented, described
    doc::Page now;    // as it is now, without descriptions
    bool readable = true;
    std::map<std::string, std::string> was;
};

void runOnce(std::uint64_t seed)
{
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    std::vector<Table> tables(1 + random.below(6));
    std::vector<std::string> texts; // between the pages, in order
    std::string text;
    std::map<std::string, doc::Page> current;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        Table& table = tables[t];
        Names names;
        table.before.path = "/data/" + std::to_string(t) + (random.chance(3) ? " & co" : "") +
                            "/T" + std::to_string(t) + ".DBF";
        for (std::size_t n = random.below(13); n > 0; --n)
            table.before.fields.push_back(randomField(random, names));
        renumber(table.before);
        table.now = changed(table.before, random, names, table.was);
        table.readable = !random.chance(8);
        if (table.readable)
            current[table.before.path] = table.now;

        table.before.alias = randomCell(random);
        table.before.description = randomCell(random);
        for (doc::PageField& field : table.before.fields)
            field.description = randomCell(random);
        texts.push_back(randomText(random));
        text += texts.back();
        std::string page = doc::renderPage(table.before);
        if (random.chance(3))
            page.erase(page.find("    <meta"), 28); // an older tabledoc's
        text += page;
    }
    texts.push_back(randomText(random));
    text += texts.back();

    const doc::Dictionary dictionary = doc::readDictionary(text);
    ASSERT_EQ(dictionary.pageCount(), tables.size());
    const doc::UpdatePlan plan = doc::planUpdate(dictionary, test::memoryReader(current));
    const std::string summary = doc::updateSummary(plan);
    ASSERT_EQ(plan.pages.size(), tables.size());

    const doc::Dictionary updated = doc::readDictionary(plan.text);
    ASSERT_EQ(updated.pieces.size(), dictionary.pieces.size());
    std::string outside;
    std::string outsideBefore;
    std::size_t page = 0;
    for (std::size_t i = 0; i < updated.pieces.size(); ++i) {
        const doc::DictionaryPiece& piece = updated.pieces[i];
        ASSERT_EQ(piece.kind, dictionary.pieces[i].kind) << i;
        if (piece.kind == doc::DictionaryPiece::Kind::Text) {
            outside += updated.textOf(piece);
            outsideBefore += dictionary.textOf(dictionary.pieces[i]);
            continue;
        }
        const Table& table = tables[page];
        const doc::PageUpdate& update = plan.pages[page++];
        SCOPED_TRACE(table.before.path);
        // Where the page stood and stands, for the window to replace it alone.
        EXPECT_EQ(update.offset, dictionary.pieces[i].offset);
        EXPECT_EQ(update.length, dictionary.pieces[i].length);
        EXPECT_EQ(update.newOffset, piece.offset);
        EXPECT_EQ(update.newLength, piece.length);
        if (!table.readable || looksTheSame(table.before, table.now)) {
            EXPECT_EQ(update.state, table.readable ? State::Unchanged : State::Unreadable);
            EXPECT_EQ(updated.textOf(piece), dictionary.textOf(dictionary.pieces[i]));
            continue;
        }
        EXPECT_EQ(update.state, State::Rebuilt);
        const doc::ReadPage& read = piece.page;
        EXPECT_EQ(read.path, table.before.path);
        EXPECT_EQ(read.alias, table.before.alias);
        EXPECT_EQ(read.description, table.before.description);
        ASSERT_EQ(read.fields.size(), table.now.fields.size());
        std::map<std::string, std::string> described;
        for (const doc::PageField& field : table.before.fields)
            described[field.name] = field.description;
        std::set<std::string> carried;
        for (std::size_t f = 0; f < read.fields.size(); ++f) {
            const std::string& name = table.now.fields[f].name;
            EXPECT_EQ(read.fields[f].name, name);
            const auto from = table.was.find(name);
            if (from == table.was.end()) {
                EXPECT_EQ(read.fields[f].description, "") << name;
                continue;
            }
            EXPECT_EQ(read.fields[f].description, described[from->second]) << name;
            carried.insert(from->second);
        }
        // Every row whose field went is in the plan, its description with it, and the
        // summary shows that description whole.
        std::map<std::string, std::string> removed;
        for (const doc::RemovedField& field : update.comparison.removed)
            removed[field.name] = field.description;
        for (const doc::PageField& field : table.before.fields) {
            if (carried.count(field.name) != 0)
                continue;
            ASSERT_EQ(removed.count(field.name), 1u) << field.name;
            EXPECT_EQ(removed[field.name], field.description);
            EXPECT_NE(summary.find("  removed: " + field.name), std::string::npos);
            if (!doc::isBlankCell(field.description)) {
                EXPECT_NE(summary.find("\n-----\n" + field.description + "\n-----\n"),
                          std::string::npos)
                    << field.description;
            }
        }
        EXPECT_EQ(removed.size(), table.before.fields.size() - carried.size());
    }
    EXPECT_EQ(outside, outsideBefore);

    const doc::UpdatePlan again = doc::planUpdate(updated, test::memoryReader(current));
    EXPECT_FALSE(again.changes()) << doc::updateSummary(again);
    EXPECT_EQ(again.text, plan.text);
}

TEST(DictionaryUpdateProperty, carriesEveryDescriptionAndLosesNoneSilently)
{
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        runOnce(seed);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

} // namespace
