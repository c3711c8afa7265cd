// A workstation whose database server goes away and comes back: the first
// command that meets the lost connection leads to one offer to connect
// again; on Yes the connection dialog retries until the server is back and
// the user logs on again. Every window open at the loss is gone before the
// connection it read, whatever it was doing. Runs on a private server of its
// own, stopped and started again on the same port (scripts/firebird-server.sh).
#include "admin/register_program_windows.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "core/server_connection_dialog.h"
#include "core/window_registry.h"
#include "files/file_window.h"
#include "platform/ini/protected_settings.h"
#include "platform/db/lost_commits.h"
#include "support/account_pickers.h"
#include "support/fake_browser_view.h"
#include "support/main_form_fixture.h"
#include "support/sample_postings.h"
#include "support/tcp_relay.h"
#include "support/test_servers.h"
#include "platform/ui/money_edit.h"
#include "trust/trust_page.h"

#include <QDeadlineTimer>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QPlainTextEdit>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

class ConnectionLost : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        QString output;
        if (!fb.start(&output))
            GTEST_SKIP() << "a private Firebird server of this test could not start: " << output.toStdString();
        server = fb.server;
        credentials = fb.credentials;
        registerProgramWindows();
        test::FakeBrowserView::install();
    }
    void TearDown() override
    {
        w.reset();
        setBrowserViewFactory({});
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        if (dm)
            dm->disconnect();
        office.reset();
        MainFormFixture::TearDown();
    }

    PrivateFirebirdServer fb;
    QString server;
    DatabaseCredentials credentials;
    std::unique_ptr<TempDatabase> office;

    // The office on the private server, set up, with file 42 holding 66.66;
    // the workstation started on it and the Administrator logged on.
    // `via`: the server as the workstation names it (a relay); else the server.
    void startOnTheServer(const QString& via = {})
    {
        office = std::make_unique<TempDatabase>(server, credentials.user, credentials.password);
        {
            db::Transaction tx(office->conn(), db::TxKind::Snapshot);
            db::exec(tx, "UPDATE CONTROL SET EASYSETUPCOMPLETE = 1, MAINREPORTSDIR = ?",
                     {QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/")});
            db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('        42', 'Open')");
            tx.commit();
        }
        postMovement(office->conn(), "        42", QDateTime(QDate(2026, 4, 1), QTime(10, 0)), 66.66);
        office->detachFirst();
        writeRawIni(QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=%1\nServerPath=%2\n"
                                   "ServerProtocol=cpTCP_IP\n[Word]\nTempDocPath=%3/work/\n")
                        .arg(via.isEmpty() ? server : via, office->path(), iniDir())
                        .toUtf8());
        ProtectedSettings(iniDir() + "/" + ProtectedSettings::kFileName).setDatabaseCredentials(credentials);
        start();
        ASSERT_TRUE(g::DatabaseConnected) << prompter.texts().join('|').toStdString();
        logOn();
        ASSERT_TRUE(w->loggedOn());
    }

    // Stops the server; a command meets the lost connection (as a window's
    // own reading would), and Yes to the offer connects again once the
    // server is back, and the Administrator logs on. `meet` runs the command;
    // `stop` false leaves the stop to it.
    void loseTheServerAndConnectAgain(const std::function<void()>& meet, bool stop = true)
    {
        QString output;
        if (stop)
            ASSERT_TRUE(fb.stop(&output)) << output.toStdString();
        prompter.answer(BtnYes);
        prompter.dialog([&](QDialog&) {
            EXPECT_TRUE(fb.restart(&output)) << output.toStdString();
            return QDialog::Accepted;
        });
        prompter.dialog(logonAs("Administrator"));
        meet();
        // The offer, the windows' end and the new connection each come from
        // the event loop.
        for (QDeadlineTimer limit(60000); !prompter.done() && !limit.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
    }

    // The file's balance as its window shows it, opened as a user does.
    QString balanceShown()
    {
        pickOpenFile(prompter, "42");
        command("SearchForOpenFiles1");
        trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
        if (!file)
            return QStringLiteral("no file window: ") + prompter.texts().join('|');
        const QString shown = file->ced_LedgerBalance->text().trimmed();
        command("FileSaveItem");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown;
    }
};

} // namespace

