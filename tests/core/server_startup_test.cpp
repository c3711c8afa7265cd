// The program's start-up on a server profile (cpTCP_IP, "server:path") against
// the private Firebird server of the test run: the credentials come from the
// protected settings file, the connection is a TCP/IP client of the server,
// and a password the server refuses leads to the server-connection dialog.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/server_connection_dialog.h"
#include "platform/ini/protected_settings.h"
#include "support/main_form_fixture.h"
#include "support/test_servers.h"

#include <QDialog>
#include <QPlainTextEdit>

#include <memory>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

class ServerStartup : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        QString why;
        server = firebirdServer(&why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        office = std::make_unique<TempDatabase>(server->server, server->credentials.user, server->credentials.password);
        // The office database is the server's; the local one stays unused.
        writeRawIni(QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=%1\nServerPath=%2\n"
                                   "ServerProtocol=cpTCP_IP\n[Word]\nTempDocPath=%3/work/\n")
                        .arg(server->server, office->path(), iniDir())
                        .toUtf8());
    }

    std::optional<FirebirdServer> server;
    std::unique_ptr<TempDatabase> office;
};

} // namespace

TEST_F(ServerStartup, ConnectsOverTcpWithTheProtectedCredentials)
{
    const struct {
        const char* name;
        bool rightPassword;
    } cases[] = {{"the server's password", true}, {"a password the server refuses", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        g::resetGlobals();
        ProtectedSettings secrets(iniDir() + "/" + ProtectedSettings::kFileName);
        secrets.setDatabaseCredentials({server->credentials.user,
                                        c.rightPassword ? server->credentials.password : QStringLiteral("not-it")});
        QString memo;
        if (!c.rightPassword)
            prompter.dialog([&](QDialog& d) {
                memo = dynamic_cast<TDlg_ServerConnection&>(d).memo_ErrorMessage->toPlainText();
                return QDialog::Rejected;
            });
        start();
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
        EXPECT_EQ(dm->databaseName(), server->server + ":" + office->path());
        if (c.rightPassword) {
            ASSERT_TRUE(g::DatabaseConnected);
            db::Transaction tx(dm->dbQuillMar, db::TxKind::ReadCommitted);
            EXPECT_TRUE(db::queryValue(tx, "SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                           "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                            .toString()
                            .startsWith("TCP"));
            tx.commit();
            logOn();
            EXPECT_TRUE(w->loggedOn());
            EXPECT_EQ(g::CurrentUser, "Administrator");
        } else {
            EXPECT_FALSE(g::DatabaseConnected);
            EXPECT_EQ(g::CurrentUser, g::kExitRequest);
            // The server answered: its refusal, not a server that may be down.
            EXPECT_TRUE(memo.startsWith("Failed to Connect to \\\\" + server->server + "\\" + office->path() +
                                        " The server refused the user name or password"))
                << memo.toStdString();
        }
        w.reset();
        dm->disconnect();
    }
}
