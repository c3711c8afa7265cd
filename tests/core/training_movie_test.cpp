// Help > Training Movies from the main window: an installed movie opens at
// once; otherwise the archive comes from a loopback server, is unpacked and
// the movie opens, and every kind of failure is reported with its text.
#include "core/globals.h"
#include "core/progress_dialog.h"
#include "core/register_core_windows.h"
#include "core/training_movie.h"
#include "core/window_registry.h"
#include "engine/training_movies.h"
#include "support/loopback_http_server.h"
#include "support/main_form_fixture.h"
#include "support/recording_shell_opener.h"
#include "support/test_clock.h"
#include "support/zip_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

using namespace qm;

namespace {

// The confirmation asked before any download; each download test expects it as the first prompt
// text, word for word.
const QString kAsk = QStringLiteral("About to download Movie (You must be connected to the Internet), continue?");

struct TrainingMovies : test::MainFormFixture {
    // The windows are registered and the recording opener and fixed clock installed before
    // start(). ServerHome points at the temporary home, whose TrainingMovies folder holds the
    // movies, and the movie address points at the loopback server.
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerCoreWindows();
        ShellOpener::install(&opener);
        Clock::install(&clock);
        movies = home.filePath("TrainingMovies");
        ASSERT_TRUE(QDir().mkpath(movies));
        writeIni();
        setIni("QuillMAR", "ServerHome", home.path() + "/");
        setIni("Internet", "TrainingMoviesAddress", server.base());
        start();
        markOfficeSetUp();
        logOn();
        // Cleared after log-on so that prompts from starting and logging on are not part of any
        // test's expected texts.
        prompter.clear();
    }
    void TearDown() override
    {
        // Prompts the prompter recorded as unexpected fail the test here, joined with bars in the
        // message.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        // Uninstalled in the reverse order of SetUp, before the base fixture tears down the main
        // form.
        Clock::install(nullptr);
        ShellOpener::install(nullptr);
        test::MainFormFixture::TearDown();
    }
    // For example, ".htm" gives <home>/TrainingMovies/CreateNewFile.htm, the page the opener is
    // expected to receive.
    QString movieFile(const char* ext) const { return movies + "/CreateNewFile" + ext; }
    // Triggers the menu command as a user would. A failed ASSERT here returns only from play(),
    // and the calling test goes on with the failure recorded.
    void play()
    {
        QAction* item = w->command("MovieCreateNewFile1");
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    }

    QTemporaryDir home;
    QString movies;
    test::LoopbackHttpServer server;
    RecordingShellOpener opener;
    // A fixed time, so the stalled-download case can move the watchdog's clock forward by hand.
    FixedClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0))};
};

} // namespace

