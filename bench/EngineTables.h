// The table files the engine benchmarks and the peers' benchmarks read alike, made once per
// run in a temporary folder with the test support's header builders.
#pragma once

#include "DbaseBuilder.h"
#include "ParadoxBuilder.h"
#include "TestFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tabledoc::bench {

enum class Names
{
    Ascii,  ///< FIELD1, FIELD2, ...
    Cp1252, ///< FIÉLD1, FIÉLD2, ...: as long, with one accented letter in cp1252
};

inline std::string fieldName(int i, Names names)
{
    return (names == Names::Ascii ? "FIELD" : "FI\xC9LD") + std::to_string(i);
}

inline test::TempDir& benchFolder()
{
    static test::TempDir folder;
    return folder;
}

// Writes the bytes under name once; companion, when given, is an empty file of that name.
inline std::string benchFile(const std::string& name, const std::vector<std::uint8_t>& bytes,
                             const std::string& companion = {})
{
    const std::string path = benchFolder().file(name);
    if (!std::filesystem::exists(path)) {
        test::writeBytes(path, std::string(bytes.begin(), bytes.end()));
        if (!companion.empty())
            test::writeBytes(benchFolder().file(companion), "");
    }
    return path;
}

constexpr std::uint8_t ProductionIndexFlag = 0x01; // byte 28: so that the facts look for it

/// dBase III (0x03) or Visual FoxPro (0x30): character fields of 10 bytes, LDID 0x03, a
/// production index beside it.
inline std::string dbaseTable(int fields, std::uint8_t version = 0x03, Names names = Names::Ascii)
{
    test::DbaseBuilder b(version);
    for (int i = 1; i <= fields; ++i)
        b.field(fieldName(i, names), 'C', 10);
    b.languageDriver(0x03).poke(28, ProductionIndexFlag).records(1);
    if (version == 0x30)
        b.trailer(263);
    const std::string stem = (version == 0x30 ? "vfp_" : "d3_") + std::to_string(fields) +
                             (names == Names::Ascii ? "" : "_1252");
    return benchFile(stem + ".DBF", b.bytes(), stem + (version == 0x30 ? ".CDX" : ".MDX"));
}

/// dBase 7: 48-byte descriptors, the driver name DBWINUS0.
inline std::string dbase7Table(int fields)
{
    test::DbaseBuilder b(0x04);
    for (int i = 1; i <= fields; ++i)
        b.field(fieldName(i, Names::Ascii), 'C', 10);
    b.driverName("DBWINUS0").records(1);
    return benchFile("d7_" + std::to_string(fields) + ".DBF", b.bytes());
}

/// Paradox 7, keyed (its .PX beside it), alpha fields of 10 characters, code page 1252.
inline std::string paradox7Table(int fields, Names names = Names::Ascii)
{
    test::ParadoxBuilder b(12);
    for (int i = 1; i <= fields; ++i)
        b.field(0x01, 10, fieldName(i, names));
    b.fileType(0).sortOrder(0x62).codePage(1252);
    const std::string stem =
        "px7_" + std::to_string(fields) + (names == Names::Ascii ? "" : "_1252");
    return benchFile(stem + ".DB", b.bytes(), stem + ".PX");
}

/// pxlib's table with the password "secret", and the same bytes without the password.
inline std::string protectedTable()
{
    const std::string bytes = test::readBytes(test::testTablesDir() / "paradox/pxlib_secret.db");
    return benchFile("secret.db", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

inline std::string unprotectedTwin()
{
    std::string bytes = test::readBytes(test::testTablesDir() / "paradox/pxlib_secret.db");
    for (std::size_t i = 0x5C; i < 0x60; ++i)
        bytes[i] = '\0';
    return benchFile("plain.db", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Eight fields of the common types and three records: a small dBase III table as old
// applications leave them by the hundred, for the folder and dictionary benchmarks.
inline std::string smallTable()
{
    test::DbaseBuilder builder(0x03);
    builder.field("ID", 'N', 6)
        .field("NAME", 'C', 30)
        .field("CITY", 'C', 20)
        .field("BORN", 'D', 8)
        .field("CREDIT", 'N', 10, 2)
        .field("ACTIVE", 'L', 1)
        .field("CODE", 'C', 4)
        .field("NOTE", 'C', 40)
        .languageDriver(0x57)
        .recordCount(3)
        .records(3 * 120);
    const std::vector<std::uint8_t> bytes = builder.bytes();
    return std::string(bytes.begin(), bytes.end());
}

} // namespace tabledoc::bench
