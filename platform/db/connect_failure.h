#pragma once
// Why an attachment to the office database failed, in words a user can act
// on: the programs keep their own "Failed to Connect ..." text and add this.
#include <QString>

#include <exception>

namespace qm::db {

enum class ConnectFailureKind {
    Unreachable,  // no server, no file: the programs' own text says it all
    LoginRefused, // the server refused the user name or password
    OtherEngine,  // another program holds the file with an engine of its own
    NoPermission, // the login may not read the office's tables
    Other,        // anything else the engine said
};

struct ConnectFailure {
    ConnectFailureKind kind = ConnectFailureKind::Unreachable;
    QString reason; // empty for Unreachable; else a sentence or two to add
};

ConnectFailure connectFailure(const std::exception& e);

} // namespace qm::db
