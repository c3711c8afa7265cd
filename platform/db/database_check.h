#pragma once
// The check a database file passes before it takes the place of a live one
// (a restore, a rollback): it attaches, every table of its schema is there,
// an office database has its CONTROL row, and the rows of the main tables
// are counted for the log.
#include "platform/db/firebird.h"

#include <QStringList>

namespace qm::db {

enum class DatabaseKind { Office, Archive };

// The tables of the archive schema, as its script names them.
QStringList archiveTables();

// Attaches `p` (the dialect is the kind's own) and checks the database.
// Returns the log lines: one "TABLE: n rows" for each main table. Throws
// DbError saying what is wrong when it cannot be attached, a table is
// missing or CONTROL has no row.
QStringList checkDatabaseFile(const ConnectParams& p, DatabaseKind kind);

// What a program starting on `conn` tells the user when it is not a finished
// office database (a table of the schema or the CONTROL row is missing);
// empty when it is one, or when it cannot be read at all.
QString unfinishedOfficeDatabase(const ConnectionPtr& conn);

} // namespace qm::db
