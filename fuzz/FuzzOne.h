// One run of the engine over arbitrary bytes, shared by the fuzzer and its replay tool. Each
// format's detector and reader see the bytes; beyond not crashing, what they return must hold
// together, and a detector must never bid for bytes its reader refuses.
#pragma once

#include "Cursor.h"
#include "Engine.h"
#include "Formats.h"
#include "TableFile.h"
#include "Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tabledoc::fuzz {

/// The engine never reads more of a header than this; the real size still counts.
inline constexpr std::size_t MaxHeaderBytes = 65536;

[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "engine fuzz check failed: %s\n", what);
    std::abort();
}

// What the engine's calls make of facts a reader returned: descriptors that match the facts,
// names that a page can show.
inline void checkFacts(const data::TableFacts& facts)
{
    const data::Cursor cursor("input", facts);
    data::CURProps props;
    if (data::DbiGetCursorProps(&cursor, props) != 0)
        broken("DbiGetCursorProps failed on a table that was read");
    std::vector<data::FLDDesc> descs(props.iFields);
    if (data::DbiGetFieldDescs(&cursor, descs) != 0)
        broken("DbiGetFieldDescs failed on a table that was read");
    std::size_t reported = 0;
    for (const data::FieldFacts& field : facts.fields) {
        if (field.name.size() >= data::FieldNameCapacity || !system::isValidUtf8(field.name))
            broken("a field name is too long or not UTF-8");
        if (field.number == 0)
            continue;
        if (reported == descs.size() || field.number != reported + 1 ||
            field.name != descs[reported].szName || field.name.empty())
            broken("a descriptor does not match the facts of its field");
        if (std::any_of(field.name.begin(), field.name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            broken("a field name holds a control character");
        ++reported;
    }
    if (reported != descs.size())
        broken("the descriptors are not the reported fields");
    if (facts.unusedRecordBytes > facts.recordLength)
        broken("more record bytes unused than a record has");
}

inline void runEngineOnce(const std::uint8_t* bytes, std::size_t size)
{
    const std::span<const std::uint8_t> header(bytes, std::min(size, MaxHeaderBytes));
    const data::FileStart file{data::ByteView(header, "input"), size};
    std::size_t bids = 0;
    std::optional<data::TableFacts> bidFor;
    for (const data::TableReader& format : data::tableReaders()) {
        data::Bid bid = data::Bid::None;
        try {
            bid = format.bid(file);
        } catch (...) {
            broken("a detector threw");
        }
        format.headerBytes(file.bytes);
        try {
            const data::TableRead read = format.read(file);
            checkFacts(read.facts);
            if (read.facts.isProtected != (read.passwordChecksum != 0))
                broken("a table is protected without a checksum, or the other way round");
            if (bid == data::Bid::Marked && ++bids == 1)
                bidFor = read.facts;
        } catch (const data::EngineError& e) {
            if (bid == data::Bid::Marked)
                broken("a detector bid for bytes its reader refuses");
            if (e.status() == data::Status::Ok || e.file() != "input" ||
                std::string(e.what()).rfind("input: ", 0) != 0)
                broken("a refusal without its status or its file");
        }
    }
    // A file of no telling name is read as the one format that bid, or refused.
    try {
        const data::TableFacts facts =
            data::describeTableBytes(header, size, "input", data::FormatHint::None);
        if (bids != 1 || facts.format != bidFor->format ||
            facts.fields.size() != bidFor->fields.size())
            broken("a file of another name was read as a format that did not win the bids");
    } catch (const data::EngineError& e) {
        if (bids == 1 || e.status() != data::Status::UnknownFormat)
            broken("a file of another name was refused although one format bid for it");
    }
}

} // namespace tabledoc::fuzz
