// One run of the companion readers over arbitrary bytes, shared by their fuzzer, its corpus
// maker and its replay. The first byte picks the mode:
//   - below the number of extensions: the rest is one companion file of that extension, read
//     for a small table built here (its Paradox change count taken from the file's first byte,
//     so that a validity file is not refused as stale);
//   - otherwise: the rest is a folder, entries of [name length u8][name][size u32 LE][bytes],
//     the first of them the table.
#pragma once

#include "KeysFolder.h"
#include "TableKeysReader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::array<std::string_view, 14> KeyExtensions = {
    "CDX", "IDX", "MDX", "NTX", "NDX", "INF", "DBC", "PX", "X02", "XG0", "Y02", "VAL", "DBF", "DB",
};
inline constexpr std::uint8_t FolderMode = 0xFF;
inline constexpr std::size_t MaxFolderFiles = 24;

inline void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xFFU);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8U);
}

// A Visual FoxPro table with three fields and a structural index, as the xBase readers see it.
inline Bytes fuzzDbaseTable()
{
    Bytes b(32 + 3 * 32 + 1 + 263, 0);
    b[0] = 0x30;
    b[28] = 0x01;
    const char* names[] = {"ID", "NAME", "CITY"};
    const char types[] = {'I', 'C', 'C'};
    const std::uint8_t sizes[] = {4, 20, 20};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t d = 32 + 32 * i;
        std::copy_n(names[i], std::char_traits<char>::length(names[i]),
                    b.begin() + static_cast<std::ptrdiff_t>(d));
        b[d + 11] = static_cast<std::uint8_t>(types[i]);
        b[d + 16] = sizes[i];
    }
    b[32 + 3 * 32] = 0x0D;
    put16(b, 8, static_cast<std::uint16_t>(b.size()));
    put16(b, 10, 45);
    return b;
}

// A keyed Paradox 5 table with three Long fields A, B, C, keyed on A.
inline Bytes fuzzParadoxTable(std::uint8_t changeCount)
{
    Bytes b(0x800, 0);
    put16(b, 0, 12);
    put16(b, 2, 0x800);
    b[4] = 0;
    b[5] = 2;
    put16(b, 0x21, 3);
    put16(b, 0x23, 1);
    b[0x2E] = changeCount;
    b[0x39] = 11;
    for (std::size_t i = 0; i < 3; ++i) {
        b[0x78 + 2 * i] = 0x04;
        b[0x79 + 2 * i] = 4;
    }
    std::size_t at = 0x78 + 6 * 3 + 83;
    for (const char name : {'A', 'B', 'C'}) {
        b[at] = static_cast<std::uint8_t>(name);
        at += 2;
    }
    return b;
}

/// The single-file input for a companion file of this extension (upper case), or nothing.
inline Bytes singleFileInput(std::string_view extension, const Bytes& file)
{
    for (std::size_t i = 0; i < KeyExtensions.size(); ++i) {
        if (KeyExtensions[i] == extension) {
            Bytes input{static_cast<std::uint8_t>(i)};
            input.insert(input.end(), file.begin(), file.end());
            return input;
        }
    }
    return {};
}

/// The folder input: the table first, then the other files.
inline Bytes folderInput(const std::vector<std::pair<std::string, Bytes>>& files)
{
    Bytes input{FolderMode};
    for (const auto& [name, bytes] : files) {
        input.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255)));
        input.insert(input.end(), name.begin(),
                     name.begin() +
                         std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(name.size()), 255));
        const auto size = static_cast<std::uint32_t>(bytes.size());
        for (unsigned s = 0; s < 4; ++s)
            input.push_back(static_cast<std::uint8_t>((size >> (8U * s)) & 0xFFU));
        input.insert(input.end(), bytes.begin(), bytes.end());
    }
    return input;
}

inline void runKeysFolder(const data::KeysFolder::MemoryFiles& files, const std::string& table)
{
    const Bytes& bytes = files.at(table);
    std::string why;
    const auto outline = data::outlineTableBytes(data::ByteView(bytes), bytes.size(), 1252, why,
                                                 data::tableFormatOfName(table));
    if (!outline)
        return;
    data::KeysFolder folder(&files);
    const data::TableKeys keys = data::readTableKeys(*outline, table, folder);
    // Every note names a file and ends a sentence.
    for (const std::string& note : keys.notes)
        if (note.find(": ") == std::string::npos || note.back() != '.')
            __builtin_trap();
}

inline void runKeysOnce(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return;
    const std::uint8_t mode = data[0];
    const Bytes rest(data + 1, data + size);
    data::KeysFolder::MemoryFiles files;
    std::string table;
    if (mode < KeyExtensions.size()) {
        const std::string extension(KeyExtensions[mode]);
        if (extension == "DBF" || extension == "DB") {
            table = "T." + extension;
            files[table] = rest;
        } else {
            const bool paradox = extension == "PX" || extension == "VAL" || extension[0] == 'X' ||
                                 extension[0] == 'Y';
            table = paradox ? "T.DB" : "T.DBF";
            files[table] =
                paradox ? fuzzParadoxTable(rest.empty() ? 0 : rest[0]) : fuzzDbaseTable();
            files["T." + extension] = rest;
            // A container is found through the table's backlink.
            if (extension == "DBC")
                std::copy_n("T.DBC", 5, files[table].begin() + 32 + 3 * 32 + 1);
        }
    } else if (mode == FolderMode) {
        std::size_t at = 0;
        while (at < rest.size() && files.size() < MaxFolderFiles) {
            const std::size_t length = rest[at++];
            if (length == 0 || rest.size() - at < length + 4)
                break;
            std::string name(rest.begin() + static_cast<std::ptrdiff_t>(at),
                             rest.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            std::size_t bytes = 0;
            for (unsigned s = 0; s < 4; ++s)
                bytes |= std::size_t{rest[at + s]} << (8U * s);
            at += 4;
            bytes = std::min(bytes, rest.size() - at);
            // Names stay inside the folder: a slash would name a subfolder.
            if (name.find('/') != std::string::npos || files.count(name) != 0)
                break;
            files[name].assign(rest.begin() + static_cast<std::ptrdiff_t>(at),
                               rest.begin() + static_cast<std::ptrdiff_t>(at + bytes));
            if (table.empty())
                table = name;
            at += bytes;
        }
        if (table.empty())
            return;
    } else {
        return;
    }
    runKeysFolder(files, table);
}

} // namespace tabledoc::fuzz
