#pragma once
// The folders of a workstation set up through the connection dialog alone
// (no settings script ran): where its reports, templates and letters' work
// go, kept in QUILLMAR.INI like the script would have written them.
#include <QString>
#include <QStringList>

namespace qm {

// The shipped folder `name` ("reports", "templates") beside the program's
// folder, else in the checkout it was built from; empty when neither is there.
QString shippedFolder(const QString& name);

// After the site options are loaded: every folder setting the workstation
// lacks gets a folder under the office's data folder (`dataFolder`), made
// when missing, and is written to QUILLMAR.INI and the globals:
// - [Directories] ReportsDir and TemplateDir when neither the INI nor
//   CONTROL names one, filled from the shipped folders (a report or
//   template already there is kept);
// - [Word] TempDocPath and [Backup] TempBackupPath when the INI has none;
// - for a profile of the embedded engine, [<alias>] ServerHome and
//   ArchivePath when missing: the data folder is the office's home. A
//   server profile's shared folders are the server's, written by
//   scripts/workstation-settings.sh, never guessed here.
// Returns the keys written ("Directories/ReportsDir", ...).
QStringList ensureWorkstationFolders(const QString& dataFolder);

} // namespace qm
