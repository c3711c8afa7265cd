#include "support/test_servers.h"

#include <QFileInfo>

namespace qm::test {

namespace {
// Why a server the run should have started is not there: the start script's
// own reason, else that this run started none.
QString missing(const char* errorVariable, const QString& what)
{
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
    if (s.server.isEmpty() || s.secretsFile.isEmpty()) {
        *why = missing("QUILLMAR_TEST_FIREBIRD_ERROR", what);
        return std::nullopt;
    }
    try {
        s.credentials = ProtectedSettings(s.secretsFile).databaseCredentials();
    } catch (const ProtectedSettingsError& e) {
        *why = QStringLiteral("%1's credentials cannot be read: %2").arg(what, e.text());
        return std::nullopt;
    }
    return s;
}

std::optional<PrintQueue> printQueue(QString* why)
{
    PrintQueue q;
    q.name = qEnvironmentVariable("QUILLMAR_TEST_PRINT_QUEUE");
    q.output = qEnvironmentVariable("QUILLMAR_TEST_PRINT_OUTPUT");
    if (q.name.isEmpty() || q.output.isEmpty() || qEnvironmentVariable("CUPS_SERVER").isEmpty()) {
        *why = missing("QUILLMAR_TEST_PRINT_ERROR", QStringLiteral("The private CUPS queue"));
        return std::nullopt;
    }
    if (!QFileInfo(QFileInfo(q.output).absolutePath()).isDir()) {
        *why = QStringLiteral("The private CUPS queue's output folder %1 is missing").arg(q.output);
        return std::nullopt;
    }
    return q;
}

} // namespace qm::test
