#include "PasswordFile.h"

#include "Descriptor.h"
#include "FileStatus.h"
#include "Reporting.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::cli {

namespace {

// A buffer for the file's bytes that is overwritten when it goes, whatever happens.
class SecretBuffer
{
public:
    SecretBuffer() : m_bytes(new char[MaxPasswordFileBytes + 1]) {}
    ~SecretBuffer() { wipeBytes(m_bytes.get(), MaxPasswordFileBytes + 1); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    char* data() { return m_bytes.get(); }
    static constexpr std::size_t capacity() { return MaxPasswordFileBytes + 1; }

private:
    std::unique_ptr<char[]> m_bytes;
};

std::runtime_error tooLong()
{
    return std::runtime_error("is longer than " + std::to_string(MaxPasswordFileBytes / 1024) +
                              " KiB, too long for a list of passwords");
}

} // namespace

void wipeBytes(void* data, std::size_t count)
{
    // Through a volatile pointer, so that the stores are not dropped as dead.
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = 0;
}

PasswordList PasswordList::fromBytes(const char* bytes, std::size_t size)
{
    PasswordList list;
    // Counted first: a vector that grows would leave copies of short passwords behind.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < size; ++i)
        lines += bytes[i] == '\n' ? 1 : 0;
    list.m_passwords.reserve(lines);
    std::size_t start = 0;
    while (start < size) {
        const void* found = std::memchr(bytes + start, '\n', size - start);
        std::size_t end =
            found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) : size;
        const std::size_t next = end + 1;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        if (end > start)
            list.m_passwords.emplace_back(bytes + start, end - start);
        start = next;
    }
    return list;
}

PasswordList PasswordList::read(std::istream& in)
{
    SecretBuffer buffer;
    std::size_t size = 0;
    std::streambuf* source = in.rdbuf();
    while (source != nullptr && size < SecretBuffer::capacity()) {
        const auto wanted = static_cast<std::streamsize>(SecretBuffer::capacity() - size);
        const std::streamsize got = source->sgetn(buffer.data() + size, wanted);
        if (got > 0)
            size += static_cast<std::size_t>(got);
        // Fewer than asked for is the end: on a terminal, one Ctrl-D at the start of a line,
        // which must not be asked for twice.
        if (got < wanted)
            break;
    }
    if (size > MaxPasswordFileBytes)
        throw tooLong();
    return fromBytes(buffer.data(), size);
}

PasswordList PasswordList::readFile(const std::string& path)
{
    const system::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        throw std::runtime_error("cannot be opened: " + system::errnoText(errno));
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        throw std::runtime_error("cannot be read: " + system::errnoText(errno));
    if (S_ISDIR(st.st_mode))
        throw std::runtime_error("is a folder, not a password file");
    SecretBuffer buffer;
    const std::optional<std::size_t> size =
        system::readFully(fd.get(), buffer.data(), SecretBuffer::capacity());
    if (!size)
        throw std::runtime_error("cannot be read: " + system::errnoText(errno));
    if (*size > MaxPasswordFileBytes)
        throw tooLong();
    return fromBytes(buffer.data(), *size);
}

data::PasswordKeeper::Ask PasswordList::asker() const
{
    return [this](const std::string&, int attempt) -> std::optional<std::string> {
        if (attempt < 1 || static_cast<std::size_t>(attempt) > m_passwords.size())
            return std::nullopt;
        return m_passwords[static_cast<std::size_t>(attempt) - 1];
    };
}

void PasswordList::wipe()
{
    for (std::string& password : m_passwords)
        wipeBytes(password.data(), password.size());
    m_passwords.clear();
}

} // namespace tabledoc::cli
