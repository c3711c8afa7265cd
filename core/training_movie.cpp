/*
 * Plays a Help-menu training movie from ServerHome's movies folder, downloading and unpacking its
 * archive first when it is not installed. PlayTrainingMovie checks for a running download and asks
 * before DownloadTrainingMovie builds a TrainingMovieDownload. Its run() calls transfer() and then
 * unpack(). transfer() streams the reply into a QSaveFile under a stall watchdog and a size limit,
 * recording any failure reason in the global DownloadStatus. The progress and extraction windows
 * are shown through globals that the callbacks update.
 */
#include "core/training_movie.h"

#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/progress_dialog.h"
#include "engine/training_movies.h"
#include "platform/ini/ini_file.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/shell_opener.h"
#include "platform/ui/zip_progress_dialog.h"

#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>

#include <climits>

namespace qm {

using namespace globals;

namespace {

// Set only for the duration of run() and cleared again by the destructor, so running() reports a
// transfer or unpack in progress.
TrainingMovieDownload* g_running = nullptr;

const QString kAskDownload = QStringLiteral("About to download Movie (You must be connected to the Internet), continue?");
const QString kBusy = QStringLiteral("A training movie is being downloaded, please wait until it has finished");

QString baseAddress()
{
    return settings::workstationIni().readString(movies::kAddressSection, movies::kAddressKey,
                                                 movies::kDefaultAddress);
}

// A 64-bit count on a progress bar, which counts in int.
int barValue(qint64 v, int shift)
{
    // Shifting both the value and the maximum by the same amount keeps their ratio. A 6 GiB total
    // needs a shift of 2 (1610612736), because a shift of 1 still exceeds INT_MAX.
    return static_cast<int>(v >> shift);
}

} // namespace

TrainingMovieDownload* TrainingMovieDownload::running()
{
    return g_running;
}

TrainingMovieDownload::TrainingMovieDownload(QWidget* owner, QString name, QString folder, QUrl url)
    : m_owner(owner), m_name(std::move(name)), m_folder(std::move(folder)), m_url(std::move(url)),
      m_http(new QNetworkAccessManager(this))
{
    tmr_Download = new QTimer(this);
    tmr_Download->setObjectName(QStringLiteral("tmr_Download"));
    tmr_Download->setInterval(movies::kWatchdogMs);
    connect(tmr_Download, &QTimer::timeout, this, &TrainingMovieDownload::tmr_DownloadTimer);
}

TrainingMovieDownload::~TrainingMovieDownload()
{
    if (g_running == this)
        g_running = nullptr;
}

void TrainingMovieDownload::tmr_DownloadTimer()
{
    // The watchdog acts only while a reply exists and no packet has arrived for the stall period.
    if (!m_reply || !movies::transferStalled(LastPacketTime, Clock::instance().now()))
        return;
    // The status is set before the abort so that transfer() reports the timeout rather than a
    // generic connection failure.
    DownloadStatus = movies::kTimedOut;
    m_reply->abort();
}

bool TrainingMovieDownload::run()
{
    g_running = this;
    // unpack runs only when transfer succeeded; each step reports its own failure.
    const bool ok = transfer() && unpack();
    g_running = nullptr;
    return ok;
}

void TrainingMovieDownload::onPacket(qint64 received, qint64 total)
{
    if (!m_reply || received <= 0)
        return;
    auto* window = qobject_cast<TDlg_Progress*>(DownloadProgressDialog.data());
    // The total is taken from the first packet that carries one and is not changed afterwards. The
    // bar shift is chosen once from that total.
    if (DownloadSize == 0 && total > 0) {
        DownloadSize = total;
        if (DownloadSize > movies::kMaxArchiveBytes) {
            DownloadStatus = movies::kTooLarge;
            m_reply->abort();
            return;
        }
        // The bar's maximum is the total shifted down until it fits an int.
        while ((DownloadSize >> m_barShift) > INT_MAX)
            ++m_barShift;
        if (window)
            window->ProgressBar->setMaximum(barValue(DownloadSize, m_barShift));
    }
    // qobject_cast gives null when the held dialog is not a TDlg_Progress or has gone, and the
    // bars are then skipped.
    if (window) {
        window->Label3->setText(QString::number(received));
        window->ProgressBar->setFormat(QString::number(received) + QStringLiteral(" of ") +
                                       QString::number(DownloadSize) + QStringLiteral(" bytes transferred"));
        window->ProgressBar->setValue(barValue(received, m_barShift));
        window->Label4->clear();
    }
    // Each packet restarts the watchdog's stall measurement.
    LastPacketTime = Clock::instance().now();
    emit packetReceived(received, DownloadSize);
}

void TrainingMovieDownload::onReadyRead()
{
    // After transfer() clears m_zip, a late readyRead writes nothing.
    if (!m_reply || !m_zip)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (bytes.isEmpty())
        return;
    // The limit is also checked against the bytes actually written, which covers a reply with no
    // or a wrong Content-Length.
    if (m_written + bytes.size() > movies::kMaxArchiveBytes) {
        DownloadStatus = movies::kTooLarge;
        m_reply->abort();
        return;
    }
    // A short write fails the transfer with the file's name as the reason.
    if (m_zip->write(bytes) != bytes.size()) {
        DownloadStatus = QStringLiteral("The movie could not be written to ") + m_zip->fileName();
        m_reply->abort();
        return;
    }
    m_written += bytes.size();
    // Each arrival is a packet (the reply's own progress signal is held back
    // for a moment after the headers, so a transfer that stalls early would
    // never report one).
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length the total stays 0, so onPacket tries again to fix the size at each
    // packet.
    onPacket(m_written, length.isValid() ? length.toLongLong() : 0);
}

bool TrainingMovieDownload::transfer()
{
    Prompter& prompter = Prompter::instance();
    const QString zipPath = movies::movieFile(m_folder, m_name, QStringLiteral(".zip"));
    QSaveFile zip(zipPath);
    // With no direct-write fallback, the .zip appears only through commit(), never half-written.
    zip.setDirectWriteFallback(false);
    if (m_folder.isEmpty() || !zip.open(QIODevice::WriteOnly)) {
        prompter.error(movies::kErrorPrefix + QStringLiteral("the file ") + zipPath +
                       QStringLiteral(" could not be created"));
        return false;
    }
    // m_zip points to this local QSaveFile and is valid only until it is cleared below.
    m_zip = &zip;
    m_written = 0;
    DownloadSize = 0;

    auto* window = new TDlg_Progress(m_owner, QStringLiteral("TrainingMovie"));
    DownloadProgressDialog = window;
    window->BitBtn1->hide();
    window->Label2->hide();
    window->Label3->hide();
    window->Label4->hide();
    window->Label1->setText(QStringLiteral("Downloading Move: ") + m_name);
    window->show();
    window->setWindowTitle(QStringLiteral("Download Training Movie from Zentaro"));
    window->Label3->setText(QStringLiteral("0"));
    window->Label4->setText(QStringLiteral("0"));
    // DownloadStatus must be empty on entry, because every check after the transfer treats a
    // non-empty status as a failure.
    window->ProgressBar->setMinimum(1);

    // The stall clock starts at the request, so a server that never answers also times out.
    LastPacketTime = Clock::instance().now();
    tmr_Download->start();

    // A TLS error fails the transfer: its errors are never ignored here.
    QNetworkRequest request(m_url);
    m_reply = m_http->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TrainingMovieDownload::onReadyRead);
    QEventLoop loop;
    connect(m_reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished would never emit finished again, so the loop runs only
    // when it has not.
    if (!m_reply->isFinished())
        loop.exec();
    // Drains any bytes still buffered when finished arrived.
    onReadyRead();

    tmr_Download->stop();
    window->close();
    delete window;
    // The error and HTTP status are read before deleteLater, while the reply is still valid.
    const QNetworkReply::NetworkError error = m_reply->error();
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    m_reply->deleteLater();
    m_reply = nullptr;
    m_zip = nullptr;

    // A reason set earlier (timeout, size, write) is kept. Otherwise a network error with an HTTP
    // status of 400 or more means kInProduction, and any other error means kFailedToConnect.
    if (DownloadStatus.isEmpty() && error != QNetworkReply::NoError)
        DownloadStatus = status.isValid() && status.toInt() >= 400 ? movies::kInProduction : movies::kFailedToConnect;
    // A 3xx status without an error is a redirect that was not followed, and is also treated as
    // kInProduction.
    if (DownloadStatus.isEmpty() && status.isValid() && status.toInt() >= 300)
        DownloadStatus = movies::kInProduction;
    if (!DownloadStatus.isEmpty()) {
        // cancelWriting discards the temporary file, so no partial .zip is left behind.
        zip.cancelWriting();
        prompter.error(movies::kErrorPrefix + DownloadStatus);
        return false;
    }
    if (!zip.commit()) {
        prompter.error(movies::kErrorPrefix + QStringLiteral("the file ") + zipPath +
                       QStringLiteral(" could not be created"));
        return false;
    }
    return true;
}

bool TrainingMovieDownload::unpack()
{
    const QString zipPath = movies::movieFile(m_folder, m_name, QStringLiteral(".zip"));
    Unzipping = true;
    auto* window = new TDlg_ZipProgress(m_owner);
    ZipProgressDialog = window;
    window->setWindowTitle(QStringLiteral("Extract Training Movie"));
    window->show();
    ZipOverallDone = 0;
    // The lambdas capture overallShift by reference; this is valid because unpackMovieArchive
    // calls them only before it returns.
    int overallShift = 0;
    movies::UnpackProgress progress;
    progress.started = [window, &overallShift](qint64 total) {
        while ((total >> overallShift) > INT_MAX)
            ++overallShift;
        window->OverallProgress->setRange(0, barValue(total, overallShift));
        window->OverallProgress->setValue(0);
    };
    progress.fileStarted = [window](const QString& file, qint64 size) {
        ZipCurrentFile = file;
        ZipCurrentFileSize = size;
        ZipCurrentFileDone = 0;
        // Each file's bar counts in thousandths: 250 of 1000 bytes written shows 250.
        window->FileProgress->setRange(0, 1000);
        window->FileProgress->setValue(0);
    };
    progress.bytesWritten = [window, &overallShift](qint64 bytes) {
        ZipCurrentFileDone += bytes;
        ZipOverallDone += bytes;
        window->FileProgress->setValue(static_cast<int>(ZipCurrentFileDone * 1000 / ZipCurrentFileSize));
        window->OverallProgress->setValue(barValue(ZipOverallDone, overallShift));
    };
    const QString failure = movies::unpackMovieArchive(zipPath, m_folder, progress);
    window->close();
    delete window;
    Unzipping = false;
    // The archive is removed whether or not the unpacking succeeded.
    QFile::remove(zipPath);
    if (!failure.isEmpty()) {
        Prompter::instance().error(failure);
        return false;
    }
    return true;
}

bool DownloadTrainingMovie(QWidget* owner, const QString& name)
{
    const auto url = movies::movieArchiveUrl(baseAddress(), name);
    // No usable address means no transfer is attempted.
    if (!url) {
        Prompter::instance().error(movies::kErrorPrefix + movies::kBadAddress);
        return false;
    }
    TrainingMovieDownload download(owner, name, movies::moviesFolder(ServerHome), *url);
    return download.run();
}

void PlayTrainingMovie(QWidget* owner, const QString& name)
{
    // Only one download at a time; a second request is turned away with a warning.
    if (TrainingMovieDownload::running()) {
        Prompter::instance().warning(kBusy);
        return;
    }
    // An invalid name returns silently, with no message.
    if (!movies::validMovieName(name))
        return;
    // A status left over from an earlier attempt would make this transfer fail at once.
    DownloadStatus.clear();
    const QString folder = movies::moviesFolder(ServerHome);
    if (!movies::movieInstalled(folder, name)) {
        if (!Prompter::instance().confirm(kAskDownload))
            return;
        if (!DownloadTrainingMovie(owner, name))
            return;
    }
    // The movie is played by opening its .htm page with the shell, whether it was already
    // installed or just unpacked.
    ShellOpener::instance().open(movies::movieFile(folder, name, QStringLiteral(".htm")));
}

} // namespace qm
