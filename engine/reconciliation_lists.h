#pragma once
// What the reconciliation window lists and marks: the uncleared cheques and
// deposits the user ticks from, the deposits' slips with their sums and
// counts, and CONTROL's mark that a report was shown for the figures.
#include "engine/money.h"
#include "platform/db/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <vector>

namespace qm::trust {

// Loads `ds` (in its own transaction) with the cheques not cleared at the bank,
// cancelled, external or "PCheque", editable by REF, oldest first; with a
// valid `upTo`, only those dated up to the end of that day, and a cheque
// cancelled after that day counts as not cancelled (`cancelledBy`). A NULL
// flag counts as not set, as in the figures.
void LoadUnclearedCheques(db::DataSet& ds, const QDate& upTo);

// The same for the deposits not cleared at the bank and not external, by
// deposit slip, then date.
void LoadUnclearedDeposits(db::DataSet& ds, const QDate& upTo);

// Why the cheque `ref` of the list may not be ticked as cleared, or empty
// when it may: a cancelled cheque (listed while its cancellation comes after
// the statement date) never counts as presented, since its "CX" credit gives
// the money back to the file; a bank that paid it needs the payment posted
// again. The text names the cheque and its cancellation.
QString ClearTickRefusal(db::Transaction& tx, const QString& ref);
QString cancelledChequeTickText(const QString& ref, const QDateTime& cancelledAt);

// The deposits of one slip in the list.
struct SlipGroup {
    QVariant slipNo; // DEPOSITSLIPNO; NULL for receipts not on a slip
    int count = 0;
    Money sum;
    bool operator==(const SlipGroup&) const = default;
};
struct SlipRow {
    QVariant slipNo;
    Money amount;
};
// Consecutive rows of the same slip form one group (the list is ordered by slip).
std::vector<SlipGroup> groupBySlip(const std::vector<SlipRow>& rows);
// The groups of a loaded deposit list.
std::vector<SlipGroup> slipGroupsOf(const db::DataSet& deposits);

// CONTROL.RECONCILEREPORTPRINTED := "T" or "F" under the CONTROL lock,
// committed. False when another workstation held CONTROL throughout (nothing
// written); database errors propagate after a rollback.
bool MarkReconcileReportPrinted(db::Transaction& tx, bool printed);

} // namespace qm::trust
