// A workstation whose database server goes away and comes back: the first
// command that meets the lost connection leads to one offer to connect
// again; on Yes the connection dialog retries until the server is back and
// the user logs on again. Runs on a private server of its own, stopped and
// started again on the same port (scripts/firebird-server.sh).
#include "core/data_module.h"
#include "core/globals.h"
#include "core/server_connection_dialog.h"
#include "platform/ini/protected_settings.h"
#include "engine/receipt_posting.h"
#include "platform/db/lost_commits.h"
#include "support/main_form_fixture.h"
#include "support/sample_postings.h"
#include "support/tcp_relay.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

const QString kScript = QStringLiteral(QUILLMAR_SOURCE_DIR "/scripts/firebird-server.sh");

// Runs the server script; its output when it failed.
bool serverScript(const QString& command, const QString& dir, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("bash", {kScript, command, dir});
    const bool ended = p.waitForFinished(120000);
    *output = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class ConnectionLost : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        QString output;
        if (!serverScript("start", serverDir.path(), &output))
            GTEST_SKIP() << "a private Firebird server of this test could not start: " << output.toStdString();
        started = true;
        QFile env(serverDir.filePath("env"));
        ASSERT_TRUE(env.open(QIODevice::ReadOnly));
        const QString text = QString::fromLocal8Bit(env.readAll());
        server = QRegularExpression("QUILLMAR_TEST_FIREBIRD_SERVER=(\\S+)").match(text).captured(1);
        credentials = ProtectedSettings(serverDir.filePath(ProtectedSettings::kFileName)).databaseCredentials();
        ASSERT_FALSE(server.isEmpty()) << text.toStdString();
    }
    void TearDown() override
    {
        w.reset();
        if (dm)
            dm->disconnect();
        office.reset();
        QString output;
        if (started)
            serverScript("stop", serverDir.path(), &output);
        MainFormFixture::TearDown();
    }

    QTemporaryDir serverDir;
    bool started = false;
    QString server;
    DatabaseCredentials credentials;
    std::unique_ptr<TempDatabase> office;
};

} // namespace

TEST_F(ConnectionLost, TheWorkstationSaysSoAndConnectsAgainOnceTheServerIsBack)
{
    office = std::make_unique<TempDatabase>(server, credentials.user, credentials.password);
    {
        db::Transaction tx(office->conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET EASYSETUPCOMPLETE = 1");
        tx.commit();
    }
    office->detachFirst();
    writeRawIni(QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=%1\nServerPath=%2\n"
                               "ServerProtocol=cpTCP_IP\n[Word]\nTempDocPath=%3/work/\n")
                    .arg(server, office->path(), iniDir())
                    .toUtf8());
    ProtectedSettings(iniDir() + "/" + ProtectedSettings::kFileName).setDatabaseCredentials(credentials);
    start();
    ASSERT_TRUE(g::DatabaseConnected) << prompter.texts().join('|').toStdString();
    logOn();
    ASSERT_TRUE(w->loggedOn());

    QString output;
    ASSERT_TRUE(serverScript("stop", serverDir.path(), &output)) << output.toStdString();
    // Yes to the offer; the server is still away at the first try, back at the second.
    prompter.clear();
    prompter.answer(BtnYes);
    QStringList memos;
    prompter.dialog([&](QDialog& d) {
        memos << dynamic_cast<TDlg_ServerConnection&>(d).memo_ErrorMessage->toPlainText();
        EXPECT_TRUE(serverScript("restart", serverDir.path(), &output)) << output.toStdString();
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

// A receipt whose commit reached the server but whose answer was lost: the
// offer to connect again does not say "not saved" but names the receipt,
// and once logged on again the workstation says it was posted.
TEST_F(ConnectionLost, APostingWhoseAnswerWasLostIsToldOnceConnectedAgain)
{
    office = std::make_unique<TempDatabase>(server, credentials.user, credentials.password);
    {
        db::Transaction tx(office->conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET EASYSETUPCOMPLETE = 1, LASTRECEIPTNO = 376");
        tx.commit();
    }
    office->detachFirst();
    test::TcpRelay relay(server.section('/', 1).toUShort());
    const QString viaRelay = QStringLiteral("127.0.0.1/%1").arg(relay.port());
    writeRawIni(QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=%1\nServerPath=%2\n"
                               "ServerProtocol=cpTCP_IP\n[Word]\nTempDocPath=%3/work/\n")
                    .arg(viaRelay, office->path(), iniDir())
                    .toUtf8());
    ProtectedSettings(iniDir() + "/" + ProtectedSettings::kFileName).setDatabaseCredentials(credentials);
    start();
    ASSERT_TRUE(g::DatabaseConnected) << prompter.texts().join('|').toStdString();
    logOn();
    ASSERT_TRUE(w->loggedOn());

    prompter.clear();
    prompter.answer(BtnYes);
    prompter.dialog(logonAs("Administrator"));
    trust::PostingTransaction::setBeforeCommit([&] { relay.cutAtNextRequest(test::TcpRelay::Cut::AnswerLost); });
    trust::PostingTransaction pt(*dm->dbtr_QuillMar, trust::ReceiptPosting::texts());
    trust::ReceiptPosting r = test::sampleReceipt("         1", QDateTime(QDate(2024, 3, 1), QTime(10, 0)), 66.66);
    EXPECT_EQ(pt.run([&](trust::PostingContext& c) { r.write(c); }), trust::PostingOutcome::Unknown);
    trust::PostingTransaction::setBeforeCommit({});
    EXPECT_EQ(pt.decision().text, trust::unknownOutcomeText("receipt 377"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    const QStringList texts = prompter.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join('|').toStdString();
    EXPECT_EQ(texts[0], "The connection to the database server " + viaRelay + " was lost (" + pt.failure() +
                            "). It did not answer whether receipt 377 was posted: do not enter it again. Connect "
                            "again now? Every open window is closed and you log on again. Then you are told "
                            "whether it was.");
    EXPECT_EQ(texts[1], "Dlg_Logon");
    EXPECT_EQ(texts[2], "Receipt 377 was posted before the connection was lost.");
    EXPECT_TRUE(prompter.done()) << texts.join('|').toStdString();
    EXPECT_TRUE(w->loggedOn());
    EXPECT_TRUE(db::lostCommits().empty());
    EXPECT_EQ(db::queryValue(*dm->defaultTx, "SELECT COUNT(*) FROM RECEIPT").toInt(), 1);
}
