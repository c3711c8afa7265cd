#pragma once
// The main program's lines in the archive log ("archive.txt" in the shared
// home folder's upgrade folder, the log the maintenance program's "View
// Archive Log" shows): what the limbo recovery and the archive's upgrade did.
#include <QStringList>

namespace qm {

// Appends a dated heading and the lines; nothing when there are none. A log
// that cannot be written is passed over: the lines are no reason to stop.
void appendArchiveLog(const QString& title, const QStringList& lines);

} // namespace qm
