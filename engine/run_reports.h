#pragma once
// The text reports of the interest and fee runs, line by line, in the
// layout the office prints and files: the windows write the lines to the
// saved-reports folder under the name given here and open the file.
#include "engine/fee_run.h"
#include "engine/interest_run.h"

#include <QDateTime>
#include <QStringList>

namespace qm::trust {

// What the report says of a run besides its lines.
struct RunReportHeader {
    QString companyName;    // CONTROL.COMPANYNAME
    bool live = false;      // a live run (posted) rather than a test
    QDateTime started;
    QDateTime completed;
};

// The interest report; `holdingBalance` is the account given the remainder.
QStringList interestReportLines(const RunReportHeader& h, const InterestComputation& run, Money minBalance,
                                const QString& holdingBalance);

// The fee report; `feeRunName` heads it.
QStringList feeReportLines(const RunReportHeader& h, const QString& feeRunName, const FeeComputation& run,
                           const QString& feeOffset, const std::array<QString, kFeeTaxes>& taxHolding);

// The stems of the reports' file names.
inline const QString kInterestReportStem = QStringLiteral("TIPost");
inline const QString kFeeReportStem = QStringLiteral("TFPost");

// The report's file name in the saved-reports folder: "TIPost.txt" for a
// test, "TIPost_YYYYMMDD_n.txt" for live run n made on `day`; "TFPost" for fees.
QString interestReportName(bool live, const QDate& day, int runNo);
QString feeReportName(bool live, const QDate& day, int runNo);

} // namespace qm::trust
