/*
 * Builds the lines of the interest and fee run reports and their file names. Each report has a
 * heading with its column titles between two rules, one formatted line per computed client line,
 * then a rule and a summary. The summary uses the past tense for a live run and the future tense
 * for a test, chosen by RunReportHeader::live. The lines are returned for the caller to write;
 * reportName gives one fixed name for a test and a name carrying the day and run number for a live
 * run.
 */
#include "engine/run_reports.h"

#include "platform/text/dates.h"
#include "platform/text/format.h"

namespace qm::trust {

namespace {

// Both the started and the completed times use the "c" format of text::FormatDateTime.
QString when(const QDateTime& at) { return text::FormatDateTime(QStringLiteral("c"), at); }

// A test gets the bare stem plus ".txt", so each test report replaces the one before it. A live
// name differs per run: stem "TFPost" and run 12 give "TFPost_" + the day as yyyyMMdd + "_12.txt",
// the shape pendingReportRunNo reads back once ".pending" is added.
QString reportName(const QString& stem, bool live, const QDate& day, int runNo)
{
    if (!live)
        return stem + QStringLiteral(".txt");
    return stem + QLatin1Char('_') + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') +
           QString::number(runNo) + QStringLiteral(".txt");
}

} // namespace

QStringList interestReportLines(const RunReportHeader& h, const InterestComputation& run, Money minBalance,
                                const QString& holdingBalance)
{
    const QString rule(80, QLatin1Char('-'));
    const QString kind = h.live ? QStringLiteral("Live") : QStringLiteral("Test");
    QStringList lines = {QStringLiteral(" "), QStringLiteral(" "),
                         h.companyName + QStringLiteral(" - Test Interest Distribution"),
                         kind + QStringLiteral(" Interest Payment Run - Started ") + when(h.started), rule,
                         QStringLiteral("File Number     Client                   Interest Credit     Daily Average Bal"),
                         rule};
    for (const InterestLine& l : run.lines) {
        // The client name stands right-aligned on the lines below the minimum.
        const QString fmt = l.belowMinimum ? QStringLiteral("%-10.10s      %20.20s      %14.2m     %17.2m")
                                           : QStringLiteral("%-10.10s      %-20.20s      %14.2m     %17.2m");
        lines << text::Format(fmt, {l.file.fileNumber, l.file.lastName, l.interest.toDouble(), l.average.toDouble()});
    }
    // The summary counts come from the computation's credited and belowMinimum fields rather than
    // from counting lines. The remainder line ends with the holding account text exactly as given.
    lines << QStringLiteral(" ") << rule
          << kind + QStringLiteral(" Interest Payment Run - Completed: ") + when(h.completed) << QStringLiteral(" ")
          << (h.live ? QStringLiteral("  Total Ledgers that interest was distributed to = ")
                     : QStringLiteral("  Total Ledgers that interest will be distributed to = ")) +
                 QString::number(run.credited)
          << QStringLiteral("  Ledgers with an average daily balance less than ") + minBalance.format() +
                 QStringLiteral(" = ") + QString::number(run.belowMinimum)
          << QStringLiteral("  Remaining Interest Balance of ") + run.remainder.format() +
                 (h.live ? QStringLiteral(" was posted to Holding Account: ")
                         : QStringLiteral(" to be posted to Holding Account: ")) +
                 holdingBalance;
    return lines;
}

QStringList feeReportLines(const RunReportHeader& h, const QString& feeRunName, const FeeComputation& run,
                           const QString& feeOffset, const std::array<QString, kFeeTaxes>& taxHolding)
{
    const QString rule(84, QLatin1Char('-'));
    const QString kind = h.live ? QStringLiteral("Live") : QStringLiteral("Test");
    QStringList lines = {
        QStringLiteral(" "), QStringLiteral(" "), h.companyName + QStringLiteral(" - ") + feeRunName,
        kind + QStringLiteral(" Fee Run - Started ") + when(h.started), rule,
        QStringLiteral("File Number     Client                       Fee Applied    Tax 1     Tax 2    Tax 3"), rule};
    for (const FeeLine& l : run.lines) {
        // A line that was not charged prints the insufficient-funds text in place of the fee and
        // its three taxes.
        if (l.charged)
            lines << text::Format(QStringLiteral("%-10.10s      %-20.20s      %14.2m  %7.2m   %7.2m  %7.2m"),
                                  {l.file.fileNumber, l.file.lastName, l.charge.toDouble(), l.tax[0].toDouble(),
                                   l.tax[1].toDouble(), l.tax[2].toDouble()});
        else
            lines << text::Format(QStringLiteral("%-10.10s      %-20.20s      %s"),
                                  {l.file.fileNumber, l.file.lastName, QStringLiteral("Error - Insufficient funds")});
    }
    // The same tense phrase ends the fee total line and every tax line.
    const QString posted =
        h.live ? QStringLiteral(" was posted to Holding Account: ") : QStringLiteral(" to be posted to Holding Account: ");
    lines << QStringLiteral(" ") << rule << kind + QStringLiteral(" Fee Run - Completed: ") + when(h.completed)
          << QStringLiteral(" ")
          << (h.live ? QStringLiteral("  Total Ledgers that fees were collected from = ")
                     : QStringLiteral("  Total Ledgers that fees will be collected from = ")) +
                 QString::number(run.charged)
          << QStringLiteral("  Total Ledgers with insufficient funds = ") + QString::number(run.shortOfFunds)
          << QStringLiteral("  Total Fees of ") + run.feeTotal.format() + posted + feeOffset;
    // One line per tax, numbered from 1. Each pairs taxTotal[n] with the holding account at the
    // same index of taxHolding.
    for (int n = 0; n < kFeeTaxes; ++n)
        lines << QStringLiteral("  Tax %1 - a total of ").arg(n + 1) + run.taxTotal[n].format() + posted +
                     taxHolding[n];
    return lines;
}

QString interestReportName(bool live, const QDate& day, int runNo)
{
    return reportName(kInterestReportStem, live, day, runNo);
}

QString feeReportName(bool live, const QDate& day, int runNo)
{
    return reportName(kFeeReportStem, live, day, runNo);
}

} // namespace qm::trust
