/*
 * Locates training movies in the mapped server folder, builds the archive's download address,
 * judges whether a transfer has stalled, and unpacks a downloaded zip with libzip.
 * unpackMovieArchive works in two passes: it first reads every entry's name and size, refusing the
 * whole archive on a bad name, a link or too large a total. It then creates folders and writes
 * files through QSaveFile, with .swf entries last. Progress callbacks are each optional and called
 * only when set.
 */
#include "engine/training_movies.h"

#include "platform/ini/path_mapping.h"
#include "platform/text/web_address.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qm::movies {

QString moviesFolder(const QString& serverHome)
{
    // The stored path uses backslashes; trailing slashes of the local form are removed, though a
    // lone "/" is kept.
    QString local = localPath(serverHome + QStringLiteral("TrainingMovies\\"));
    while (local.size() > 1 && local.endsWith(QLatin1Char('/')))
        local.chop(1);
    return local;
}

bool validMovieName(const QString& name)
{
    // Anchored at both ends, so an empty name fails and no slash, dot or space can reach a file
    // path or the address.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]+$"));
    return re.match(name).hasMatch();
}

QString movieFile(const QString& folder, const QString& name, const QString& extension)
{
    return folder + QLatin1Char('/') + name + extension;
}

bool movieInstalled(const QString& folder, const QString& name)
{
    // An empty folder means the movie counts as not installed, without touching the disk.
    return !folder.isEmpty() && QFileInfo(movieFile(folder, name, QStringLiteral(".swf"))).isFile();
}

std::optional<QUrl> movieArchiveUrl(const QString& baseAddress, const QString& name)
{
    if (!validMovieName(name))
        return std::nullopt;
    QString base = baseAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // StrictMode makes a malformed address invalid instead of repairing it; the address is refused
    // unless isWebAddress accepts it.
    const QUrl url(base + QStringLiteral("/quillmar/trainingmovies/") + name + QStringLiteral(".zip"),
                   QUrl::StrictMode);
    if (!text::isWebAddress(url))
        return std::nullopt;
    return url;
}

bool transferStalled(const QDateTime& lastPacket, const QDateTime& now)
{
    // msecsTo spans whole date-times, so a gap of 1 min 5 s counts as 65 s, not 5. The comparison
    // is strict, so exactly 10 s is not a stall. An invalid lastPacket always counts as stalled.
    return !lastPacket.isValid() || lastPacket.msecsTo(now) > kStallSeconds * 1000;
}

namespace {

struct ZipCloser {
    // zip_discard closes the archive without writing any change, which fits the read-only open.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct Entry {
    zip_uint64_t index;
    QString name;     // as stored
    QString relative; // cleaned, inside the folder
    qint64 size;
    bool directory;
};

// The entry's place inside the folder, or nothing when it would leave it.
std::optional<QString> insideFolder(const QString& stored)
{
    // Example: "movie\..\x" becomes "movie/../x" and is refused at the ".." step; "./a//b" becomes
    // "a/b".
    QString n = stored;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Names starting with a slash or a drive letter such as "C:" are refused before they are
    // split.
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) ||
        (n.size() >= 2 && n[1] == QLatin1Char(':')))
        return std::nullopt;
    QStringList parts;
    for (const QString& p : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".."))
            return std::nullopt;
        if (p != QLatin1String("."))
            parts << p;
    }
    // A name made only of slashes and "." steps has no place inside the folder.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

bool isLink(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0)
        return false;
    // Unix mode bits sit in the high 16 bits of the external attributes, and only entries marked
    // as made on Unix are read this way; attributes that cannot be read count as no link.
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

} // namespace

QString unpackMovieArchive(const QString& zipPath, const QString& folder, const UnpackProgress& progress)
{
    // An empty body holds no files.
    if (QFileInfo(zipPath).exists() && QFileInfo(zipPath).size() == 0)
        return kNoFiles;
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &err));
    if (!za)
        return kNotAZip;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count <= 0)
        return kNoFiles;

    // Every entry is checked before anything is written.
    std::vector<Entry> entries;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            return kNotAZip;
        const QString stored = QString::fromUtf8(st.name);
        const auto relative = insideFolder(stored);
        if (!relative || isLink(za.get(), index))
            return kOutsideFolder + stored;
        // Each size is capped at one byte over the limit before it is added, so a single huge
        // stated size cannot overflow total and still goes over the limit.
        const qint64 size = static_cast<qint64>(std::min<zip_uint64_t>(st.size, kMaxUnpackedBytes + 1));
        total += size;
        if (total > kMaxUnpackedBytes)
            return kUnpacksTooLarge;
        // A stored name ending in "/" is taken as a folder entry.
        entries.push_back({index, stored, *relative, size, stored.endsWith(QLatin1Char('/'))});
    }
    // The movie itself last: its presence means the movie is installed.
    std::stable_partition(entries.begin(), entries.end(), [](const Entry& e) {
        // stable_partition keeps archive order within the non-.swf and .swf groups.
        return !e.relative.endsWith(QStringLiteral(".swf"), Qt::CaseInsensitive);
    });

    if (progress.started)
        progress.started(total);
    const QDir dir(folder);
    for (const Entry& e : entries) {
        const QString target = dir.filePath(e.relative);
        if (e.directory) {
            if (!dir.mkpath(e.relative))
                return kNotWritten + e.name;
            continue;
        }
        const QString parent = QFileInfo(e.relative).path();
        // For a top-level entry such as "a.swf", path() is ".", and no folder is needed.
        if (parent != QLatin1String(".") && !dir.mkpath(parent))
            return kNotWritten + e.name;
        // The size is the stated one from the first pass; empty files report no start.
        if (progress.fileStarted && e.size > 0)
            progress.fileStarted(e.name, e.size);
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(za.get(), e.index, 0));
        if (!in)
            return kNotAZip;
        QSaveFile out(target);
        // With no direct-write fallback, the target changes only at commit. An early return
        // destroys the uncommitted QSaveFile, which leaves any earlier file in place.
        out.setDirectWriteFallback(false);
        if (!out.open(QIODevice::WriteOnly))
            return kNotWritten + e.name;
        char buffer[64 * 1024];
        qint64 written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(in.get(), buffer, sizeof buffer);
            if (got < 0)
                return kNotAZip;
            if (got == 0)
                break;
            written += got;
            // The byte count is checked before the write, so an entry that yields more than its
            // stated size is refused as not a zip and the excess is never written.
            if (written > e.size || out.write(buffer, got) != got)
                return written > e.size ? kNotAZip : kNotWritten + e.name;
            if (progress.bytesWritten)
                progress.bytesWritten(got);
        }
        if (!out.commit())
            return kNotWritten + e.name;
    }
    return {};
}

} // namespace qm::movies
