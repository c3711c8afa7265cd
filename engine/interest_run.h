#pragma once
// The interest run: the bank's interest, receipted into a holding account,
// shared among the open files in proportion to each file's average daily
// balance over the period. The computation is pure over rows in memory; the
// adapters read every file's average in one ordered pass over the ledger
// (never a query per file or per day), so a test run and a live run compute
// the same amounts from the same rows.
#include "engine/decision.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/money.h"
#include "engine/run_files.h"
#include "platform/db/firebird.h"

#include <QDate>
#include <QHash>
#include <QVariant>

#include <optional>
#include <vector>

namespace qm::trust {

// ---------------------------------------------------------------- checks

// What the run page holds when Test or Process is pressed. An invalid date is
// an empty date edit; an empty holding account is "(Select Holding Account)".
struct InterestRunInput {
    bool interestChosen = false;
    QDate start;
    QDate end;
    QDate dateStamp;
    Money total;       // "Total Interest to Distribute"
    Money verify;      // "Verify Interest to Distribute"
    QString holdingBalance;
};

// The checks of a test or live run, in their order, with the locked-period
// rule on CONTROL.LASTSTATEMENTDATE: the first failure is Refused with its
// warning, else Done.
Decision checkInterestRun(const InterestRunInput& in, const QVariant& lastStatementDate);

// The warning when no file qualifies for the run.
QString noInterestFilesText();

// ---------------------------------------------------------------- constants of a run

// 366 when the Starting Date's year is a leap year, else 365 (the Starting
// Date decides also for a period running into the next year).
int interestYearDays(const QDate& start);
// Days of the period, both dates counted.
int interestPeriodDays(const QDate& start, const QDate& end);

// A file's interest on its average daily balance: (A / 100) * (R / Y) * D,
// rounded to cents with the office's one rounding rule.
Money interestOn(Money average, double ratePercent, int yearDays, int days);

// ---------------------------------------------------------------- computation (pure)

struct InterestTerms {
    QDate start;
    QDate end;
    double ratePercent = 0; // INTERESTRATE, per cent a year
    Money minBalance;       // INTEREST.MINBALANCE
    Money total;            // the interest to distribute
};

// One file's line of the report.
struct InterestLine {
    RunFile file;
    Money average;
    Money interest;       // 0 for a file that is not credited
    bool credited = false;
    bool belowMinimum = false;
};

struct InterestComputation {
    std::vector<InterestLine> lines; // in the order of the files given
    int credited = 0;
    int belowMinimum = 0;
    Money distributed;
    Money remainder;                 // total less distributed; for the HOLDINGBALANCE account
    // Set by ComputeInterestRun: the ledger's mark, read in one snapshot
    // with the files and their averages, so that the posting can tell under
    // the CONTROL lock whether the ledger the run rests on has moved since.
    // Empty when the mark cannot tell the rows posted after it.
    std::optional<LedgerMark> mark;
};

// Every file's line from its average daily balance (`averages` by account;
// a file without rows has an average of 0). A file whose average is below
// the minimum balance is listed at 0 and counted below the minimum; a file
// whose interest comes to zero or less is listed at 0 and credited nothing.
InterestComputation computeInterest(const std::vector<RunFile>& files, const QHash<QString, Money>& averages,
                                    const InterestTerms& terms);

// One ledger movement of an account for the averages of many accounts: an
// invalid `at` marks the account's opening balance before the first day.
struct AccountMovement {
    QString account;
    QDateTime at;
    Money amount;
};

// Average daily balance of every account in `ordered`, which holds each
// account's movements together, its opening balance first and the rest in
// date-time order (accounts in any order). Equal to averageDailyBalance of
// each account on its own.
QHash<QString, Money> averageDailyBalances(const std::vector<AccountMovement>& ordered, const QDate& first,
                                           const QDate& last);

// ---------------------------------------------------------------- database adapters

// The same from the ledger in one ordered query: every account's opening
// balance grouped, then the period's rows.
QHash<QString, Money> AverageDailyBalances(db::Transaction& tx, const QDate& first, const QDate& last);

// The run's computation over the selected files (see SelectRunFiles), the
// files and the ledger read once in one snapshot with the ledger's mark
// (ReadMarked).
InterestComputation ComputeInterestRun(db::Transaction& tx, const InterestTerms& terms, const QString& fileType);

} // namespace qm::trust
