/*
 * Reads a small text file into lines and writes one back as a single line. readWorkArea() checks
 * the kind of file by name and again once open, reads up to a fixed limit, drops a character the
 * limit split, and has splitLines() cut the text before any conversion to UTF-8. An absent file
 * gives an empty optional; other failures are thrown as FileError.
 */
#include "WorkArea.h"

#include "Descriptor.h"
#include "Paths.h"
#include "Reasons.h"
#include "SafeSave.h"
#include "Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::files {

namespace {

using namespace detail;

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

FileError cannotRead(const std::string& path, const std::string& reason)
{
    return FileError("Cannot read file " + shownPath(path) + ": " + reason);
}

// A cut at the read limit may split the last UTF-8 character: drop its first bytes so
// that the rest still counts as UTF-8.
std::string_view withoutCutCharacter(std::string_view text)
{
    const auto byteAt = [&text](std::size_t fromEnd) {
        return static_cast<unsigned char>(text[text.size() - 1 - fromEnd]);
    };
    std::size_t trailing = 0;
    while (trailing < 3 && trailing < text.size() && (byteAt(trailing) & 0xC0U) == 0x80U)
        ++trailing;
    // Empty text, or nothing but continuation bytes: there is no lead byte, and byteAt() would
    // read before the start.
    if (trailing == text.size())
        return text;
    const unsigned char lead = byteAt(trailing);
    // The lead byte tells the full length. Text ending in E2 82 has trailing 1 and length 3; 1 + 1
    // < 3, so both bytes go. Ending in E2 82 AC, 2 + 1 is 3 and it stays whole.
    const std::size_t length = lead >= 0xF0U ? 4 : lead >= 0xE0U ? 3 : lead >= 0xC0U ? 2 : 1;
    if (length > 1 && trailing + 1 < length)
        return text.substr(0, text.size() - 1 - trailing);
    return text;
}

} // namespace

std::vector<std::string> splitLines(std::string_view text)
{
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is stepped over as one line end: "a\r\n\r\nb" gives "a", "" and "b".
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2U : 1U;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::optional<std::vector<std::string>> readWorkArea(const std::string& path)
{
    if (path.empty() || system::hasNul(path))
        throw cannotRead(path, "no valid file name was given");
    // Looked at before it is opened: opening a device can act on it.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw cannotRead(path, errnoReason(errno));
    }
    if (!S_ISREG(st.st_mode))
        throw cannotRead(path, kindReason(st.st_mode));

    // Without blocking, in case a FIFO took the name since.
    system::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        throw cannotRead(path, errnoReason(errno));
    }
    // The name may have passed to another file since stat(); this looks at the one actually
    // opened, and its size is used below.
    if (::fstat(fd.get(), &st) != 0)
        throw cannotRead(path, errnoReason(errno));
    if (!S_ISREG(st.st_mode))
        throw cannotRead(path, kindReason(st.st_mode));

    std::string bytes(MaxWorkAreaBytes, '\0');
    const std::optional<std::size_t> got = system::readFully(fd.get(), bytes.data(), bytes.size());
    if (!got)
        throw cannotRead(path, errnoReason(errno));
    bytes.resize(*got);
    if (bytes.find('\0') != std::string::npos)
        throw cannotRead(path, "it holds NUL bytes, so it is not text");

    std::string_view text = bytes;
    // A full buffer alone does not mean a cut: a file of exactly 65536 bytes was read whole and
    // keeps its end.
    if (*got == MaxWorkAreaBytes && st.st_size > static_cast<off_t>(MaxWorkAreaBytes))
        text = withoutCutCharacter(text);
    std::vector<std::string> lines = splitLines(text);
    // Judged over the whole text, so that all lines are read in the same encoding. Splitting first
    // does no harm, since CR and LF are the same single bytes in both.
    if (!system::isValidUtf8(text)) {
        for (std::string& line : lines)
            line = system::windows1252ToUtf8(line);
    }
    return lines;
}

void writeWorkArea(const std::string& path, std::string_view line)
{
    if (line.find_first_of("\r\n") != std::string_view::npos)
        throw cannotCreate(path, "the folder name holds a line end");
    std::string text(line);
    text += "\r\n";
    writeReplacing(path, text);
}

} // namespace tabledoc::files
