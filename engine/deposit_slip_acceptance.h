#pragma once
// Accepting a deposit slip when its report window closes: the slip number
// rises by one and the receipts the slip showed are marked as banked.
#include "platform/db/firebird.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace qm::trust {

inline const QString kAcceptDepositSlipQuestion = QStringLiteral("Accept all items on the Deposit Slip as Banked?");
inline const QString kDepositsAccepted = QStringLiteral("All Deposits have been accepted as Banked");
inline const QString kDepositsFailed = QStringLiteral(
    "At least some deposits have failed to be marked as Banked. You should rerun the report to try again.");
inline const QString kSlipAcceptedElsewhere = QStringLiteral(
    "Another workstation has accepted a Deposit Slip since this one was shown, so nothing has been accepted as "
    "Banked. You should rerun the report to try again.");
inline const QString kNoSlipNothingAccepted = QStringLiteral(
    "The Deposit Slip could not be shown, so nothing has been accepted as Banked. You should rerun the report to try again.");

struct DepositSlipAcceptance {
    bool accepted = false;      // the user answered Yes
    bool slipShown = false;     // the slip's report was shown, so there was something to accept
    bool numberRaised = false;  // CONTROL.DEPOSITSLIPNUMBER was raised
    bool acceptedElsewhere = false; // the number had moved on since the slip was shown: nothing done
    int newSlipNumber = 0;
    QStringList marked;         // receipts set to BANKED "T" now
    QStringList failed;         // receipts that stayed unbanked (locked elsewhere)
    bool succeeded() const { return accepted && numberRaised && failed.isEmpty(); }
    // What the window tells the user afterwards.
    QString message() const;
};

// True for a report file whose name contains "DepositSlip.rpt".
bool isDepositSlipReport(const QString& reportPath);

// Called once the user answered Yes to kAcceptDepositSlipQuestion (the
// window asks). `slipReceipts` is empty (no value) when the slip's report
// failed and nothing was shown: nothing is raised or marked, and the message
// says so. For a shown slip: takes the
// CONTROL row lock (up to `attempts` tries, `waitMs` apart), reads
// DEPOSITSLIPNUMBER under it and stores it plus one, unless it is no longer
// `shownNumber`, the number the slip showed: then another workstation has
// accepted a slip since (the same one, as likely as not), and nothing is
// raised or marked, so a slip is never counted twice. Then it marks BANKED "T"
// on exactly the receipts of `receiptNumbers` (those the slip showed), each
// in its own short transaction with the same retries, so that a receipt
// held by another workstation stays unbanked while the others are marked.
// When CONTROL cannot be locked, nothing is marked. The message is "All
// Deposits have been accepted as Banked" only when every receipt of the slip
// is now banked, else the failure text.
DepositSlipAcceptance AcceptDepositSlip(const db::ConnectionPtr& conn, const std::optional<QStringList>& slipReceipts,
                                        int attempts = 3, int waitMs = 500,
                                        std::optional<int> shownNumber = std::nullopt);

} // namespace qm::trust
