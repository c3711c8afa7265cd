/*
 * Checks a run's page input, then computes each file's share of the interest from its average
 * daily balance over the period. ComputeInterestRun reads the selected files and every account's
 * ledger rows in one marked snapshot. AverageDailyBalances turns those rows into one ordered list,
 * averageDailyBalances splits it per account, and computeInterest applies the minimum balance and
 * the rate to each file, leaving the remainder for the holding account. The pure functions work on
 * rows in memory, so the database adapters only feed them.
 */
#include "engine/interest_run.h"

#include "engine/ext_trust_account_functions.h"

#include <stdexcept>

namespace qm::trust {

// The checks run in a fixed order and return at the first failure, so a page with several faults
// shows only the first warning; the locked-period check runs only once the Ledger Date Stamp is
// known to be valid.
Decision checkInterestRun(const InterestRunInput& in, const QVariant& lastStatementDate)
{
    if (!in.interestChosen)
        return Decision::refused(QStringLiteral("Please select Interest"));
    if (!in.start.isValid())
        return Decision::refused(QStringLiteral("Please select a Start Date!"));
    if (!in.end.isValid())
        return Decision::refused(QStringLiteral("Please select a End Date!"));
    if (in.start >= in.end)
        return Decision::refused(QStringLiteral("The End Date cannot be less than or equal to the Start Date!"));
    if (!in.dateStamp.isValid())
        return Decision::refused(QStringLiteral("Please select a Ledger Date Stamp!"));
    if (const auto locked = lockedPeriodText(in.dateStamp, lastStatementDate))
        return Decision::refused(*locked);
    // Both amounts must be above zero before they are compared, so two equal amounts of zero are
    // refused at the total.
    if (in.total <= Money())
        return Decision::refused(QStringLiteral("Please enter Total Interest to Distribute!"));
    if (in.verify <= Money())
        return Decision::refused(QStringLiteral("Please enter Verify Interest to Distribute!"));
    if (in.total != in.verify)
        return Decision::refused(
            QStringLiteral("Verify Interest and Total Interest to Distribute do match please rectify!"));
    if (in.holdingBalance.trimmed().isEmpty())
        return Decision::refused(QStringLiteral("Please select Holding Account to post Interest Balance to"));
    return Decision::done();
}

QString noInterestFilesText()
{
    return QStringLiteral("No files were selected for Interest Payments, please change your selection");
}

// The Starting Date's year alone decides: a period from 1 March 2024 to 28 February 2025 uses 366
// days.
int interestYearDays(const QDate& start) { return QDate::isLeapYear(start.year()) ? 366 : 365; }

// Both ends count: 1 January to 31 January gives daysTo 30, plus one, so 31 days.
int interestPeriodDays(const QDate& start, const QDate& end) { return static_cast<int>(start.daysTo(end)) + 1; }

Money interestOn(Money average, double ratePercent, int yearDays, int days)
{
    // Example: an average of 10,000.00 at 5 per cent over 31 days of a 365-day year gives 100 * (5
    // / 365 * 31), about 42.4658, which Money::fromDouble rounds to cents.
    const double factor = (ratePercent / yearDays) * days;
    return Money::fromDouble((average.toDouble() / 100) * factor);
}

InterestComputation computeInterest(const std::vector<RunFile>& files, const QHash<QString, Money>& averages,
                                    const InterestTerms& terms)
{
    const int yearDays = interestYearDays(terms.start);
    const int days = interestPeriodDays(terms.start, terms.end);
    InterestComputation run;
    run.lines.reserve(files.size());
    for (const RunFile& f : files) {
        // A file with no ledger rows has no entry in averages, so value() gives it a default Money
        // as its average.
        InterestLine line{f, averages.value(f.fileNumber), Money(), false, false};
        // An average exactly equal to the minimum qualifies; only an average below it is skipped.
        if (terms.minBalance > line.average) {
            line.belowMinimum = true;
            ++run.belowMinimum;
        } else {
            const Money interest = interestOn(line.average, terms.ratePercent, yearDays, days);
            // A credit of nothing (or a debit dressed as interest) is no payment.
            if (interest > Money()) {
                line.interest = interest;
                line.credited = true;
                run.distributed += interest;
                ++run.credited;
            }
        }
        run.lines.push_back(line);
    }
    // The remainder can come out below zero when the credits exceed the total; it is left as
    // computed here.
    run.remainder = terms.total - run.distributed;
    return run;
}

QHash<QString, Money> averageDailyBalances(const std::vector<AccountMovement>& ordered, const QDate& first,
                                           const QDate& last)
{
    // A period of a single day, with first equal to last, is accepted.
    if (!first.isValid() || !last.isValid() || first > last)
        throw std::invalid_argument("The period of an average daily balance runs from a first to a later last day");
    QHash<QString, Money> averages;
    std::vector<Movement> moves;
    // Closes one account's group of movements; the first call, made before any account is seen,
    // finds no moves and inserts nothing.
    auto flush = [&](const QString& account) {
        if (!moves.empty())
            averages.insert(account, averageDailyBalance(moves, first, last));
        moves.clear();
    };
    QString account;
    for (const AccountMovement& m : ordered) {
        // Each account's rows must arrive together: an account seen again later starts a fresh
        // group, and that group's average replaces the earlier one in the hash.
        if (m.account != account) {
            flush(account);
            account = m.account;
        }
        moves.push_back({m.at, m.amount});
    }
    flush(account);
    return averages;
}

QHash<QString, Money> AverageDailyBalances(db::Transaction& tx, const QDate& first, const QDate& last)
{
    // Each account's opening balance (the row without a date-time, sorted
    // first), then its rows of the period in date-time order. The sums are
    // whole cents held in doubles; a NULL side counts nothing.
    db::Statement st(
        tx, QStringLiteral("SELECT FILENUMBER, CAST(NULL AS TIMESTAMP), SUM(ROUND(CR_AMOUNT * 100, 0)), "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER WHERE LDATETIME < ? GROUP BY FILENUMBER "
                           "UNION ALL "
                           "SELECT FILENUMBER, LDATETIME, ROUND(CR_AMOUNT * 100, 0), ROUND(DB_AMOUNT * 100, 0) "
                           "FROM LEDGER WHERE LDATETIME >= ? AND LDATETIME < ? "
                           "ORDER BY 1, 2 NULLS FIRST"));
    // The opening balance sums every row before midnight of the first day, and the period's rows
    // run from that moment up to endOfDayBound(last).
    const QDateTime start(first, QTime(0, 0));
    st.execute({start, start, endOfDayBound(last)});
    std::vector<AccountMovement> moves;
    while (st.next()) {
        const QVariant at = st.value(1);
        // A NULL date-time marks the grouped opening balance, which averageDailyBalances takes as
        // the balance before the first day; credit minus debit makes a credit balance positive.
        moves.push_back({st.value(0).toString(), at.isNull() ? QDateTime() : at.toDateTime(),
                         Money::fromCentsVariant(st.value(2)) - Money::fromCentsVariant(st.value(3))});
    }
    return averageDailyBalances(moves, first, last);
}

InterestComputation ComputeInterestRun(db::Transaction& tx, const InterestTerms& terms, const QString& fileType)
{
    std::vector<RunFile> files;
    QHash<QString, Money> averages;
    // Both reads run inside the callback, so the files, their averages and the mark come from one
    // snapshot.
    const MarkedRead marked = ReadMarked(tx, [&](db::Transaction& t) {
        files = SelectRunFiles(t, fileType);
        averages = AverageDailyBalances(t, terms.start, terms.end);
    });
    InterestComputation run = computeInterest(files, averages, terms);
    // When the mark is not exact the run carries no mark, so the posting cannot rely on it and
    // computes the run again under the lock.
    if (marked.exact)
        run.mark = marked.mark;
    return run;
}

} // namespace qm::trust
