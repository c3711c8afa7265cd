#pragma once
// The "AJ" journals of interest and fee runs: how a run writes one row of
// them, and how a reversal deletes them again (LEDGER and GENJNL rows; no
// counter-entries) unless that would leave an account below zero, since a
// credit of the run may have been paid out since.
#include "engine/decision.h"
#include "engine/posting_transaction.h"
#include "platform/db/firebird.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace qm::trust {

// One leg of a run journal: a GENJNL row (JOURNALNO "AJ" + `journalNo`) and
// its LEDGER row (REF `journalNo`, payee the run's name) with its TXREF row.
// Nothing for an amount of zero.
void postRunJournalRow(PostingContext& ctx, const QString& account, Money amount, JournalLeg leg,
                       const QString& journalNo, const QString& runName, const QString& details,
                       const QString& user, const QDateTime& at);

// In `tx`, which holds the CONTROL lock (`control` as read under it) and the
// run's row: a Refused or Ask decision when taking the journals back would
// overdraw an account (Ask when the office allows overdrawing and
// `overdrawAccepted` is false), else deletes their rows and returns nothing.
std::optional<Decision> deleteRunJournals(db::Transaction& tx, const QVariantMap& control,
                                          const QStringList& journalNos, bool overdrawAccepted);

// One reversal in one transaction: a fresh `tx` takes the CONTROL lock (so
// no reconciliation moves the locked period under it) and runs `reverse`
// with the CONTROL row. A decision from `reverse` stops the reversal and
// rolls everything back; nothing commits it and gives Done with `doneText`.
// A lock held elsewhere or any error rolls back: Failed with `failedText`.
Decision reverseRunInOneTransaction(db::Transaction& tx, const QString& failedText, const QString& doneText,
                                    const std::function<std::optional<Decision>(const QVariantMap&)>& reverse);

// The run row as read and locked by its run number (the run tables have no
// key; the run number is what names one run); nothing when there is no
// single such row.
std::optional<QVariantList> lockRunRow(db::Transaction& tx, const QString& sql, int runNo);

inline const QString kReversalInformationIncorrect =
    QStringLiteral("The information required to do the reversal is incorrect, contact Zentaro Support");

} // namespace qm::trust
