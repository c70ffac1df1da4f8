// One run of the dictionary's reader, update and check over arbitrary bytes, shared by the
// fuzzer and its replay. Beyond "no crash", it holds the reader to what the update relies on:
// the pieces cover the text exactly, and an updated dictionary reads back to the same pages
// and needs no second update.
#pragma once

#include "DescribeIndex.h"
#include "Dictionary.h"
#include "DictionaryCheck.h"
#include "DictionaryDiff.h"
#include "DictionaryUpdate.h"
#include "Page.h"
#include "Positions.h"
#include "Utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::fuzz {

inline void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "dictionary fuzz check failed: %s\n", what);
        std::abort();
    }
}

// A table for every path, the same each time it is asked for: fields from a few names the
// pages of the corpus hold, or no table at all.
inline doc::TableRead tableFor(const std::string& path)
{
    static constexpr std::array<std::string_view, 8> names = {
        "NAME", "BIRTHDATE", "CODE", "Name", "A&B", "<X>", "\xc3\x89T\xc3\x89", "FIELD1"};
    const std::size_t hash = std::hash<std::string>{}(path);
    if (hash % 7 == 0)
        return {std::nullopt, path + ": no such table"};
    doc::Page page;
    page.path = path;
    std::uint16_t number = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if ((hash >> (i + 3)) & 1U) {
            const auto type = static_cast<std::uint16_t>((hash >> (2 * i)) % 17);
            page.fields.push_back(
                {++number, std::string(names[i]), type, static_cast<std::uint16_t>(i * 7), 0, {}});
        }
    }
    return {std::move(page), {}};
}

// A byte offset of text moved back to the start of its character, never between a CR and
// its LF.
inline std::size_t boundary(const std::string& text, std::size_t at)
{
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() &&
           ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80 ||
            (text[at] == '\n' && text[at - 1] == '\r')))
        --at;
    return at;
}

inline bool sameIndex(const doc::DescribeIndex& a, const doc::DescribeIndex& b)
{
    if (a.pageCount() != b.pageCount() || a.coverage().described != b.coverage().described ||
        a.coverage().cells != b.coverage().cells || a.coverage().broken != b.coverage().broken)
        return false;
    for (std::size_t i = 0; i < a.pageCount(); ++i) {
        const doc::IndexedPage& x = a.page(i);
        const doc::IndexedPage& y = b.page(i);
        if (x.start != y.start || x.length != y.length || x.broken != y.broken ||
            x.faultLine != y.faultLine || x.cells.size() != y.cells.size())
            return false;
        for (std::size_t c = 0; c < x.cells.size(); ++c)
            if (x.cells[c].at != y.cells[c].at || x.cells[c].length != y.cells[c].length)
                return false;
    }
    return true;
}

// The Describe panel's index kept up to date through a few edits the bytes choose (a stretch
// of the text itself cut out and put in elsewhere) reads as the text read afresh.
inline void runDescribeIndexOnce(const std::string& start, const std::uint8_t* data,
                                 std::size_t size)
{
    // The edit area's text, which the index reads, is always UTF-8.
    doc::StringText text(system::isValidUtf8(start) ? start : system::windows1252ToUtf8(start));
    doc::DescribeIndex index;
    index.reset(text);
    for (std::size_t edit = 0; edit < 3 && size >= 8 * (edit + 1); ++edit) {
        const std::uint8_t* choice = data + 8 * edit;
        const std::string& now = text.text();
        const std::size_t from = boundary(now, (choice[0] | choice[1] << 8) % (now.size() + 1));
        const std::size_t to =
            boundary(now, from + static_cast<std::size_t>(choice[2] | choice[3] << 8) % 600);
        const std::size_t source = boundary(now, (choice[4] | choice[5] << 8) % (now.size() + 1));
        const std::size_t sourceEnd =
            boundary(now, source + static_cast<std::size_t>(choice[6] | choice[7] << 8) % 3000);
        const std::string inserted = now.substr(source, sourceEnd - source);
        const std::size_t position = doc::positionCount(std::string_view(now).substr(0, from));
        const std::size_t removed =
            doc::positionCount(std::string_view(now).substr(from, to - from));
        text.replace(position, position + removed, inserted);
        index.update(text, position, removed, doc::positionCount(inserted));
    }
    doc::DescribeIndex fresh;
    fresh.reset(text);
    require(sameIndex(index, fresh), "the index kept up to date reads as the text read afresh");
}

