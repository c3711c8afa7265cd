#pragma once
// The private servers that scripts/test.sh starts once for a test run: a
// Firebird server on 127.0.0.1 (several workstations over TCP/IP) and a CUPS
// scheduler with a queue that writes each job to a file. A test that needs
// one skips, saying why, when the run has none.
#include "platform/ini/protected_settings.h"

#include <QString>

#include <optional>

namespace qm::test {

struct FirebirdServer {
    QString server;      // "127.0.0.1/PORT": the server part of a connection string
    QString secretsFile; // a protected settings file with the server's credentials
    DatabaseCredentials credentials;
};

// The run's Firebird server; nothing, with `why` set, when there is none.
std::optional<FirebirdServer> firebirdServer(QString* why);

struct PrintQueue {
    QString name;   // the queue's name on the scheduler named by CUPS_SERVER
    QString output; // the file each job of the queue is written to
};

std::optional<PrintQueue> printQueue(QString* why);

} // namespace qm::test
