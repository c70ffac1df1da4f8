// Runs the companion readers' fuzz target over the inputs it is seeded with: for each folder
// named on the command line, each companion file on its own and each table with the files it
// reads; a file ending in ".keys" is a saved input and runs as it is. With --write-corpus DIR
// the inputs are written to DIR instead, as the fuzzer's seeds. Exits 0 unless something
// crashes or a check fails, so it replays the corpus under the sanitizers.
#include "FuzzKeys.h"
#include "ParadoxIndexes.h"
#include "TestFiles.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;
using tabledoc::fuzz::Bytes;

namespace {

std::string seedExtension(const std::string& ext)
{
    if (tabledoc::data::isSecondaryIndexExtension(ext))
        return ext[0] == 'Y' ? "Y02" : ext[1] == 'G' ? "XG0" : "X02";
    if (ext == "DCX")
        return "CDX";
    return ext;
}

bool isTable(const std::string& ext)
{
    return ext == "DBF" || ext == "DB" || ext == "DBC";
}

// The inputs a folder gives: each companion alone, each table with what it reads.
std::vector<Bytes> inputsOf(const fs::path& folder)
{
    std::vector<Bytes> inputs;
    tabledoc::data::KeysFolder listing(folder.string());
    for (const std::string& name : listing.names()) {
        const std::string ext = tabledoc::data::upperExtensionOf(name);
        Bytes input = tabledoc::fuzz::singleFileInput(
            seedExtension(ext), tabledoc::test::readByteVector(folder / name));
        if (!input.empty())
            inputs.push_back(std::move(input));
    }
    for (const std::string& table : listing.names()) {
        if (!isTable(tabledoc::data::upperExtensionOf(table)))
            continue;
        const tabledoc::data::TableKeys keys =
            tabledoc::data::readTableKeys((folder / table).string(), 1252);
        std::set<std::string> wanted(keys.filesRead.begin(), keys.filesRead.end());
        for (const tabledoc::data::DeclaredRelation& r : keys.relations)
            for (const std::string& file : {r.parentFile, r.childFile}) {
                if (file.empty())
                    continue;
                wanted.insert(file);
                const std::string stem(tabledoc::data::stemOf(file));
                for (const char* ext : {".VAL", ".CDX"})
                    if (const auto found = listing.find(stem + ext))
                        wanted.insert(*found);
            }
        for (const std::string& file : keys.filesRead)
            if (tabledoc::data::upperExtensionOf(file) == "DBC")
                if (const auto memo =
                        listing.find(std::string(tabledoc::data::stemOf(file)) + ".DCT"))
                    wanted.insert(*memo);
        wanted.erase(table);
        std::vector<std::pair<std::string, Bytes>> files{
            {table, tabledoc::test::readByteVector(folder / table)}};
        for (const std::string& name : wanted)
            if (fs::is_regular_file(folder / name))
                files.emplace_back(name, tabledoc::test::readByteVector(folder / name));
        inputs.push_back(tabledoc::fuzz::folderInput(files));
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    std::string corpus;
    std::size_t written = 0;
    std::size_t replayed = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string argument = argv[i];
            if (argument == "--write-corpus" && i + 1 < argc) {
                corpus = argv[++i];
                fs::create_directories(corpus);
                continue;
            }
            std::vector<Bytes> inputs;
            std::vector<fs::path> folders;
            if (fs::is_directory(argument)) {
                folders.push_back(argument);
                for (const auto& entry : fs::recursive_directory_iterator(argument)) {
                    if (entry.is_directory())
                        folders.push_back(entry.path());
                    else if (entry.path().extension() == ".keys")
                        inputs.push_back(tabledoc::test::readByteVector(entry.path()));
                }
            } else if (fs::path(argument).extension() == ".keys") {
                inputs.push_back(tabledoc::test::readByteVector(argument));
            }
            for (const fs::path& folder : folders)
                for (Bytes& input : inputsOf(folder))
                    inputs.push_back(std::move(input));
            for (const Bytes& input : inputs) {
                if (!corpus.empty()) {
                    tabledoc::test::writeBytes(
                        fs::path(corpus) / ("seed-" + std::to_string(written++) + ".keys"),
                        std::string_view(reinterpret_cast<const char*>(input.data()),
                                         input.size()));
                    continue;
                }
                tabledoc::fuzz::runKeysOnce(input.data(), input.size());
                ++replayed;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    if (!corpus.empty())
        std::printf("wrote %zu input(s) to %s\n", written, corpus.c_str());
    else
        std::printf("replayed %zu input(s)\n", replayed);
    return 0;
}
