#pragma once
// The accounts of the trust ledger that windows name: files and holding
// accounts. A holding account ("H...") is kept as typed, trimmed; any other
// number is a file, padded (text::accountNumber). Holding accounts are
// numbered and removed here.
#include "engine/decision.h"
#include "platform/db/firebird.h"

#include <functional>
#include <optional>

namespace qm::trust {

// An account as found in TFILE or HLDACC.
struct LedgerAccountName {
    bool holding = false;
    QString title;     // SHORTNAME of a holding account, MAINVLASTNAME of a file
    QString purchaser; // MAINPLASTNAME of a file
    bool archived = false; // a file whose STATUS is "Archived" (it takes no postings)

    // The name the journal windows show: SHORTNAME, or vendor " / " purchaser.
    QString journalName() const;
};

// Looks up the account (`account` as stored, see text::accountNumber);
// nothing when it is neither a file nor a holding account.
std::optional<LedgerAccountName> findLedgerAccount(db::Transaction& tx, const QString& account);

// The warning for an account that does not exist ("File: ..." or "Holding Account: ...").
QString missingAccountText(const QString& account);

// The text of a holding account's number: "H" and at least three digits.
QString holdingAccountNumber(int n);

// Adds a holding account in `tx` and commits it. Its number is the next
// free one after CONTROL.LASTHOLDACCNO, taken under the CONTROL row lock
// (`attempts` tries with `wait(waitMs)` between them), skipping numbers that
// were typed in by hand. Returns the number, or nothing when CONTROL stayed
// locked (nothing written). Database errors propagate after a rollback.
std::optional<QString> addHoldingAccount(db::Transaction& tx, const QString& shortName, const QString& description,
                                         const QDateTime& now, int attempts = 3, int waitMs = 500,
                                         const std::function<void(int)>& wait = {});

// Stores a holding account's short name and description and commits.
void updateHoldingAccount(db::Transaction& tx, const QString& number, const QString& shortName,
                          const QString& description, const QDateTime& now);

// The question Delete asks first.
QString deleteHoldingAccountQuestion(const QString& number);
// Deletes the holding account and commits: Refused when it has ledger rows
// (its balance must stay traceable), else Done.
Decision deleteHoldingAccount(db::Transaction& tx, const QString& number);

} // namespace qm::trust
