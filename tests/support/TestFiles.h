// Temporary folders and whole-file reads and writes for the tests, the benchmarks and the
// fuzzer's replay, in plain C++.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::test {

/// A fresh folder under the system's temporary folder, removed with everything in it when
/// the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The path of name inside the folder.
    std::string file(std::string_view name) const;

private:
    std::filesystem::path m_path;
};

/// The bytes of the file at path; throws std::runtime_error when it cannot be read.
std::string readBytes(const std::filesystem::path& path);
/// The same as bytes, as the engine's readers take them.
std::vector<std::uint8_t> readByteVector(const std::filesystem::path& path);
/// Writes bytes as the whole file at path, creating its folder; throws std::runtime_error.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

/// The names of everything in folder, hidden ones included, in byte order: what a test
/// compares to show that no temporary file was left.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

/// Where the sample tables are: the public fixtures, the tables made by independent
/// writers, and the program's own examples.
std::filesystem::path fixturesDir();
std::filesystem::path testTablesDir();
std::filesystem::path examplesDir();

} // namespace tabledoc::test
