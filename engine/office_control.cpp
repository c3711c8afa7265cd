/*
 * Reads fields of the single CONTROL row for the windows, and sets its easy-setup flag. The two
 * struct readers take the first row of their query, so an empty result gives empty strings, a null
 * date and zero counters. markEasySetupAccepted is the only writer. It commits `tx` itself, after
 * editControlRow has taken the row lock.
 */
#include "engine/office_control.h"

#include "platform/db/control_lock.h"

namespace qm::trust {

QString readIdentityNoName(db::Transaction& tx)
{
    return db::queryValue(tx, QStringLiteral("SELECT IDENTITYNONAME FROM CONTROL")).toString();
}

bool markEasySetupAccepted(db::Transaction& tx)
{
    // When the lock is refused, it returns before any UPDATE or commit, so `tx` holds no change.
    if (!db::editControlRow(tx))
        return false;
    db::exec(tx, QStringLiteral("UPDATE CONTROL SET EASYSETUPCOMPLETE = 1"));
    tx.commit();
    return true;
}

FileWindowControl readFileWindowControl(db::Transaction& tx)
{
    const QVariantList r = db::queryRows(tx, QStringLiteral("SELECT PREFIXLABEL, BILLINGFLAG, ADDR1NAME, ADDR2NAME, "
                                                            "SUBURBNAME, STATENAME, POSTCODENAME, BSBNAME FROM CONTROL"))
                               .value(0);
    // Aggregate order follows the struct's members, which must match the SELECT's column order.
    return {r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
            r.value(4).toString(), r.value(5).toString(), r.value(6).toString(), r.value(7).toString()};
}

RunControl readRunControl(db::Transaction& tx)
{
    const QVariantList r =
        db::queryRows(tx, QStringLiteral("SELECT LASTSTATEMENTDATE, COMPANYNAME, INTERESTPOST, FEEPOST FROM CONTROL"))
            .value(0);
    return {r.value(0), r.value(1).toString(), r.value(2).toInt(), r.value(3).toInt()};
}

} // namespace qm::trust
