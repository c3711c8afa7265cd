#pragma once
// Deleting a file from the supervisor options: only a file that never held
// money or documents, so no ledger, report or reconciliation ever loses a row
// it counted. The file's clients stay; its cross-references, notes and
// letters go with it.
#include "engine/decision.h"
#include "platform/db/firebird.h"

namespace qm::trust {

// The number typed on the page as it is looked up: "%10.10s" of the text
// trimmed (right-aligned in ten characters, cut to ten).
QString deletionFileNumber(const QString& typed);

struct FileToDelete {
    bool found = false;
    QString fileNumber;   // as stored
    QString mainLastName; // TFILE.MAINVLASTNAME
};
// Looks the file up as `tx` sees the database now (the transaction is refreshed).
FileToDelete lookUpFileToDelete(db::Transaction& tx, const QString& typed);
// "File No: " + the number trimmed + " not found!"
QString fileNotFoundText(const QString& fileNumber);

// Deletes the file `fileNumber` (as stored) in one transaction of `tx`:
// Refused when it is "Archived" or has LEDGER, RECEIPT, CHEQUE, GENJNL (on
// either side), TEMPRECEIPT (an opening balance waiting for the setup
// assistant) or DOCUMENT rows, or when another workstation has it open (its
// TFILE row is locked). Without `confirmed` it stops there with the question
// to ask (nothing written); with it, deletes TFILE, VFXREF, PFXREF, FILENOTES
// and LASSIGN rows of the file and commits. Failed, rolled back, on a
// database error. `tx` is left ended.
Decision deleteFile(db::Transaction& tx, const QString& fileNumber, bool confirmed);

} // namespace qm::trust
