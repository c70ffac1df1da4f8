/*
 * Gives tests a private scratch folder and whole-file reads and writes. A TempDir owns its folder
 * from construction to destruction, so paths taken from it are good only while the object lives.
 * The read and write functions throw on failure, while the destructor swallows errors, since an
 * exception leaving it would end the program.
 */
#include "TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace tabledoc::test {

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tabledoc-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern must be a writable string and afterwards
    // holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Tests take permissions away to provoke failures; give them back so all can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // is_directory follows links, so without the second test a link could change permissions
        // outside the folder. Access is restored before the iterator steps into the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::file(std::string_view name) const
{
    return (m_path / std::string(name)).string();
}

std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> readByteVector(const std::filesystem::path& path)
{
    const std::string bytes = readBytes(path);
    // Each char becomes its unsigned value: the byte E7 arrives as 231, even where char is signed.
    return {bytes.begin(), bytes.end()};
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    // A bare file name has no parent, so there is nothing to create.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so comparisons need the sort.
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path fixturesDir()
{
    return TABLEDOC_FIXTURES;
}

std::filesystem::path testTablesDir()
{
    return TABLEDOC_TEST_TABLES;
}

std::filesystem::path examplesDir()
{
    return TABLEDOC_EXAMPLES;
}

} // namespace tabledoc::test
