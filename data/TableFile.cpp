#include "TableFile.h"

#include "Companions.h"
#include "Readers.h"
#include "SystemFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::data {

namespace {

std::string fileKindText(mode_t mode)
{
    if (const char* kind = fileKindName(mode))
        return std::string("is ") + kind + ", not a table file";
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

// The first read takes the whole header of nearly every table: 255 fields of dBase III or
// Visual FoxPro, 255 Paradox fields with long names, a dBase 7 table of 255 fields.
constexpr std::size_t FirstReadBytes = 16384;

struct OpenedFile
{
    std::uint64_t size = 0;
    FileIdentity identity;
};

// Opening without blocking and looking before reading refuses a FIFO or a device as safely
// as a stat first would: the FIFO's open does not wait, and the device is never read.
OpenedFile openTable(const UniqueFd& fd, const std::string& path)
{
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            fail(Status::FileNotFound, path, "no such file");
        fail(Status::ReadFailed, path, std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        fail(Status::ReadFailed, path, std::string("cannot be examined: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        fail(Status::NotARegularFile, path, fileKindText(st.st_mode));
    if (st.st_size == 0)
        fail(Status::FileTooShort, path, "is empty");
    return {
        static_cast<std::uint64_t>(st.st_size),
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
}

std::size_t wantedHeaderBytes(ByteView prefix, FormatHint hint)
{
    switch (hint) {
    case FormatHint::Dbase:
        return dbaseHeaderLength(prefix);
    case FormatHint::Paradox:
        return paradoxHeaderLength(prefix);
    case FormatHint::None:
        break;
    }
    return std::max(dbaseHeaderLength(prefix), paradoxHeaderLength(prefix));
}

Evidence evidenceFor(FormatHint hint)
{
    return hint == FormatHint::None ? Evidence::Strict : Evidence::Tolerant;
}

FormatHint hintForExtension(std::string_view upper)
{
    if (upper == "DBF")
        return FormatHint::Dbase;
    if (upper == "DB")
        return FormatHint::Paradox;
    return FormatHint::None;
}

} // namespace

FormatHint formatHintFor(const std::string& path)
{
    return hintForExtension(upperExtension(path));
}

namespace {

using Buffer = std::shared_ptr<const std::uint8_t[]>;

TableDescription describeBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                               const std::string& path, FormatHint hint, Descriptors descriptors,
                               const Buffer* buffer = nullptr)
{
    const ByteView view(header);
    switch (hint) {
    case FormatHint::Dbase:
        return readDbaseHeader(view, fileSize, path, Evidence::Tolerant, descriptors, buffer);
    case FormatHint::Paradox:
        return readParadoxHeader(view, fileSize, path, Evidence::Tolerant, descriptors, buffer);
    case FormatHint::None:
        break;
    }
    // Under another name only a header that shows every mark of a real table is one.
    std::optional<TableDescription> dbase;
    std::optional<TableDescription> paradox;
    try {
        dbase = readDbaseHeader(view, fileSize, path, evidenceFor(hint), descriptors, buffer);
    } catch (const EngineError&) {
    }
    try {
        paradox = readParadoxHeader(view, fileSize, path, evidenceFor(hint), descriptors, buffer);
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

TableDescription describeFile(const std::string& path, Descriptors descriptors)
{
    const std::string extension = upperExtension(path);
    const FormatHint hint = hintForExtension(extension);
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const OpenedFile file = openTable(fd, path);
    if (const auto companion = companionKind(extension))
        fail(companionStatus(*companion), path, companionRefusal(*companion, extension));

    // Read where the description keeps them, so that its names need no copy of the header.
    const std::size_t limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size, MaxHeaderBytes));
    std::shared_ptr<std::uint8_t[]> buffer = headerBuffer(std::min(limit, FirstReadBytes));
    std::size_t had = readAt(fd.get(), buffer.get(), std::min(limit, FirstReadBytes), 0, path);
    const std::size_t wanted =
        std::min(wantedHeaderBytes(ByteView(std::span(buffer.get(), had)), hint), limit);
    if (wanted > had && had == FirstReadBytes) {
        auto longer = headerBuffer(wanted);
        std::memcpy(longer.get(), buffer.get(), had);
        had += readAt(fd.get(), longer.get() + had, wanted - had, static_cast<off_t>(had), path);
        buffer = std::move(longer);
    }
    // Bytes a name's copy may take past the header are no file's and no other table's.
    std::memset(buffer.get() + had, 0, NameSlack);
    const Buffer kept = std::move(buffer);
    TableDescription description = describeBytes(std::span<const std::uint8_t>(kept.get(), had),
                                                 file.size, path, hint, descriptors, &kept);
    description.file = file.identity;
    description.path = path;
    return description;
}

} // namespace

TableDescription describeTableBytes(std::span<const std::uint8_t> header, std::uint64_t fileSize,
                                    const std::string& path, FormatHint hint)
{
    return describeBytes(header, fileSize, path, hint, Descriptors::Filled);
}

TableDescription describeTableFile(const std::string& path)
{
    return describeFile(path, Descriptors::Filled);
}

TableFacts describeTableFacts(const std::string& path)
{
    return tableFactsOf(describeFile(path, Descriptors::Stored));
}

std::unique_ptr<Cursor> openTableFile(const std::string& path, PasswordKeeper* passwords)
{
    auto cursor =
        std::make_unique<DescribedCursor>([&] { return describeFile(path, Descriptors::Stored); });
    const TableDescription& description = cursor->description();
    if (description.passwordChecksum != 0) {
        // The table's own code page first; passwords typed on Windows were ANSI.
        const unsigned codePages[] = {description.props.iCodePage, 1252U};
        if (passwords == nullptr ||
            !passwords->unlock(path, description.file, description.passwordChecksum, codePages))
            fail(Status::PasswordCancelled, path,
                 "the table is protected and no valid password was given");
    }
    return cursor;
}

} // namespace tabledoc::data
