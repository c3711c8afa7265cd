#pragma once
// The files an interest or fee run goes over: open files, optionally of one
// file type, never a holding account, in file-number order.
#include "platform/db/firebird.h"

#include <QString>

#include <vector>

namespace qm::trust {

struct RunFile {
    QString fileNumber; // as stored, padded
    QString lastName;   // of the file's main client; empty without one
    bool operator==(const RunFile&) const = default;
};

// `fileType` empty selects open files of every type.
std::vector<RunFile> SelectRunFiles(db::Transaction& tx, const QString& fileType);

} // namespace qm::trust
