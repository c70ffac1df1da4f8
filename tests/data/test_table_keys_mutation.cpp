// Every companion file of the fixtures, and the tables they belong to, damaged one byte or one
// cut at a time: the readers give notes, never a crash, a hang or more than the file holds.
// Positions are sampled past the first bytes so the pass stays within a few seconds under the
// sanitizers; the first bytes, where the headers' counts and offsets are, are all taken.
#include "TableKeysReader.h"
#include "TestFiles.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tabledoc::data {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

constexpr std::size_t FirstFlips = 48;
constexpr std::size_t SampledFlips = 48;
constexpr std::size_t FirstCuts = 16;
constexpr std::size_t SampledCuts = 16;

bool isTable(const std::string& name)
{
    const std::string ext = upperExtensionOf(name);
    return ext == "DBF" || ext == "DB" || ext == "DBC";
}

std::vector<std::size_t> positions(std::size_t size, std::size_t first, std::size_t samples)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < std::min(size, first); ++i)
        at.push_back(i);
    if (size > first) {
        // An odd stride, so the samples fall on every position within a 512-byte page.
        const std::size_t stride = std::max<std::size_t>(1, (size - first) / samples) | 1U;
        for (std::size_t i = first; i < size; i += stride)
            at.push_back(i);
    }
    return at;
}

struct Stats
{
    std::size_t runs = 0;
    std::size_t notes = 0;
    std::size_t folderBytes = 0;
};

void readAll(KeysFolder& folder, const Files& files, const std::string& table, Stats& stats)
{
    folder.forget();
    std::string why;
    const std::vector<std::uint8_t>& bytes = files.at(table);
    const auto outline =
        outlineTableBytes(ByteView(bytes), bytes.size(), 1252, why, tableFormatOfName(table));
    ++stats.runs;
    if (!outline)
        return;
    const TableKeys keys = readTableKeys(*outline, table, folder);
    stats.notes += keys.notes.empty() ? 0 : 1;
    // Nothing is made up: no more tags than the files could define.
    EXPECT_LE(keys.indexes.size(), stats.folderBytes / 24 + 1);
    EXPECT_LE(keys.relations.size(), stats.folderBytes / 64 + 1);
}

TEST(CompanionMutations, FlipsAndCutsGiveNotesNeverACrash)
{
    const fs::path root = fs::path(TABLEDOC_FIXTURES) / "keys";
    std::vector<fs::path> folders;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            folders.push_back(entry.path());
    folders.push_back(fs::path(TABLEDOC_TEST_TABLES) / "paradox" / "keys");
    std::sort(folders.begin(), folders.end());

    Stats stats;
    std::size_t mutated = 0;
    for (const fs::path& folder : folders) {
        Files files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() != ".md" &&
                entry.path().extension() != ".c" && entry.path().extension() != ".cpp" &&
                entry.path().extension() != ".pl")
                files[entry.path().filename().string()] = test::readByteVector(entry.path());
        // Each companion once, with the first table that reads it; each table itself too.
        std::set<std::string> done;
        std::vector<std::string> tables;
        stats.folderBytes = 0;
        for (const auto& [name, content] : files) {
            stats.folderBytes += content.size();
            if (isTable(name))
                tables.push_back(name);
        }
        KeysFolder inMemory(&files);
        for (const std::string& table : tables) {
            SCOPED_TRACE(folder.string() + "/" + table);
            const TableKeys keys = readTableKeys((folder / table).string(), 1252);
            std::vector<std::string> targets{table};
            for (const std::string& read : keys.filesRead)
                if (!done.count(read) && files.count(read))
                    targets.push_back(read);
            for (const std::string& target : targets) {
                done.insert(target);
                SCOPED_TRACE(target);
                const std::vector<std::uint8_t> original = files[target];
                ++mutated;
                std::vector<std::uint8_t>& bytes = files[target];
                for (const std::size_t at : positions(original.size(), FirstFlips, SampledFlips)) {
                    bytes[at] ^= 0xFF;
                    readAll(inMemory, files, table, stats);
                    bytes[at] ^= 0xFF;
                }
                for (const std::size_t size : positions(original.size(), FirstCuts, SampledCuts)) {
                    bytes.resize(size);
                    readAll(inMemory, files, table, stats);
                    bytes = original;
                }
            }
        }
    }
    EXPECT_GT(mutated, 100U);
    EXPECT_GT(stats.notes, stats.runs / 4) << "damage should mostly be told";
    std::printf("%zu files damaged in %zu runs, %zu of them with notes\n", mutated, stats.runs,
                stats.notes);
}

} // namespace
} // namespace tabledoc::data
