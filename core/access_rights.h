#pragma once
// The five access rights held in LUSER.ACCESSLEVELS.
#include "platform/db/firebird.h"

#include <QString>

namespace qm {

// Right names: "Supervisor", "AccMaint", "DBMaint", "LetterMaint", "TrustAcc".
// Position (1..5) of a right name; any other name tests position 1.
int accessRightPosition(const QString& right);
// Whether a rights string grants the right (NULL or short strings grant nothing beyond their length).
bool accessLevelsGrant(const QString& levels, const QString& right);
// Looks the user up exactly (no row: false).
bool HasAccessRight(db::Transaction& tx, const QString& user, const QString& right);

inline const QString kNoAccessText = QStringLiteral("Sorry you do not have access privileges for this function");

} // namespace qm
