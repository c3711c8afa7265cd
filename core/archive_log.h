#pragma once
// The main program's lines in the archive log ("archive.txt" in the shared
// home folder's upgrade folder, the log the maintenance program's "View
// Archive Log" shows): what the limbo recovery and the archive's upgrade did.
#include <QStringList>

#include <optional>

namespace qm {

// Appends a dated heading and the lines; nothing when there are none. A log
// that cannot be written (a link standing at its name is not followed) is no
// reason to stop: a warning says why, and the reason is returned.
std::optional<QString> appendArchiveLog(const QString& title, const QStringList& lines);

} // namespace qm
