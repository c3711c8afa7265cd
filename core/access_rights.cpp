/*
 * Decides whether a user's LUSER.ACCESSLEVELS string grants a named right by testing the one
 * character at that right's position.
 */
#include "core/access_rights.h"

namespace qm {

int accessRightPosition(const QString& right)
{
    static const QStringList names = {QStringLiteral("Supervisor"), QStringLiteral("AccMaint"),
                                      QStringLiteral("DBMaint"), QStringLiteral("LetterMaint"),
                                      QStringLiteral("TrustAcc")};
    const int i = static_cast<int>(names.indexOf(right));
    // An unknown name gives index -1 and so position 1; "DBMaint" is index 2, position 3.
    return i < 0 ? 1 : i + 1;
}

bool accessLevelsGrant(const QString& levels, const QString& right)
{
    // "%-20.20s": padded or cut to 20 characters.
    const QString padded = levels.left(20).leftJustified(20);
    // Padding spaces never equal '1', and positions 1 to 5 stay inside the 20 characters.
    return padded.at(accessRightPosition(right) - 1) == QLatin1Char('1');
}

bool HasAccessRight(db::Transaction& tx, const QString& user, const QString& right)
{
    const auto rows = db::queryRows(tx, QStringLiteral("SELECT ACCESSLEVELS FROM LUSER WHERE USERNAME = ?"), {user});
    if (rows.isEmpty())
        return false;
    return accessLevelsGrant(rows.first().value(0).toString(), right);
}

} // namespace qm
