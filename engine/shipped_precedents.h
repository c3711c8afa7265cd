#pragma once
// The letter precedents a new office starts with: every Word template in a
// sub-folder of the templates folder becomes a precedent of the letter group
// of that folder's name, read in as the Template Wizard reads a template
// (one LETTER row, one LVARS row per field) and left where letter creation
// opens it.
#include "engine/decision.h"

#include <QString>
#include <QStringList>

namespace qm::db {
class Transaction;
} // namespace qm::db

namespace qm::letters {

struct ShippedPrecedents {
    Decision decision;       // failed with the reason when the folder cannot be read
    QStringList imported;    // the letter names read in
    QStringList notes;       // templates left out, each with its reason
};

// "WelcomeLetter.docx" -> "Welcome Letter": the file name without its
// suffix, a blank before each capital that follows a small letter.
QString letterNameOfTemplate(const QString& fileName);

// Reads in the ".docx" templates of each sub-folder of `templateFolder` (a
// local folder): a group of the folder's name is made when there is none,
// and a precedent of the same letter name is rewritten. `tx` is a snapshot
// transaction; each precedent is committed on its own.
ShippedPrecedents importShippedPrecedents(db::Transaction& tx, const QString& templateFolder);

} // namespace qm::letters
