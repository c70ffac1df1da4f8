/*
 * Converts file names between the text Qt hands over and the bytes the system stores. A path is
 * first tried in Qt's own encoding; only if that names nothing is it walked part by part, matching
 * each missing part against how its folder's entries read. Nothing is kept between calls.
 */
#include "FileNames.h"

#include "Paths.h"
#include "Utf8.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <dirent.h>
#include <sys/stat.h>

namespace tabledoc::ui {

namespace {

// lstat does not follow links, so a link that leads nowhere still counts as a name that is there.
bool exists(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

// Directory streams that close themselves.
struct Folder
{
    explicit Folder(const std::string& path) : dir(::opendir(path.c_str())) {}
    ~Folder()
    {
        if (dir)
            ::closedir(dir);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    DIR* dir;
};

// The one entry of folder whose name reads as name; empty when none or several do.
std::string entryReadAs(const std::string& folder, const QString& name)
{
    Folder listing(folder.empty() ? std::string(".") : folder);
    if (!listing.dir)
        return {};
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(listing.dir)) {
        const std::string bytes = entry->d_name;
        // Where names encode as UTF-8, É becomes C3 89, so lstat misses an entry holding the
        // single byte C9; displayText reads that byte as É and finds it. An entry fitting both
        // readings counts once.
        if (QFile::decodeName(QByteArray::fromStdString(bytes)) == name ||
            QString::fromStdString(system::displayText(bytes)) == name) {
            found = bytes;
            ++matches;
        }
    }
    return matches == 1 ? found : std::string();
}

} // namespace

std::string fileNameBytes(const QString& path)
{
    const std::string encoded = QFile::encodeName(path).toStdString();
    if (path.isEmpty() || exists(encoded))
        return encoded;
    std::string resolved = path.startsWith(QLatin1Char('/')) ? "/" : "";
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Either empty or ending in a slash, so folder + name needs no separator: for "a/b" it is
        // "", then "a/".
        const std::string folder = resolved;
        std::string name = QFile::encodeName(part).toStdString();
        if (part != QLatin1String(".") && part != QLatin1String("..") && !exists(folder + name)) {
            const std::string entry = entryReadAs(folder, part);
            // One unmatched part abandons the whole walk, dropping the parts already resolved.
            if (entry.empty())
                return encoded;
            name = entry;
        }
        resolved = folder + name;
        if (i + 1 < parts.size())
            resolved += '/';
    }
    return resolved;
}

std::string localFileBytes(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    // The encoded path keeps what is not UTF-8 as percent escapes; decoded here to the bytes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

QString displayName(const std::string& bytes)
{
    return QString::fromStdString(system::displayText(bytes));
}

QString displayFileName(const std::string& bytes)
{
    return displayName(system::splitPath(bytes).name);
}

bool isPageName(const std::string& path)
{
    // The extension comes back in capitals, so .Html and .htm both match here.
    const std::string ext = system::upperExtension(path);
    return ext == "HTML" || ext == "HTM";
}

} // namespace tabledoc::ui
