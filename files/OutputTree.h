// A folder tree that an output writes whole files into, by their paths inside it: no
// symbolic link inside it is ever followed, so that nothing lands outside it, and no file
// that the output did not write is replaced unless that is asked for.
#pragma once

#include "FileError.h"
#include "FileStatus.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabledoc::files {

class OutputTree
{
public:
    /// Whether the first bytes of a file (up to 4 KiB) show it to be one this output wrote,
    /// which it may replace.
    using Recognizer = std::function<bool(std::string_view firstBytes)>;

    /// The folder at path, made when it is missing (its parent must exist). force: replace
    /// any regular file, not only recognised ones. Throws FileError "Cannot create file
    /// <path>: <reason>".
    OutputTree(const std::string& path, Recognizer ours, bool force);
    ~OutputTree();
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    const std::string& path() const { return m_path; }

    /// Files that are never replaced, force or not, such as those the output is made from;
    /// named, they are refused with why.
    void keep(std::vector<system::FileIdentity> files, std::string why)
    {
        m_kept = std::move(files);
        m_keptWhy = std::move(why);
    }

    /// A file being written: put in place whole by commit(), never seen half written; one
    /// that goes without a commit leaves nothing behind.
    class File
    {
    public:
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        /// Throws FileError.
        void write(std::string_view bytes);
        /// Syncs the file, renames it over its target and syncs the folder. Throws FileError.
        void commit();

    private:
        friend class OutputTree;
        File() = default;
        struct State;
        std::unique_ptr<State> m_state;
    };

    /// A file at relativePath ("data/CUSTOMER.DBF.html"), its folders made as needed. Refused:
    /// a name that is a symbolic link or not a regular file, a folder that is a link, and a
    /// regular file that is neither empty nor recognised (unless force). Throws FileError.
    std::unique_ptr<File> create(const std::string& relativePath);

    /// Whether create would take relativePath now; throws the FileError it would throw,
    /// making its folders but no file.
    void check(const std::string& relativePath);

private:
    int folderFd(const std::string& folder);
    /// Looks at what has the name: throws for what may not be replaced; true when there is a
    /// regular file, whose mode is then set.
    bool replaceable(int dir, const std::string& name, const std::string& shown, mode_t& mode);

    std::string m_path;
    Recognizer m_ours;
    std::vector<system::FileIdentity> m_kept;
    std::string m_keptWhy;
    bool m_force;
    int m_root = -1;
    // The last folder written into, kept open: pages come folder by folder.
    std::string m_lastFolder;
    int m_lastFd = -1;
};

} // namespace tabledoc::files
