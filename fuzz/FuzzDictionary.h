// One run of the dictionary's reader, update and check over arbitrary bytes, shared by the
// fuzzer and its replay. Beyond "no crash", it holds the reader to what the update relies on:
// the pieces cover the text exactly, and an updated dictionary reads back to the same pages
// and needs no second update.
#pragma once

#include "Dictionary.h"
#include "DictionaryUpdate.h"
#include "Page.h"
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
        require(data::isValidUtf8(page.path) && data::isValidUtf8(page.alias) &&
                    data::isValidUtf8(page.description),
                "the cells are read as UTF-8");
        for (const doc::ReadField& field : page.fields)
            require(data::isValidUtf8(field.description), "the cells are read as UTF-8");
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
            require(data::isValidUtf8(now), "a rebuilt page is UTF-8");
        else
            require(now == std::string_view(dictionary.text).substr(page.offset, page.length),
                    "a page not rebuilt stays byte for byte");
    }
    const doc::Dictionary updated = doc::readDictionary(plan.text);
    require(updated.pageCount() == dictionary.pageCount(), "the updated pages read as pages");
    require(updated.brokenPages == dictionary.brokenPages, "the broken pages stay as they were");
    const doc::UpdatePlan again = doc::planUpdate(updated, tableFor);
    require(!again.changes() && again.text == plan.text, "one update is enough");

    const doc::CheckReport report = doc::checkDictionary(dictionary, tableFor);
    require(report.matches() == false || dictionary.brokenPages == 0,
            "a page that cannot be read fails the check");
    volatile std::size_t sink = doc::updateSummary(plan).size() + doc::checkSummary(report).size() +
                                doc::checkJson(report).size() + doc::decodeText(bytes).text.size();
    (void)sink;
}

} // namespace tabledoc::fuzz
