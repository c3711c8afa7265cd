#pragma once
// The office database's schema and the making of new databases.
#include "platform/db/firebird.h"

namespace qm::db {

QString officeSchemaSql();
QString archiveSchemaSql();

// The tables of the office database in schema order.
QStringList officeTables();

struct NewOfficeOptions {
    QString path;            // database file, or server:path
    QString user = QStringLiteral("SYSDBA");
    QString password;        // database password (ignored by the embedded engine)
    QString adminPassword;   // password of the user "Administrator"
    QString version;         // CURRENTEXEVERSION and CURRENTDBVERSION
};

// Creates the database, its schema, the CONTROL row and the Administrator.
// On a failure it catches nothing is left at a local path; a process killed
// part-way leaves the file as far as it got, so a database that must appear
// only whole is made at a NewDatabaseFile's work path.
ConnectionPtr createOfficeDatabase(const NewOfficeOptions& o);

// Seeds an empty schema: the CONTROL row and the Administrator user.
void seedOfficeDatabase(Transaction& tx, const QString& adminPassword, const QString& version);

// Creates an archive database (dialect 3) with its tables. A local one is
// made beside its name and appears there only whole; a link or file standing
// at the name is refused (DbError).
ConnectionPtr createArchiveDatabase(const ConnectParams& p);

// Adds to an archive database made by an older program the tables (and
// their indexes) and the primary and unique keys of the archive schema that
// it lacks. A key whose columns hold a value more than once is not added:
// each such value is reported instead (one line each, for the log) and the
// key is tried again next time. Harmless when it has them all.
QStringList upgradeArchiveDatabase(const ConnectionPtr& archive);

// The office database's table of the moves to and from the archive database
// that are under way (two_phase_transaction.h). Not one of officeTables():
// an office database made or backed up before it existed is whole without
// it, and gets it from addMovePairTable before its first move.
inline const QString kMovePairTable = QStringLiteral("TWOPHASEMOVE");
void addMovePairTable(const ConnectionPtr& office);

// The office database's table that ties each payment's cancellation to its
// own "CX" credit. Not one of officeTables() either: a database made or
// backed up before it existed is whole without it, and gets it from
// addCancellationLinkTable when the program connects (and before a
// cancellation or a reset writes it).
inline const QString kCancellationLinkTable = QStringLiteral("CANCELLATIONLINK");
void addCancellationLinkTable(const ConnectionPtr& office);

} // namespace qm::db
