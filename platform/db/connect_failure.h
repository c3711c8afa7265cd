#pragma once
// Why an attachment to the office database failed, in words a user can act
// on: the programs keep their own "Failed to Connect ..." text and add this.
#include <QString>

#include <exception>

namespace qm::db {

enum class ConnectFailureKind {
    Unreachable,  // no server answered: the programs' own text says it all
    MissingFile,  // the server (or the embedded engine) found no database file there, or could not open it
    LoginRefused, // the server refused the user name or password
    Refused,      // this system refused the attach itself (another engine root holds the file): its own words
    OtherEngine,  // another program holds the file with an engine of its own
    NoPermission, // the login may not read the office's tables
    Other,        // anything else the engine said
};

struct ConnectFailure {
    ConnectFailureKind kind = ConnectFailureKind::Unreachable;
    QString reason; // empty for Unreachable; else a sentence or two to add
};

ConnectFailure connectFailure(const std::exception& e);

// What a program says when its attach failed: its own `head` ("Failed to
// Connect to \\server\path"), then its `unreachable` words ("The server may
// be down ...") only where the server may indeed be down; a missing file, a
// refused login and a refusal of this system's own say what happened instead.
QString connectFailureText(const QString& head, const QString& unreachable, const ConnectFailure& f);

} // namespace qm::db
