#pragma once
// A program killed in the middle of moving a file between the office
// database and its archive database: the test binary runs itself as a
// child (the test ArchiveChild.RunsTheCommand, which comes with this helper)
// that starts an archive command and dies as a kill -9 would leave it,
// either at a named step of the two-phase commit or of the limbo recovery
// (two_phase_transaction.h), or inside the engine, just before its N-th
// write of a database page after such a step.
//
// The embedded engine lets one process at a time open a file: the caller
// lets go of both databases before, and attaches again after.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qm::test {

// `command` is "archive" (Archive Closed Files), "restore" (Restore All
// Archived Files), "recover" (the limbo check every start of either program
// makes) or "legacy" (every closed file set "Archived" and a row put in the
// archive's TFILE through one handle over both databases, as moves were once
// made, killed once both are prepared; `step` is then not used); `archive`
// the archive database's path. Returns the child's exit status: 75 when the
// step seam ended it, 0 when the command ran to its end.
int runKilledArchiveCommand(const QString& office, const QString& archive, const QString& command,
                            const QString& step);

struct WriteKill {
    int status = -1; // 76: ended at the chosen write; 0: the command ran to its end
    long writes = 0; // when it ran to its end: the writes it made after the step
};
// The same, killed just before the engine's write number `write` (0 is the
// first) counted from the first time the command passes `step`; a negative
// `write` lets the command run through and counts its writes.
WriteKill runArchiveCommandKilledAtWrite(const QString& office, const QString& archive, const QString& command,
                                         const QString& step, long write);

// The same command in a child left running beside other processes on one
// engine, as workstations share it (Classic mode, the engine root `root`
// made by makeClassicEngineRoot, its lock folder): the child waits at each
// named step of its two-phase commit or limbo recovery ("step", or "step#n"
// for its n-th passing) until the test lets it go on, and dies at
// `crashStep` (when given) as runKilledArchiveCommand's child does.
class SideBySideArchiveCommand {
public:
    SideBySideArchiveCommand(const QString& root, const QString& office, const QString& archive,
                             const QString& command, const QStringList& pauses, const QString& crashStep = {});
    ~SideBySideArchiveCommand(); // a child still running is killed
    // Waits until the child waits at `pause`; false when it ended first.
    bool waitsAt(const QString& pause);
    void goOn(const QString& pause);
    // Waits for its end: its exit status (75 at the crash step, 0 at the end).
    int finish();

private:
    QTemporaryDir m_signals;
    QProcess m_child;
};

} // namespace qm::test
