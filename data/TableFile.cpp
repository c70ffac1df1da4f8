#include "TableFile.h"

#include "CodePage.h"
#include "Readers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tabledoc::data {

namespace {

std::string upperExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext;
}

// Secondary indexes are numbered in hexadecimal: .X0A, .Y1F.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Companion files of a table, known by their names: what the user is told they are.
std::optional<std::pair<Status, std::string>> companionKind(const std::string& ext)
{
    if (ext == "DBT")
        return std::pair{Status::MemoFile, "is a dBase memo file (.DBT), not a table"};
    if (ext == "FPT")
        return std::pair{Status::MemoFile, "is a FoxPro memo file (.FPT), not a table"};
    if (ext == "SMT")
        return std::pair{Status::MemoFile, "is a HiPer-SIx memo file (.SMT), not a table"};
    if (ext == "MB")
        return std::pair{Status::NotATable, "is a Paradox BLOB file (.MB), not a table"};
    if (ext == "PX")
        return std::pair{Status::NotATable, "is a Paradox primary index (.PX), not a table"};
    if (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y') && isHexDigit(ext[1]) &&
        isHexDigit(ext[2]))
        return std::pair{Status::NotATable,
                         "is a Paradox secondary index (." + ext + "), not a table"};
    if (ext.size() == 3 && (ext[0] == 'X' || ext[0] == 'Y') && ext[1] == 'G')
        return std::pair{Status::NotATable,
                         "is a Paradox composite secondary index (." + ext + "), not a table"};
    return std::nullopt;
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

std::string fileKindText(mode_t mode)
{
    if (S_ISDIR(mode))
        return "is a folder, not a table file";
    if (S_ISFIFO(mode))
        return "is a pipe (FIFO), not a table file";
    if (S_ISSOCK(mode))
        return "is a socket, not a table file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device, not a table file";
    return "is not a regular file";
}

// Reads up to count bytes at offset; fewer only at the end of the file.
std::size_t readAt(int fd, std::uint8_t* into, std::size_t count, off_t offset,
                   const std::string& path)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, into + done, count - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(Status::ReadFailed, path, std::string("cannot be read: ") + std::strerror(errno));
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

constexpr std::size_t PrefixBytes = 128;

struct HeaderRead
{
    // Left uninitialised: every byte used is one read from the file.
    std::unique_ptr<std::uint8_t[]> storage;
    std::size_t size = 0;
    std::uint64_t fileSize = 0;
    FileIdentity file;

    std::span<const std::uint8_t> bytes() const { return {storage.get(), size}; }
};

HeaderRead readHeader(const std::string& path, FormatHint hint)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            fail(Status::FileNotFound, path, "no such file");
        fail(Status::ReadFailed, path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    // Never open what is not a regular file: a FIFO or a device could block or react.
    if (!S_ISREG(st.st_mode))
        fail(Status::NotARegularFile, path, fileKindText(st.st_mode));

    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        fail(Status::ReadFailed, path, std::string("cannot be opened: ") + std::strerror(errno));
    if (::fstat(fd.get(), &st) != 0)
        fail(Status::ReadFailed, path, std::string("cannot be examined: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        fail(Status::NotARegularFile, path, fileKindText(st.st_mode));
    if (st.st_size == 0)
        fail(Status::FileTooShort, path, "is empty");

    HeaderRead result;
    result.fileSize = static_cast<std::uint64_t>(st.st_size);
    result.file =
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    const std::size_t limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(result.fileSize, MaxHeaderBytes));

    std::array<std::uint8_t, PrefixBytes> prefixBytes{};
    const std::size_t had =
        readAt(fd.get(), prefixBytes.data(), std::min(limit, PrefixBytes), 0, path);
    const ByteView prefix(std::span<const std::uint8_t>(prefixBytes.data(), had));
    std::size_t wanted = 0;
    switch (hint) {
    case FormatHint::Dbase:
        wanted = dbaseHeaderLength(prefix);
        break;
    case FormatHint::Paradox:
        wanted = paradoxHeaderLength(prefix);
        break;
    case FormatHint::None:
        wanted = std::max(dbaseHeaderLength(prefix), paradoxHeaderLength(prefix));
        break;
    }
    wanted = std::max(std::min(wanted, limit), had);

    result.storage.reset(new std::uint8_t[wanted]);
    std::memcpy(result.storage.get(), prefixBytes.data(), had);
    result.size = had;
    if (wanted > had)
        result.size += readAt(fd.get(), result.storage.get() + had, wanted - had,
                              static_cast<off_t>(had), path);
    return result;
}

} // namespace

FormatHint formatHintFor(const std::string& path)
{
    const std::string ext = upperExtension(path);
    if (ext == "DBF")
        return FormatHint::Dbase;
    if (ext == "DB")
        return FormatHint::Paradox;
    return FormatHint::None;
}

TableDescription describeTableBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                                    const std::string& path, FormatHint hint)
{
    const ByteView view(header);
    switch (hint) {
    case FormatHint::Dbase:
        return readDbaseHeader(view, fileSize, path);
    case FormatHint::Paradox:
        return readParadoxHeader(view, fileSize, path);
    case FormatHint::None:
        break;
    }
    std::optional<TableDescription> dbase;
    std::optional<TableDescription> paradox;
    try {
        dbase = readDbaseHeader(view, fileSize, path);
    } catch (const EngineError&) {
    }
    try {
        paradox = readParadoxHeader(view, fileSize, path);
    } catch (const EngineError&) {
    }
    if (dbase && !paradox)
        return std::move(*dbase);
    if (paradox && !dbase)
        return std::move(*paradox);
    if (dbase && paradox)
        fail(Status::UnknownFormat, path,
             "reads as both a dBase and a Paradox table; rename it to .DBF or .DB to say which");
    fail(Status::UnknownFormat, path, "is neither a dBase nor a Paradox table");
}

TableDescription describeTableFile(const std::string& path)
{
    const FormatHint hint = formatHintFor(path);
    const HeaderRead header = readHeader(path, hint);
    if (auto companion = companionKind(upperExtension(path)))
        fail(companion->first, path, companion->second);
    TableDescription description = describeTableBytes(header.bytes(), header.fileSize, path, hint);
    description.file = header.file;
    return description;
}

std::unique_ptr<Cursor> openTableFile(const std::string& path, PasswordKeeper* passwords)
{
    TableDescription description = describeTableFile(path);
    if (description.passwordChecksum != 0) {
        // The table's own code page first; passwords typed on Windows were ANSI.
        const unsigned codePages[] = {description.props.iCodePage, 1252U};
        if (passwords == nullptr ||
            !passwords->unlock(path, description.file, description.passwordChecksum, codePages))
            fail(Status::PasswordCancelled, path,
                 "the table is protected and no valid password was given");
    }
    return std::make_unique<DescribedCursor>(std::move(description));
}

} // namespace tabledoc::data
