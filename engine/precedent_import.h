#pragma once
// Saving a scanned template as a precedent: one LETTER row and one LVARS row
// per audit entry, in one transaction under the CONTROL lock (LETTERNUMBER is
// the next above the highest, like every other document number here), and
// the template put where letter creation looks for it.
#include "engine/decision.h"
#include "engine/template_field_scan.h"

#include <functional>

namespace qm::letters {

struct PrecedentImport {
    QString letterName;    // LETTERNAME
    QString templateName;  // LETTERTEMPLATENAME, without suffix
    QString group;         // GROUPDESCRIPTION of the chosen group
    TemplateScan scan;
};

inline const QString kImportLockedText =
    QStringLiteral("The office settings are being changed by another user, the precedent was not saved. Try again.");

// The next free LETTERNUMBER; `tx` must hold the CONTROL row lock.
int nextLetterNumber(db::Transaction& tx);

// Checks the names before anything is written: refused without a group or
// letter name, or with names that do not fit; asks to replace when a
// precedent of that name exists (nothing else is touched before the answer).
Decision checkPrecedentImport(db::Transaction& tx, const PrecedentImport& import);

// Writes the rows and commits: a precedent of the same name is rewritten
// under its own LETTERNUMBER. `tx` is a snapshot transaction; whatever it
// holds is ended first. Failed with kImportLockedText when CONTROL stays locked.
// `letterNumber` receives the number written.
Decision savePrecedentImport(db::Transaction& tx, const PrecedentImport& import, int* letterNumber = nullptr,
                             const std::function<void(int)>& wait = {});

// Puts the template `source` into its group's folder as `target` (the local
// path letter creation opens). Already there (the same file, or a file of the
// same bytes): nothing is copied. A different file at `target` is replaced
// only when `replace`; otherwise the answer asks first.
Decision placeTemplate(const QString& source, const QString& target, bool replace);

} // namespace qm::letters