inline void runDictionaryOnce(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const doc::Dictionary dictionary = doc::readDictionary(bytes);
    require(dictionary.text == bytes, "the text is the bytes as they are");
    std::size_t covered = 0;
    for (const doc::DictionaryPiece& piece : dictionary.pieces) {
        require(piece.offset == covered && piece.length != 0, "the pieces follow each other");
        covered += piece.length;
    }
    require(covered == dictionary.text.size(), "the pieces cover the text");
    require(doc::writeDictionary(dictionary) == dictionary.text, "the text writes back");
    for (const doc::DictionaryPiece& piece : dictionary.pieces) {
        if (piece.kind != doc::DictionaryPiece::Kind::Page)
            continue;
        const doc::ReadPage& page = piece.page;
        require(system::isValidUtf8(page.path) && system::isValidUtf8(page.alias) &&
                    system::isValidUtf8(page.description),
                "the cells are read as UTF-8");
        for (const doc::ReadField& field : page.fields)
            require(system::isValidUtf8(field.description), "the cells are read as UTF-8");
    }
    require(dictionary.brokenPages >= static_cast<std::size_t>(std::count_if(
                                          dictionary.notes.begin(), dictionary.notes.end(),
                                          [](const doc::TextNote& n) { return n.brokenPage(); })),
            "every named broken page is counted");

    const doc::UpdatePlan plan = doc::planUpdate(dictionary, tableFor);
    for (const doc::PageUpdate& page : plan.pages) {
        const std::string_view now =
            std::string_view(plan.text).substr(page.newOffset, page.newLength);
        if (page.state == doc::PageUpdate::State::Rebuilt)
            require(system::isValidUtf8(now), "a rebuilt page is UTF-8");
        else
            require(now == std::string_view(dictionary.text).substr(page.offset, page.length),
                    "a page not rebuilt stays byte for byte");
    }
    const doc::Dictionary updated = doc::readDictionary(plan.text);
    require(updated.pageCount() == dictionary.pageCount(), "the updated pages read as pages");
    require(updated.brokenPages == dictionary.brokenPages, "the broken pages stay as they were");
    const doc::UpdatePlan again = doc::planUpdate(updated, tableFor);
    require(!again.changes() && again.text == plan.text, "one update is enough");

    // Following the tables: pages of missing tables taken out, two tables without a page (one
    // of a missing table's name, which it may follow), a rename of the first page's first row.
    doc::UpdateOptions follow;
    follow.dropMissing = true;
    for (const char* path : {"../moved/CUSTOMER.DBF", "new/NEW.DBF"}) {
        doc::UncoveredTable table;
        table.path = path;
        table.read = tableFor(path);
        table.read.location = std::string("/w/") + path;
        follow.uncovered.push_back(std::move(table));
    }
    for (const doc::DictionaryPiece& piece : dictionary.pieces)
        if (piece.kind == doc::DictionaryPiece::Kind::Page && !piece.page.fields.empty()) {
            follow.renames.push_back({piece.page.path, piece.page.fields[0].name, "NAME"});
            break;
        }
    const doc::UpdatePlan followed = doc::planUpdate(dictionary, tableFor, follow);
    const doc::Dictionary reread = doc::readDictionary(followed.text);
    require(reread.pageCount() == dictionary.pageCount() -
                                      followed.count(doc::PageUpdate::State::Dropped) +
                                      followed.count(doc::PageUpdate::State::Added),
            "the pages added and taken out are all there is to it");
    require(reread.brokenPages == dictionary.brokenPages, "the broken pages stay as they were");

    // A dictionary compared with itself is the same; with its update, whatever it is.
    const auto pagesOf = [](const doc::Dictionary& of) {
        std::vector<doc::DiffPage> pages;
        for (const doc::DictionaryPiece& piece : of.pieces)
            if (piece.kind == doc::DictionaryPiece::Kind::Page)
                pages.push_back(
                    {&piece.page, of.textOf(piece), piece.page.path, piece.line, {}, 0});
        return pages;
    };
    require(doc::diffDictionaries(pagesOf(dictionary), pagesOf(dictionary)).same(),
            "a dictionary is the same as itself");
    const doc::DictionaryDiff diff = doc::diffDictionaries(pagesOf(dictionary), pagesOf(reread));

    const doc::CheckReport report = doc::checkDictionary(dictionary, tableFor);
    require(report.matches() == false || dictionary.brokenPages == 0,
            "a page that cannot be read fails the check");
    volatile std::size_t sink = doc::updateSummary(plan).size() + doc::checkSummary(report).size() +
                                doc::checkJson(report).size() + doc::decodeText(bytes).text.size() +
                                doc::updateSummary(followed).size() + doc::diffText(diff).size() +
                                doc::diffMarkdown(diff).size() + doc::diffJson(diff).size() +
                                doc::dictionaryLines(dictionary).size();
    (void)sink;
    runDescribeIndexOnce(dictionary.text, data, size);
}

} // namespace tabledoc::fuzz