TEST_F(ConnectionLost, TheWorkstationSaysSoAndConnectsAgainOnceTheServerIsBack)
{
    startOnTheServer();

    QString output;
    ASSERT_TRUE(fb.stop(&output)) << output.toStdString();
    // Yes to the offer; the server is still away at the first try, back at the second.
    prompter.clear();
    prompter.answer(BtnYes);
    QStringList memos;
    prompter.dialog([&](QDialog& d) {
        memos << dynamic_cast<TDlg_ServerConnection&>(d).memo_ErrorMessage->toPlainText();
        EXPECT_TRUE(fb.restart(&output)) << output.toStdString();
        return QDialog::Accepted;
    });
    prompter.dialog(logonAs("Administrator"));

    // Two commands meet the dead connection: one offer.
    for (int i = 0; i < 2; ++i)
        EXPECT_ANY_THROW(dm->refreshDefault());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const QStringList texts = prompter.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts[0].startsWith("The connection to the database server " + server + " was lost"))
        << texts.join('|').toStdString();
    EXPECT_EQ(texts.filter("was lost").size(), 1) << texts.join('|').toStdString();
    ASSERT_EQ(memos.size(), 1);
    EXPECT_TRUE(memos[0].startsWith("Failed to Connect to")) << memos[0].toStdString();
    EXPECT_TRUE(prompter.done()) << texts.join('|').toStdString();
    EXPECT_TRUE(g::DatabaseConnected);
    EXPECT_TRUE(w->loggedOn());
    EXPECT_EQ(g::CurrentUser, "Administrator");
    EXPECT_NO_THROW(dm->refreshDefault());
}

// Each kind of window open at the loss: Yes to the offer closes and frees it
// before the connection it reads goes (a bulk window freed after its data
// sets crashed the program), the user logs on again, no window of the old
// connection is left and the file shows its own figures.
TEST_F(ConnectionLost, EveryOpenWindowGoesBeforeTheConnectionAndTheFiguresStayRight)
{
    startOnTheServer();
    ASSERT_EQ(balanceShown(), "$66.66");
    const auto openFile = [this](int page) {
        return [this, page] {
            pickOpenFile(prompter, "42");
            command("SearchForOpenFiles1");
            trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
            ASSERT_NE(file, nullptr);
            if (page >= 0)
                file->PageControl1->setCurrentIndex(page);
        };
    };
    const struct {
        const char* kind;
        std::function<void()> open;
    } windows[] = {
        {"Bulk Receipting", [this] { command("BulkReceipting1"); }},
        {"Bulk Payments", [this] { command("BulkPayments1"); }},
        {"Bulk Journals", [this] { command("BulkJournals1"); }},
        {"file window", openFile(-1)},
        {"trust page", openFile(int(trust::FilePage::Trust))},
        {"notes", openFile(int(trust::FilePage::Notes))},
        {"reconciliation", [this] { command("Reconciliation1"); }},
        {"ledger enquiry", [this] { command("LedgerEnquiry1"); }},
        {"report", [this] {
             prompter.input("13/04/2026");
             command("OutstandingBalances1");
         }},
        {"a file and a report", [&] {
             openFile(int(trust::FilePage::Trust))();
             prompter.input("13/04/2026");
             command("ZeroBalances1");
         }},
    };
    for (const auto& c : windows) {
        SCOPED_TRACE(c.kind);
        prompter.clear();
        c.open();
        ASSERT_FALSE(w->mdiArea()->subWindowList().isEmpty());
        ASSERT_TRUE(prompter.done()) << prompter.texts().join('|').toStdString();
        prompter.clear();
        loseTheServerAndConnectAgain([] { EXPECT_ANY_THROW(dm->refreshDefault()); });
        const QStringList texts = prompter.texts();
        EXPECT_TRUE(prompter.done()) << texts.join('|').toStdString();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts[0].startsWith("The connection to the database server " + server + " was lost"))
            << texts.join('|').toStdString();
        EXPECT_EQ(texts.filter("was lost").size(), 1) << texts.join('|').toStdString();
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(w->loggedOn());
        EXPECT_EQ(balanceShown(), "$66.66");
    }
    // The program still closes.
    EXPECT_TRUE(w->close());
}

// The file search open at the loss: it closes rather than show an empty list
// as if the office had no files, and the offer follows at once.
TEST_F(ConnectionLost, TheFileSearchOpenAtTheLossClosesAndTheOfferFollows)
{
    startOnTheServer();
    prompter.clear();
    bool stillOpen = false;
    prompter.dialog([&](QDialog& d) {
        EXPECT_NE(dynamic_cast<TDlg_SearchFile*>(&d), nullptr);
        QTimer::singleShot(0, &d, [this] {
            QString output;
            EXPECT_TRUE(fb.stop(&output)) << output.toStdString();
            EXPECT_ANY_THROW(dm->refreshDefault());
        });
        // Only an offer that never comes leaves it open this long.
        QTimer::singleShot(30000, &d, [&] {
            stillOpen = true;
            d.reject();
        });
        return d.exec();
    });
    loseTheServerAndConnectAgain([this] { command("SearchForOpenFiles1"); }, false);
    EXPECT_FALSE(stillOpen);
    const QStringList texts = prompter.texts();
    EXPECT_TRUE(prompter.done()) << texts.join('|').toStdString();
    EXPECT_EQ(texts.filter("was lost").size(), 1) << texts.join('|').toStdString();
    EXPECT_TRUE(w->loggedOn());
    EXPECT_EQ(balanceShown(), "$66.66");
}

