// The training movies' rules: the archive's address, the watchdog, and the
// unpacking that writes whole files inside the movies folder only.
#include "engine/training_movies.h"
#include "support/zip_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::movies;

namespace {

// Builds an archive from the entries with the fixture's makeZip and writes it over any earlier
// file at the path, so each case starts from its own archive.
void writeZip(const QString& path, const std::vector<test::ZipEntry>& entries)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(test::makeZip(entries));
}

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so an absent file
// fails a comparison visibly instead of passing as empty content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(TrainingMovies, ArchiveAddressCarriesItsSchemeAndOnlyHttpOrHttps)
{
    // An accepted pair joins the base to a fixed trainingmovies path and the name plus ".zip",
    // without doubling a trailing slash on the base. Any scheme other than http or https gives no
    // address, and so does a base with no scheme. A name holding a parent step or a blank gives
    // none either.
    const struct {
        const char* base;
        const char* name;
        const char* url; // "" = refused
    } cases[] = {
        {"https://www.zentaro.com", "CreateNewFile", "https://www.zentaro.com/quillmar/trainingmovies/CreateNewFile.zip"},
        {"http://127.0.0.1:8080/", "Fees2", "http://127.0.0.1:8080/quillmar/trainingmovies/Fees2.zip"},
        {"ftp://www.zentaro.com", "CreateNewFile", ""},
        {"file:///tmp", "CreateNewFile", ""},
        {"www.zentaro.com", "CreateNewFile", ""},
        {"https://www.zentaro.com", "../x", ""},
        {"https://www.zentaro.com", "a b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.name);
        const auto url = movieArchiveUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.name));
        // A refused pair yields an empty optional, which is compared as an empty string to match
        // the rows whose expected address is "".
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromUtf8(c.url));
    }
}

TEST(TrainingMovies, TheWatchdogCountsTheWholeTimeSinceTheLastPacket)
{
    const QDateTime last(QDate(2024, 3, 1), QTime(10, 0, 0));
    // Exactly ten seconds since the last packet still counts as live, and 10 001 ms counts as
    // stalled. So a transfer is stalled only after strictly more than 10 000 ms.
    EXPECT_FALSE(transferStalled(last, last.addSecs(10)));
    EXPECT_TRUE(transferStalled(last, last.addMSecs(10001)));
    EXPECT_TRUE(transferStalled(last, last.addSecs(20)));
    // 65 s: its seconds part (5) alone would pass for a live transfer.
    EXPECT_TRUE(transferStalled(last, last.addSecs(65)));
}

TEST(TrainingMovies, AGoodArchiveUnpacksIntoTheFolderWithTheMovieLast)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath("m.zip");
    // The archive holds a 70 000-byte movie, a page, a directory entry and a file inside that
    // directory. The directory must be created for img/a.png, but the entry itself is never
    // reported as a file.
    writeZip(zip, {{"Movie.swf", QByteArray(70000, 's')}, {"Movie.htm", "<html>movie</html>"}, {"img/", ""},
                   {"img/a.png", "png"}});
    QStringList started;
    qint64 bytes = 0, total = 0;
    UnpackProgress progress;
    progress.started = [&](qint64 t) { total = t; };
    progress.fileStarted = [&](const QString& f, qint64) { started << f; };
    progress.bytesWritten = [&](qint64 n) { bytes += n; };
    EXPECT_EQ(unpackMovieArchive(zip, dir.path(), progress), "");
    EXPECT_EQ(readAll(dir.filePath("Movie.swf")), QByteArray(70000, 's'));
    EXPECT_EQ(readAll(dir.filePath("Movie.htm")), "<html>movie</html>");
    EXPECT_EQ(readAll(dir.filePath("img/a.png")), "png");
    // Movie.swf comes first in the archive but is reported last, after the page and the image.
    EXPECT_EQ(started, (QStringList{"Movie.htm", "img/a.png", "Movie.swf"}));
    // 70 000 bytes for the movie, 18 for "<html>movie</html>" and 3 for "png". The directory entry
    // adds nothing, and the total announced by started equals the sum reported while writing.
    EXPECT_EQ(bytes, 70000 + 18 + 3);
    EXPECT_EQ(total, bytes);
    EXPECT_TRUE(movieInstalled(dir.path(), "Movie"));
    // Unpacking again overwrites.
    writeZip(zip, {{"Movie.htm", "new"}});
    // Called without progress callbacks, so the progress argument has a default and each callback
    // may be absent.
    EXPECT_EQ(unpackMovieArchive(zip, dir.path()), "");
    EXPECT_EQ(readAll(dir.filePath("Movie.htm")), "new");
}

TEST(TrainingMovies, BadArchivesAreRefusedAndWriteNothing)
{
    QTemporaryDir dir;
    const QString movies = dir.filePath("TrainingMovies");
    // The movies folder exists before any case, so isEmpty can show afterwards that a refused
    // archive left nothing behind.
    ASSERT_TRUE(QDir().mkpath(movies));
    const QString zip = dir.filePath("m.zip");
    // Each case gives either entries to zip or raw bytes written in place of an archive, plus the
    // exact message expected. A path refusal names the offending entry after kOutsideFolder.
    // "link" marks its entry as a symbolic link pointing outside.
    const struct {
        const char* name;
        std::vector<test::ZipEntry> entries;
        std::optional<QByteArray> raw; // written as the file instead of an archive
        QString text;
    } cases[] = {
        {"empty archive", {}, test::emptyZip(), kNoFiles},
        {"empty file", {}, QByteArray(), kNoFiles},
        {"junk", {}, "this is not a zip file at all, just text", kNotAZip},
        {"parent step", {{"Movie.htm", "ok"}, {"../Movie.swf", "x"}}, {}, kOutsideFolder + "../Movie.swf"},
        {"hidden parent step", {{"img/../../Movie.swf", "x"}}, {}, kOutsideFolder + "img/../../Movie.swf"},
        {"absolute", {{"Movie.htm", "ok"}, {"/tmp/Movie.swf", "x"}}, {}, kOutsideFolder + "/tmp/Movie.swf"},
        {"backslash parent", {{"..\\Movie.swf", "x"}}, {}, kOutsideFolder + "..\\Movie.swf"},
        {"drive", {{"C:\\Movie.swf", "x"}}, {}, kOutsideFolder + "C:\\Movie.swf"},
        {"link", {{"Movie.swf", "/etc/passwd", true}}, {}, kOutsideFolder + "Movie.swf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's archive, because a raw case opens the file without
        // truncating it.
        QFile::remove(zip);
        if (c.raw) {
            QFile f(zip);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.raw);
        } else {
            writeZip(zip, c.entries);
        }
        // Some cases put a harmless entry such as Movie.htm before the bad one. The folder must
        // still be empty, so nothing from a refused archive may remain.
        EXPECT_EQ(unpackMovieArchive(zip, movies), c.text);
        EXPECT_TRUE(QDir(movies).isEmpty()) << QDir(movies).entryList().join(",").toStdString();
        // The parent folder is checked too, since "../Movie.swf" would land there.
        EXPECT_FALSE(QFile::exists(dir.filePath("Movie.swf")));
    }
    // A missing archive is no archive either.
    EXPECT_EQ(unpackMovieArchive(dir.filePath("missing.zip"), movies), kNotAZip);
}
