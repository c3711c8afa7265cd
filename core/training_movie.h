#pragma once
// The Help menu's training movies: play a movie, downloading and unpacking it
// first when it is not installed. The transfer shows the progress window
// (TDlg_Progress) and the unpacking the extraction window
// (TDlg_ZipProgress); both are owned by the window that started the command.
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;
class QWidget;

namespace qm {

class TDlg_Progress;

// One transfer of a movie's archive into <folder>/<name>.zip. The body goes
// to a temporary file that becomes the .zip only when the whole body came
// (and no larger than the archive limit); TLS errors fail the transfer.
class TrainingMovieDownload : public QObject {
    Q_OBJECT
public:
    TrainingMovieDownload(QWidget* owner, QString name, QString folder, QUrl url);
    ~TrainingMovieDownload() override;

    // Runs the transfer and the unpacking; true when the movie's files are in
    // place. Every failure has been reported once when it returns false.
    bool run();

    // The watchdog, every 10 s while the transfer runs.
    QTimer* tmr_Download;
    void tmr_DownloadTimer();

    // The download in progress, if any (one at a time).
    static TrainingMovieDownload* running();

signals:
    // A packet arrived (after the window and the globals were updated).
    void packetReceived(qint64 received, qint64 total);

private:
    bool transfer();
    bool unpack();
    void onPacket(qint64 received, qint64 total);
    void onReadyRead();

    QPointer<QWidget> m_owner;
    QString m_name;
    QString m_folder;
    QUrl m_url;
    QNetworkAccessManager* m_http;
    QNetworkReply* m_reply = nullptr;
    QSaveFile* m_zip = nullptr;
    qint64 m_written = 0;
    int m_barShift = 0;
};

// The command of each Help > Training Movies item.
void PlayTrainingMovie(QWidget* owner, const QString& name);
// Downloads and unpacks the movie; true when its files are in place.
bool DownloadTrainingMovie(QWidget* owner, const QString& name);

} // namespace qm
