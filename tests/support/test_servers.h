#pragma once
// The private servers that scripts/test.sh starts once for a test run: a
// Firebird server on 127.0.0.1 (several workstations over TCP/IP) and a CUPS
// scheduler with a queue that writes each job to a file. A test that needs
// one skips, saying why, when the run has none.
#include "platform/ini/protected_settings.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace qm::test {

struct FirebirdServer {
    QString server;      // "127.0.0.1/PORT": the server part of a connection string
    QString secretsFile; // a protected settings file with the server's credentials
    DatabaseCredentials credentials;
};

// The run's Firebird server; nothing, with `why` set, when there is none.
std::optional<FirebirdServer> firebirdServer(QString* why);

// A Firebird server of the test's own (scripts/firebird-server.sh in a
// folder of its own), which the test stops and starts again on the same port
// to cut its workstations off. Stopped when it goes.
class PrivateFirebirdServer {
public:
    ~PrivateFirebirdServer();
    // False, with the script's output in `why`, when it could not start.
    bool start(QString* why);
    bool stop(QString* output);
    bool restart(QString* output);
    QString folder() const { return m_dir.path(); }

    QString server; // "127.0.0.1/PORT"
    DatabaseCredentials credentials;

private:
    bool script(const QString& command, QString* output);
    QTemporaryDir m_dir;
    bool m_started = false;
};

struct PrintQueue {
    QString name;   // the queue's name on the scheduler named by CUPS_SERVER
    QString output; // the file each job of the queue is written to
};

std::optional<PrintQueue> printQueue(QString* why);

} // namespace qm::test
