#include "FileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabledoc::ui {

namespace {

FileError cannotCreate(const QString& path)
{
    return FileError(("Cannot create file " + QDir::toNativeSeparators(path)).toStdString());
}

// The permission bits themselves: WriteUser tells what this process may do, and the
// superuser may write anything.
constexpr QFileDevice::Permissions AnyWrite =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// A temporary file beside the target, removed again unless it was published.
class TemporaryFile
{
public:
    explicit TemporaryFile(const QFileInfo& target)
    {
        const QString stem = target.absolutePath() + "/." + target.fileName() + ".";
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QString name =
                stem + QString::number(QRandomGenerator::system()->generate64(), 36);
            QByteArray encoded = QFile::encodeName(name);
            m_fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = std::move(encoded);
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~TemporaryFile()
    {
        closeFile();
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    const QByteArray& name() const { return m_name; }

    bool writeAll(const QByteArray& data)
    {
        const char* next = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, next, static_cast<std::size_t>(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            next += written;
            left -= written;
        }
        return ::fsync(m_fd) == 0 && closeFile();
    }

    /// The temporary file now has the target's name; it is no longer ours to remove.
    void published() { m_name.clear(); }

private:
    bool closeFile()
    {
        if (m_fd < 0)
            return true;
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    int m_fd = -1;
    QByteArray m_name;
};

} // namespace

QStringList splitLines(const QByteArray& text)
{
    QStringList lines;
    qsizetype start = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype size = text.size();
    qsizetype i = start;
    while (i < size) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(QString::fromUtf8(text.constData() + start, i - start));
            i += (c == '\r' && i + 1 < size && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < size)
        lines.append(QString::fromUtf8(text.constData() + start, size - start));
    return lines;
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(
            ("Cannot open file " + QDir::toNativeSeparators(path) + ": " + file.errorString())
                .toStdString());
    // Only the first line counts; a huge file must not be read whole for it.
    const QByteArray text = file.read(MaxLineFileBytes);
    if (file.error() != QFileDevice::NoError)
        throw FileError(
            ("Cannot read file " + QDir::toNativeSeparators(path) + ": " + file.errorString())
                .toStdString());
    return splitLines(text);
}

void writeReplacing(const QString& path, const QByteArray& data)
{
    const QFileInfo existing(path);
    if (existing.exists() && !existing.isDir() && (existing.permissions() & AnyWrite) == 0)
        throw cannotCreate(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotCreate(path);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        throw cannotCreate(path);
    }
    if (!file.commit())
        throw cannotCreate(path);
}

NewFile writeNew(const QString& path, const QByteArray& data)
{
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    struct stat status;
    // lstat: a dangling symbolic link is a name in use too.
    if (::lstat(targetName.constData(), &status) == 0)
        return NewFile::Exists;

    TemporaryFile temporary(target);
    if (!temporary.isOpen() || !temporary.writeAll(data))
        throw cannotCreate(path);

    // Publishing must fail, not overwrite, when the name was taken meanwhile.
    if (::renameat2(AT_FDCWD, temporary.name().constData(), AT_FDCWD, targetName.constData(),
                    RENAME_NOREPLACE) == 0) {
        temporary.published();
        return NewFile::Written;
    }
    if (errno == EEXIST)
        return NewFile::Exists;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw cannotCreate(path);

    // A file system without the no-replace rename: a hard link is just as exclusive.
    if (::link(temporary.name().constData(), targetName.constData()) == 0)
        return NewFile::Written;
    if (errno == EEXIST)
        return NewFile::Exists;
    throw cannotCreate(path);
}

} // namespace tabledoc::ui
