#pragma once
// The working folder of letters (TempDocPath): the stored value (often a
// Windows path such as "C:\TEMP\") as a local folder, created at start-up
// when it is missing.
#include <QString>

namespace qm {

struct WorkFolder {
    bool ok = false;
    QString folder;  // the local folder, ending in "/", when ok
    QString message; // the error to report when not ok
};

// This user's private temporary folder (mode 0700, owned by the user, not a
// link), created when missing; empty when it cannot be had safely.
QString privateWorkFolder();

// The stored TempDocPath as a local folder:
// - mapped through [DriveMap] (a Unix path stays as it is);
// - the stored default "C:\TEMP\" (or an empty value) that maps nowhere
//   stands for this user's private temporary folder;
// - a folder that does not exist is created, one level only (its parent
//   must exist). When it neither exists nor can be made the message is
//   <stored> + " does not exist, tried to create it but was unsuccessful!".
WorkFolder prepareTempDocPath(const QString& stored);

} // namespace qm
