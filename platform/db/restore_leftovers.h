#pragma once
// A restore writes the new database beside the live one under the name
// "<name>.restoring.<ext>" (numbered, "<name>.restoring.2.<ext>", when an
// earlier one is still there) and renames it over the live file only
// once it is whole and checked. A file of that name still there later is
// what a restore left when it was cut off (power, kill): it may hold the
// only good copy of something, so it is reported at every start of either
// program and never deleted unseen.
#include "platform/db/connection_string.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace qm::db {

// The entry (a local path, "server:path" or "\\server\C$\...") with `tag`
// put before the file name's extension: "office.fdb" -> "office.tag.fdb".
QString siblingEntry(const QString& entry, const QString& tag);

// The name tag of a restore's new database.
inline const QString kRestoringTag = QStringLiteral("restoring");

// The entry (a local path or "server:path") of a restore's new database
// beside `database`: the first name, or the `n`th when earlier ones are taken.
QString restoringEntry(const QString& database, int n = 1);

// The left-over restores beside a database file of this computer, oldest first.
QStringList leftOverRestores(const QString& databaseFile);

// The warning that names them.
QString leftOverRestoresText(const QStringList& files);

// A restore shuts the database down just before its swap and brings it
// online after (so does the Database Utility's Check/Fix when told to shut
// the database down). Meanwhile a note beside the database,
// "<file>.restore-shutdown", names the files it shut down (the database and
// its kept copy beside it), and the process doing it holds a lock on the
// note: a process killed there leaves the database shut down and lets go of
// the lock, and the next start of either program finds the note and brings
// them online. A note is trusted only as the office's own (a plain file of
// this user or root, small, written by nobody else) and only for the
// database it sits beside and that database's copies.
QString restoreShutdownNote(const QString& databaseFile);
// The note while its writer holds it; the lock goes with the object (the
// note stays unless cleared).
class ShutdownNote {
public:
    ShutdownNote(QString databaseFile, int fd) : m_database(std::move(databaseFile)), m_fd(fd) {}
    ~ShutdownNote();
    ShutdownNote(const ShutdownNote&) = delete;
    ShutdownNote& operator=(const ShutdownNote&) = delete;
    // Removes the note: what it names is online again.
    void clear();

private:
    QString m_database;
    int m_fd;
};
// Writes the note (created afresh, never through a link) and holds it; null
// with `error` set when it cannot.
std::unique_ptr<ShutdownNote> noteRestoreShutdown(const QString& databaseFile, const QStringList& files,
                                                  QString* error = nullptr);
void clearRestoreShutdownNote(const QString& databaseFile);
// The files a note left by a restore that never finished names (none while
// the process that wrote it still holds it, or when it is not a note to trust).
QStringList filesShutDownByCutOffRestore(const QString& databaseFile);
// Brings online the files a cut-off restore left shut down beside
// `databaseFile` (through `server`'s service manager, the embedded engine
// when empty) and removes its note; returns what to tell, empty when there
// was no such note.
QString bringOnlineAfterCutOffRestore(const QString& databaseFile, const QString& server = {},
                                      const QString& user = QStringLiteral("SYSDBA"), const QString& password = {});

// Warns through the prompter of every left-over restore beside the given
// database files (empty names skipped), and of a database such a restore
// left shut down, which it brings online first.
void reportLeftOverRestores(const QStringList& databaseFiles, const std::function<void()>& beforeWarning = {});
// The same for the databases of a server profile (its database and its
// archive database, paths on its server) that this computer reaches. Both
// programs call it at start, before they attach; `beforeWarning` (when set)
// runs just before the warning is shown (a splash window steps aside).
void reportLeftOverRestores(ServerProtocolKind protocol, const QString& server, const QStringList& databasePaths,
                            const std::function<void()>& beforeWarning = {},
                            const QString& user = QStringLiteral("SYSDBA"), const QString& password = {});

} // namespace qm::db