// No to the offer, then File > Exit with a file window open: its close would
// fail writing through the dead connection and keep the program open; it is
// discarded and the program ends.
TEST_F(ConnectionLost, AfterNoTheProgramStillEndsWithAFileWindowOpen)
{
    startOnTheServer();
    pickOpenFile(prompter, "42");
    command("SearchForOpenFiles1");
    ASSERT_NE(trust::Tfrm_Transaction::current(), nullptr);
    QString output;
    ASSERT_TRUE(fb.stop(&output)) << output.toStdString();
    prompter.clear();
    prompter.answer(BtnNo);
    EXPECT_ANY_THROW(dm->refreshDefault());
    for (QDeadlineTimer limit(60000); !prompter.done() && !limit.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    prompter.clear();
    command("FileExitItem");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(trust::Tfrm_Transaction::current(), nullptr);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
}

// A receipt entered in a file window whose commit's answer is lost, after
// the server had it and before: the window says it is not known yet, the
// offer to connect again names it, and once logged on again the workstation
// says which it was; the user who does as told has the receipt once.
TEST_F(ConnectionLost, AReceiptWhoseAnswerWasLostIsToldOnceConnectedAgain)
{
    test::TcpRelay relay(server.section('/', 1).toUShort());
    const QString viaRelay = QStringLiteral("127.0.0.1/%1").arg(relay.port());
    startOnTheServer(viaRelay);
    const auto openFile = [&] {
        pickOpenFile(prompter, "42");
        command("SearchForOpenFiles1");
    };
    const auto postReceipt = [&] {
        trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
        ASSERT_NE(file, nullptr);
        file->PageControl1->setCurrentIndex(int(trust::FilePage::Trust));
        trust::TrustPage* page = trust::TrustPage::of(*file);
        ASSERT_NE(page, nullptr);
        page->showPage(trust::TrustPage::Page::Receipts);
        page->btn_ReceiptNew->click();
        page->cbo_ReceiptType->setCurrentText("Cash");
        page->ed_ReceiptPayee->setText("Ada Okafor");
        page->ed_ReceiptParticulars->setText("Deposit");
        page->ced_ReceiptAmount->setText("66.66");
        page->btn_ReceiptSave->click();
    };
    const struct {
        test::TcpRelay::Cut cut;
        const char* told;
    } cases[] = {
        {test::TcpRelay::Cut::AnswerLost, "Receipt 1 was posted before the connection was lost."},
        {test::TcpRelay::Cut::RequestLost, "Receipt 2 was not posted: the connection was lost before it was saved, "
                                           "and nothing of it was written. Enter it again if it is still wanted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        const QString name = QString::fromUtf8(c.told).section(' ', 0, 1).toLower();
        openFile();
        prompter.clear();
        // Yes to the receipt's question, the window's warning read, Yes to the offer, and the logon.
        prompter.answer(BtnYes).answer(BtnOk).answer(BtnYes);
        prompter.dialog(logonAs("Administrator"));
        db::setBeforeTrackedCommit([&] { relay.cutAtNextRequest(c.cut); });
        postReceipt();
        db::setBeforeTrackedCommit({});
        for (QDeadlineTimer limit(60000); !prompter.done() && !limit.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();

        const QStringList texts = prompter.texts();
        ASSERT_EQ(texts.size(), 5) << texts.join('|').toStdString();
        EXPECT_EQ(texts[1], trust::unknownOutcomeText(name));
        EXPECT_TRUE(texts[2].startsWith("The connection to the database server " + viaRelay + " was lost ("))
            << texts[2].toStdString();
        EXPECT_TRUE(texts[2].endsWith("). It did not answer whether " + name +
                                      " was posted: do not enter it again. Connect again now? Every open window "
                                      "is closed and you log on again. Then you are told whether it was."))
            << texts[2].toStdString();
        EXPECT_EQ(texts[3], "Dlg_Logon");
        EXPECT_EQ(texts[4], c.told);
        EXPECT_FALSE(texts.join('|').contains("no files have been updated")) << texts.join('|').toStdString();
        EXPECT_TRUE(w->loggedOn());
        EXPECT_TRUE(db::lostCommits().empty());
    }
    // Told it was not posted, the user enters it again: two receipts of 66.66, one per entry.
    openFile();
    prompter.clear();
    prompter.answer(BtnYes);
    postReceipt();
    EXPECT_EQ(prompter.lastText(), "This receipt has been posted successfully!");
    EXPECT_EQ(db::queryValue(*dm->defaultTx, "SELECT COUNT(*) FROM RECEIPT WHERE AMOUNT = 66.66").toInt(), 2);
    EXPECT_EQ(db::queryValue(*dm->defaultTx, "SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 2);
}
