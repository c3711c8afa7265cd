#pragma once
// A program killed in the middle of moving a file between the office
// database and its archive database: the test binary runs itself as a
// child (the test ArchiveChild.RunsTheCommand, which comes with this helper)
// that starts an archive command and dies at the named step of its first
// file's two-phase commit ("prepared-first", "prepared-second",
// "committed-first"), as a kill -9 would leave it.
//
// The embedded engine lets one process at a time open a file: the caller
// lets go of both databases before, and attaches again after.
#include <QString>

namespace qm::test {

// `command` is "archive" (Archive Closed Files), "restore" (Restore All
// Archived Files) or "legacy" (every closed file set "Archived" and a row
// put in the archive's TFILE through one handle over both databases, as
// moves were once made, killed once both are prepared; `step` is then not
// used); `archive` the archive database's path. Returns the child's exit
// status (75 when the seam ended it).
int runKilledArchiveCommand(const QString& office, const QString& archive, const QString& command,
                            const QString& step);

} // namespace qm::test
