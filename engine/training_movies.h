#pragma once
// The training movies of the Help menu: where an installed movie lives, the
// address its archive is downloaded from, the download's watchdog rule and
// the unpacking of the archive into the movies folder.
//
// A movie <name> lives in ServerHome + "TrainingMovies\": <name>.swf (its
// presence means the movie is installed), <name>.htm (the page that plays
// it) and, while it is being installed, <name>.zip. The archive comes from
// the address in [Internet] TrainingMoviesAddress of QUILLMAR.INI (the
// address carries its own scheme, http or https) followed by
// "/quillmar/trainingmovies/<name>.zip".
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qm::movies {

inline const QString kAddressSection = QStringLiteral("Internet");
inline const QString kAddressKey = QStringLiteral("TrainingMoviesAddress");
inline const QString kDefaultAddress = QStringLiteral("https://www.zentaro.com");

// Transfer causes, shown after "Error : ".
inline const QString kFailedToConnect = QStringLiteral("Please check your Internet connection, failed to connect");
inline const QString kInProduction = QStringLiteral("Movie in production please try again in a few days");
inline const QString kTimedOut =
    QStringLiteral("Timed out on download, you may have lost your Internet Connection, check and retry");
inline const QString kTooLarge = QStringLiteral("Movie too large to download");
inline const QString kBadAddress = QStringLiteral("The training movie address is not an http or https address");
inline const QString kErrorPrefix = QStringLiteral("Error : ");

// Unpacking failures, shown as they are.
inline const QString kNoFiles = QStringLiteral("Error - no files in the Zip file");
inline const QString kNotAZip = QStringLiteral("Error - the downloaded file is not a Zip file");
inline const QString kOutsideFolder = QStringLiteral("Error - the Zip file holds a file outside the movie folder: ");
inline const QString kUnpacksTooLarge = QStringLiteral("Error - the Zip file unpacks to more than a movie may take");
inline const QString kNotWritten = QStringLiteral("Error - the movie could not be written: ");

// The largest archive accepted, and the most its files may unpack to.
inline constexpr qint64 kMaxArchiveBytes = qint64(1) << 30;
inline constexpr qint64 kMaxUnpackedBytes = qint64(4) << 30;
// The watchdog ticks every 10 s and stops a transfer that has had no packet
// for more than 10 s.
inline constexpr int kWatchdogMs = 10000;
inline constexpr qint64 kStallSeconds = 10;

// The local movies folder for the stored ServerHome (empty when it maps to
// nothing), without a trailing separator.
QString moviesFolder(const QString& serverHome);
// A movie name is letters and digits only.
bool validMovieName(const QString& name);
QString movieFile(const QString& folder, const QString& name, const QString& extension);
bool movieInstalled(const QString& folder, const QString& name);
// The archive's address under `baseAddress`; nothing unless the base is an
// http or https address with a host.
std::optional<QUrl> movieArchiveUrl(const QString& baseAddress, const QString& name);
// Whether a transfer whose last packet came at `lastPacket` has stalled: the
// whole time since then counts, not only its seconds.
bool transferStalled(const QDateTime& lastPacket, const QDateTime& now);

// What the unpacking reports: a file begins (its name in the archive and its
// size), then its bytes as they are written.
struct UnpackProgress {
    std::function<void(qint64 totalBytes)> started; // once every entry was checked
    std::function<void(const QString& file, qint64 size)> fileStarted;
    std::function<void(qint64 bytes)> bytesWritten;
};

// Unpacks every entry of the archive into `folder`, overwriting files there.
// Refuses the whole archive, writing nothing, when an entry would land
// outside the folder (an absolute name, a ".." step, a link) or the files
// would unpack to more than kMaxUnpackedBytes. Each file is written whole
// (into a temporary file renamed at the end), the .swf files last, so a
// movie whose unpacking broke off never counts as installed. Returns the
// failure's text, empty on success.
QString unpackMovieArchive(const QString& zipPath, const QString& folder, const UnpackProgress& progress = {});

} // namespace qm::movies
