#pragma once
// A new database file that appears under its name only when it is whole.
// The database is made in a fresh private folder beside its name (made with
// mkdtemp, so no link another user placed can lead it elsewhere) and moved to
// its name by one rename that never replaces anything standing there: a
// program killed part-way leaves nothing under the name, and the next run
// makes the database afresh. The folder of a run that was killed is removed
// by the next run (each run holds a lock on its folder while it works).
#include <QString>

#include <optional>

namespace qm::db {

// Set to the name of a step ("created", "schema", "seeded", "precedents"),
// the process making a database ends there at once, as a kill would leave it
// (only while QUILLMAR_TEST_SEAMS is "1" too, see stopAtStep).
inline constexpr const char* kCreationStopVariable = "QUILLMAR_CREATION_STOP_AFTER";
// Ends the process when kCreationStopVariable names `step`.
void creationStep(const char* step);

class NewDatabaseFile {
public:
    // `path` is a local path. Refused (error() set) when anything stands at
    // the name, a link too, or the folder beside it cannot be made.
    explicit NewDatabaseFile(QString path);
    // Unless put in place: the unfinished database and its folder are removed.
    ~NewDatabaseFile();
    NewDatabaseFile(const NewDatabaseFile&) = delete;
    NewDatabaseFile& operator=(const NewDatabaseFile&) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Where the database is made until it is whole.
    QString workPath() const;
    // Moves the whole database to its name (the caller has detached from it).
    // The error text, else nothing.
    std::optional<QString> putInPlace();

private:
    QString m_path;
    QString m_folder;
    int m_lock = -1;
    bool m_placed = false;
    QString m_error;
};

// Whether `database` names a database on a server ("host:path", or a path
// the engine reaches through a server) rather than a file of this computer.
bool isServerPath(const QString& database);

} // namespace qm::db
