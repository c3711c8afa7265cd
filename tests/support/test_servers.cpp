/*
 * Finds the test run's shared Firebird server and CUPS queue from environment variables that are
 * set before the run, and drives a test's own Firebird server through a shell script.
 * firebirdServer and printQueue each return nothing, with a reason in `why`, when a variable is
 * empty or a needed read fails, so the test can skip with that reason. PrivateFirebirdServer runs
 * the script with start, stop or restart and its temporary folder's path. start then reads the
 * address from the env file the script left in that folder, and the credentials from the protected
 * settings file there.
 */
#include "support/test_servers.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace qm::test {

namespace {
// Why a server the run should have started is not there: the start script's
// own reason, else that this run started none.
QString missing(const char* errorVariable, const QString& what)
{
    // An unset or empty error variable means the start script reported no failure, so the second
    // message puts the blame on the run instead.
    const QString error = qEnvironmentVariable(errorVariable);
    if (!error.isEmpty())
        return QStringLiteral("%1 could not start: %2").arg(what, error);
    return QStringLiteral("%1 was not started for this run (scripts/test.sh starts one before ctest)").arg(what);
}
} // namespace

std::optional<FirebirdServer> firebirdServer(QString* why)
{
    const QString what = QStringLiteral("The private Firebird server");
    FirebirdServer s;
    s.server = qEnvironmentVariable("QUILLMAR_TEST_FIREBIRD_SERVER");
    s.secretsFile = qEnvironmentVariable("QUILLMAR_TEST_FIREBIRD_SECRETS");
    // Both variables are needed. If either is empty, there is no server, and the reason comes from
    // QUILLMAR_TEST_FIREBIRD_ERROR.
    if (s.server.isEmpty() || s.secretsFile.isEmpty()) {
        *why = missing("QUILLMAR_TEST_FIREBIRD_ERROR", what);
        return std::nullopt;
    }
    try {
        // Reading can throw ProtectedSettingsError, which is turned into a reason here rather than
        // failing the test.
        s.credentials = ProtectedSettings(s.secretsFile).databaseCredentials();
    } catch (const ProtectedSettingsError& e) {
        *why = QStringLiteral("%1's credentials cannot be read: %2").arg(what, e.text());
        return std::nullopt;
    }
    return s;
}

PrivateFirebirdServer::~PrivateFirebirdServer()
{
    QString output;
    // m_started is set as soon as the start script succeeds, so a server whose env file or
    // credentials then failed to read is still stopped. The output is thrown away.
    if (m_started)
        script(QStringLiteral("stop"), &output);
}

bool PrivateFirebirdServer::script(const QString& command, QString* output)
{
    QProcess p;
    // Merged channels put stderr into the same read, so `output` holds everything the script
    // printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {QStringLiteral(QUILLMAR_SOURCE_DIR "/scripts/firebird-server.sh"), command, m_dir.path()});
    // The wait is 120000 ms, which is two minutes. A script still running then yields false, but
    // what it printed so far is still returned.
    const bool ended = p.waitForFinished(120000);
    *output = QString::fromLocal8Bit(p.readAll());
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PrivateFirebirdServer::start(QString* why)
{
    if (!script(QStringLiteral("start"), why))
        return false;
    m_started = true;
    QFile env(m_dir.filePath(QStringLiteral("env")));
    if (!env.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("the server's env file cannot be read");
        return false;
    }
    const QString text = QString::fromLocal8Bit(env.readAll());
    // The address is the first non-blank run after the key. With no match, captured(1) is empty,
    // which is handled below.
    server = QRegularExpression(QStringLiteral("QUILLMAR_TEST_FIREBIRD_SERVER=(\\S+)")).match(text).captured(1);
    try {
        credentials = ProtectedSettings(m_dir.filePath(ProtectedSettings::kFileName)).databaseCredentials();
    } catch (const ProtectedSettingsError& e) {
        *why = e.text();
        return false;
    }
    // The credentials are read first, so a credentials error wins over a missing address. Without
    // an address, the whole env file text becomes the reason.
    if (server.isEmpty())
        *why = text;
    return !server.isEmpty();
}

bool PrivateFirebirdServer::stop(QString* output) { return script(QStringLiteral("stop"), output); }

bool PrivateFirebirdServer::restart(QString* output) { return script(QStringLiteral("restart"), output); }

std::optional<PrintQueue> printQueue(QString* why)
{
    PrintQueue q;
    q.name = qEnvironmentVariable("QUILLMAR_TEST_PRINT_QUEUE");
    q.output = qEnvironmentVariable("QUILLMAR_TEST_PRINT_OUTPUT");
    // CUPS_SERVER must be set too, because the queue name only means something on that scheduler;
    // it is checked but not kept.
    if (q.name.isEmpty() || q.output.isEmpty() || qEnvironmentVariable("CUPS_SERVER").isEmpty()) {
        *why = missing("QUILLMAR_TEST_PRINT_ERROR", QStringLiteral("The private CUPS queue"));
        return std::nullopt;
    }
    // Only the output file's folder is checked, and the file need not exist yet. For example,
    // "/tmp/q/jobs.prn" needs "/tmp/q" to be a directory.
    if (!QFileInfo(QFileInfo(q.output).absolutePath()).isDir()) {
        *why = QStringLiteral("The private CUPS queue's output folder %1 is missing").arg(q.output);
        return std::nullopt;
    }
    return q;
}

} // namespace qm::test
