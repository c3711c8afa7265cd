#pragma once
// The fee run: one fee definition charged to many open files at once, with
// up to three taxes on top, each credited to a holding account of its own. The
// computation is pure over the files and their balances in memory; the
// adapter reads every account's balances in one ordered query.
#include "engine/decision.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/money.h"
#include "engine/run_files.h"
#include "platform/db/firebird.h"

#include <QDate>
#include <QHash>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qm::trust {

inline constexpr int kFeeTaxes = 3;

// A FEE row as the run uses it.
struct FeeDefinition {
    Money amount;                                 // FEEAMOUNT, exclusive of taxes
    bool divide = false;                          // DIVIDEAMT "T": shared equally among the selected files
    std::array<double, kFeeTaxes> taxPercent{};   // TAXnPERCENT
    std::array<QString, kFeeTaxes> taxHolding;    // TAXnHOLDING; empty for none
};

// The checks of a test or live run, in their order, with the locked-period
// rule on CONTROL.LASTSTATEMENTDATE: the first failure is Refused with its
// warning, else Done. An invalid date stamp is an empty date edit.
Decision checkFeeRun(bool feeChosen, const QDate& dateStamp, const QVariant& lastStatementDate,
                     const FeeDefinition& fee);

// The warning when no open file has the chosen type (`fileType` empty: all types).
QString noFeeFilesText(const QString& fileType);

// The fee each file is charged before taxes: the amount divided among
// `fileCount` files and rounded to cents, or the amount itself.
Money feePerFile(const FeeDefinition& fee, int fileCount);

// Tax n of a fee, rounded to cents: 0 when its percentage is not above 0.
Money feeTax(Money fee, double percent);

// One file's line of the report.
struct FeeLine {
    RunFile file;
    Money balance;                        // the lowest from the Ledger Date Stamp onward
    Money fee;                            // charged before taxes; 0 when short of funds
    std::array<Money, kFeeTaxes> tax{};   // 0 when short of funds
    Money charge;                         // fee plus taxes, charged or not
    bool charged = false;                 // false: "Error - Insufficient funds"
};

struct FeeComputation {
    std::vector<FeeLine> lines;           // in the order of the files given
    int charged = 0;
    int shortOfFunds = 0;
    Money feeTotal;                       // for FEEOFFSETT
    std::array<Money, kFeeTaxes> taxTotal{}; // for TAXnHOLDING
    // Set by ComputeFeeRun: the ledger's mark and every charged file as seen
    // from the end of the Ledger Date Stamp, read in one snapshot with it,
    // so that the posting confirms the charges under the CONTROL lock from
    // the rows posted since alone.
    std::optional<LedgerMark> mark;
    QHash<QString, AccountFromDay> chargedSeen;
};

// Every file's line from the balance its charge must be covered by
// (`balances` by account; a file without rows has 0): the lowest balance
// from the end of the Ledger Date Stamp onward, as for every other debit, so
// a charge dated before money came in is not made. A file whose balance
// covers its charge exactly is charged; files short of funds still count in
// the division of a divided fee.
FeeComputation computeFees(const std::vector<RunFile>& files, const QHash<QString, Money>& balances,
                           const FeeDefinition& fee);

// ---------------------------------------------------------------- database adapters

// Every account's current balance (all its LEDGER rows) in one grouped query.
QHash<QString, Money> CurrentBalances(db::Transaction& tx);

// Every account with LEDGER rows as seen from the end of `day`, in account
// order, from one ordered query: `take` gets each in turn.
void ReadAccountsFromDay(db::Transaction& tx, const QDate& day, const std::function<void(AccountFromDay&)>& take);

// Every account's lowest balance from the end of `day` onward (the rule of
// lowestBalanceFrom) from one query ordered by account: an account without
// rows is absent (its balance is 0).
QHash<QString, Money> LowestBalancesFrom(db::Transaction& tx, const QDate& day);

// The run's computation over the selected files (see SelectRunFiles) with
// each file's lowest balance from the end of `dateStamp` onward, marked
// (ReadMarked; without an exact mark the posting reads them all again).
FeeComputation ComputeFeeRun(db::Transaction& tx, const FeeDefinition& fee, const QString& fileType,
                             const QDate& dateStamp);

} // namespace qm::trust