TEST_F(TrainingMovies, AnInstalledMovieOpensItsPageWithoutAsking)
{
    // Both files are left empty; only their presence counts as an installed movie.
    for (const char* ext : {".swf", ".htm"}) {
        QFile f(movieFile(ext));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    play();
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    // The .htm page is opened, not the .swf itself.
    EXPECT_EQ(opener.opened, QStringList{movieFile(".htm")});
    EXPECT_TRUE(server.paths.isEmpty());
}

TEST_F(TrainingMovies, AMissingMovieIsDownloadedUnpackedAndOpened)
{
    // The archive holds a 200000-byte movie and its page, the same pair the installed case
    // creates.
    server.respond({200, test::makeZip({{"CreateNewFile.swf", QByteArray(200000, 'm')},
                                        {"CreateNewFile.htm", "<html>play</html>"}})});
    prompter.answer(BtnYes);
    QString caption, firstLabel, barText;
    // Runs once play() turns the event loop, while the download is running. It records the
    // progress dialog's texts on each packet, because the dialog is gone by the time play()
    // returns.
    QTimer::singleShot(0, [&] {
        TrainingMovieDownload* d = TrainingMovieDownload::running();
        ASSERT_NE(d, nullptr);
        QObject::connect(d, &TrainingMovieDownload::packetReceived, d, [&] {
            auto* window = qobject_cast<TDlg_Progress*>(globals::DownloadProgressDialog.data());
            // A packet that arrives with no progress dialog open records nothing.
            if (!window)
                return;
            caption = window->windowTitle();
            firstLabel = window->Label1->text();
            barText = window->ProgressBar->format();
        });
    });
    play();
    EXPECT_EQ(prompter.texts(), QStringList{kAsk}) << prompter.texts().join("|").toStdString();
    EXPECT_EQ(server.paths, QStringList{"/quillmar/trainingmovies/CreateNewFile.zip"});
    EXPECT_EQ(caption, "Download Training Movie from Zentaro");
    EXPECT_EQ(firstLabel, "Downloading Move: CreateNewFile");
    // The bar's text ends with the same total that globals::DownloadSize holds.
    EXPECT_TRUE(barText.endsWith(" of " + QString::number(globals::DownloadSize) + " bytes transferred"))
        << barText.toStdString();
    // 200000 / 1000 is 200, so this asks only that more than 200 bytes were counted as the
    // archive's size.
    EXPECT_GT(globals::DownloadSize, 200000 / 1000); // the archive's own size
    EXPECT_TRUE(QFile::exists(movieFile(".swf")));
    // The archive is removed after unpacking; only the unpacked files stay.
    EXPECT_FALSE(QFile::exists(movieFile(".zip")));
    EXPECT_EQ(opener.opened, QStringList{movieFile(".htm")});
    EXPECT_EQ(globals::DownloadProgressDialog, nullptr);
    EXPECT_EQ(globals::ZipProgressDialog, nullptr);

    // No: nothing is fetched or opened.
    QFile::remove(movieFile(".swf"));
    prompter.clear();
    opener.opened.clear();
    // Second round, answered No. The server's path list still holds only the first round's
    // request.
    prompter.answer(BtnNo);
    play();
    EXPECT_EQ(prompter.texts(), QStringList{kAsk}) << prompter.texts().join("|").toStdString();
    EXPECT_EQ(server.paths.size(), 1);
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(TrainingMovies, EachFailureIsReportedOnceAndTheMovieStaysUninstalled)
{
    const struct {
        const char* name;
        test::LoopbackHttpServer::Response response;
        bool refused; // no server at the address
        bool stall;   // the watchdog fires after the first packet
        QString text;
    } cases[] = {
        {"missing", {404, "no such movie"}, false, false, "Error : " + movies::kInProduction},
        {"refused", {}, true, false, "Error : " + movies::kFailedToConnect},
        {"stalled", {200, QByteArray(50000, 'z'), "application/zip", 1000}, false, true,
         "Error : " + movies::kTimedOut},
        {"too large", {200, QByteArray(1000, 'z'), "application/zip", 1000, movies::kMaxArchiveBytes + 1}, false,
         false, "Error : " + movies::kTooLarge},
        {"empty", {200, QByteArray()}, false, false, movies::kNoFiles},
        {"junk", {200, "<html>not a zip</html>"}, false, false, movies::kNotAZip},
        {"escaping",
         {200, test::makeZip({{"CreateNewFile.htm", "x"}, {"../CreateNewFile.swf", "x"}})},
         false,
         false,
         movies::kOutsideFolder + "../CreateNewFile.swf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        prompter.answer(BtnYes);
        opener.opened.clear();
        // Set on every round, because the refused case points the address away from the live
        // server.
        setIni("Internet", "TrainingMoviesAddress", c.refused ? test::LoopbackHttpServer::refusingBase() : server.base());
        if (!c.refused)
            server.respond(c.response);
        if (c.stall)
            QTimer::singleShot(0, [this] {
                TrainingMovieDownload* d = TrainingMovieDownload::running();
                ASSERT_NE(d, nullptr);
                QObject::connect(
                    d, &TrainingMovieDownload::packetReceived, d,
                    [this, d] {
                        clock.set(clock.now().addSecs(20));
                        d->tmr_DownloadTimer();
                    },
                    Qt::QueuedConnection);
            });
        play();
        // Exactly two prompts, the question and then the error, so each failure is reported once.
        EXPECT_EQ(prompter.texts(), (QStringList{kAsk, c.text})) << prompter.texts().join("|").toStdString();
        EXPECT_TRUE(opener.opened.isEmpty());
        EXPECT_FALSE(QFile::exists(movieFile(".swf")));
        EXPECT_FALSE(QFile::exists(movieFile(".zip")));
        // From the movies folder, "../CreateNewFile.swf" lands in home, so this shows the escaping
        // entry was not written.
        EXPECT_FALSE(QFile::exists(home.filePath("CreateNewFile.swf")));
        // No download is left running after any failure.
        EXPECT_EQ(TrainingMovieDownload::running(), nullptr);
    }
}

TEST_F(TrainingMovies, ASecondDownloadCannotStartDuringOne)
{
    server.respond({200, test::makeZip({{"CreateNewFile.swf", "m"}, {"CreateNewFile.htm", "p"}})});
    prompter.answer(BtnYes);
    // Queued so that it runs inside the first play() while its download is in progress. The second
    // attempt gets the busy message and is not asked again.
    QTimer::singleShot(0, [this] { play(); });
    play();
    EXPECT_EQ(prompter.texts(),
              (QStringList{kAsk, "A training movie is being downloaded, please wait until it has finished"})) << prompter.texts().join("|").toStdString();
    // Only the first attempt reached the server.
    EXPECT_EQ(server.paths.size(), 1);
    EXPECT_EQ(opener.opened, QStringList{movieFile(".htm")});
}
