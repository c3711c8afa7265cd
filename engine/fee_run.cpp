/*
 * Prices one fee across many files and reads the ledger views that pricing needs. checkFeeRun vets
 * the wizard's inputs in a fixed order, and computeFees prices every file in memory from its
 * lowest balance. ComputeFeeRun reads the selected files and every account's view from the date
 * stamp in one marked read, then calls computeFees. When that mark is exact, the result keeps the
 * mark and each charged file's AccountFromDay, so the posting can confirm the charges under the
 * lock. The ledger queries sum amounts as whole cents, credits minus debits.
 */
#include "engine/fee_run.h"

#include "engine/ext_trust_account_functions.h"


namespace qm::trust {

// Each check returns at once, so the user sees only the first failure; the date is checked before
// the fee itself.
Decision checkFeeRun(bool feeChosen, const QDate& dateStamp, const QVariant& lastStatementDate,
                     const FeeDefinition& fee)
{
    if (!feeChosen)
        return Decision::refused(QStringLiteral("Please select Fee"));
    if (!dateStamp.isValid())
        return Decision::refused(QStringLiteral("Please select a Ledger Date Stamp!"));
    if (const auto locked = lockedPeriodText(dateStamp, lastStatementDate))
        return Decision::refused(*locked);
    if (fee.amount <= Money())
        return Decision::refused(QStringLiteral("The fee selected has no amount set, please rectify!"));
    for (int n = 0; n < kFeeTaxes; ++n) {
        // A tax with a positive percentage needs a holding account to credit. A tax of 0 or less
        // is never charged (see feeTax), so its holding may stay empty.
        if (fee.taxPercent[n] > 0 && fee.taxHolding[n].trimmed().isEmpty())
            return Decision::refused(QStringLiteral("The fee selected has incorrect settings for the Tax %1 setting, "
                                                    "please rectify!")
                                         .arg(n + 1));
    }
    return Decision::done();
}

QString noFeeFilesText(const QString& fileType)
{
    return QStringLiteral("No files selected with File Type = \"") +
           (fileType.isEmpty() ? QStringLiteral("(Apply to all Files)") : fileType) + QLatin1Char('"');
}

Money feePerFile(const FeeDefinition& fee, int fileCount)
{
    // A fileCount of 0 or less returns the whole amount instead of dividing by zero.
    if (!fee.divide || fileCount <= 0)
        return fee.amount;
    // Example: 100.00 divided among 3 files is 33.33 each once rounded to cents, so 99.99 is
    // collected in all.
    return Money::fromDouble(fee.amount.toDouble() / fileCount);
}

Money feeTax(Money fee, double percent)
{
    // Written as !(percent > 0) so that a NaN percentage also yields no tax.
    if (!(percent > 0))
        return Money();
    // Example: 15 percent of 33.33 is 4.9995 before rounding to cents.
    return Money::fromDouble(percent * (fee.toDouble() / 100));
}

FeeComputation computeFees(const std::vector<RunFile>& files, const QHash<QString, Money>& balances,
                           const FeeDefinition& fee)
{
    // The division counts every selected file, including those that turn out short of funds.
    const Money perFile = feePerFile(fee, static_cast<int>(files.size()));
    std::array<Money, kFeeTaxes> taxes{};
    // Fee and taxes are the same for every file, so the charge is worked out once, before the
    // loop.
    Money charge = perFile;
    for (int n = 0; n < kFeeTaxes; ++n) {
        taxes[n] = feeTax(perFile, fee.taxPercent[n]);
        charge += taxes[n];
    }
    FeeComputation run;
    run.lines.reserve(files.size());
    for (const RunFile& f : files) {
        // A file absent from `balances` gets a default Money, 0.
        FeeLine line{f, balances.value(f.fileNumber), Money(), {}, charge, false};
        // A balance exactly equal to the charge still pays it.
        if (line.balance >= charge) {
            line.fee = perFile;
            line.tax = taxes;
            line.charged = true;
            run.feeTotal += perFile;
            for (int n = 0; n < kFeeTaxes; ++n)
                run.taxTotal[n] += taxes[n];
            ++run.charged;
        } else {
            // A short file's line is still kept, with fee and tax 0 but its charge filled in for
            // the report.
            ++run.shortOfFunds;
        }
        run.lines.push_back(line);
    }
    return run;
}

QHash<QString, Money> CurrentBalances(db::Transaction& tx)
{
    // The plan keeps the optimiser off the account index: one natural scan
    // and a sort is several times faster than walking LEDGER in index order.
    db::Statement st(tx, QStringLiteral("SELECT FILENUMBER, SUM(ROUND(CR_AMOUNT * 100, 0)), "
                                        "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER GROUP BY FILENUMBER "
                                        "PLAN SORT (LEDGER NATURAL)"));
    // Each amount is rounded to cents before summing, so floating values cannot add up to
    // fractions of a cent.
    st.execute({});
    QHash<QString, Money> balances;
    while (st.next())
        balances.insert(st.value(0).toString(), Money::fromCentsVariant(st.value(1)) - Money::fromCentsVariant(st.value(2)));
    return balances;
}

// The ORDER BY keeps each account's rows together, kind 0 then 1 then 2, with dated rows in time
// order. One accumulator is filled and handed to `take` whenever the account changes.
void ReadAccountsFromDay(db::Transaction& tx, const QDate& day, const std::function<void(AccountFromDay&)>& take)
{
    // Per account: its balance at the end of the day (kind 0), the rows
    // stamped after it in date-time order (kind 1) and the rows without a
    // date-time (kind 2).
    db::Statement st(
        tx, QStringLiteral("SELECT FILENUMBER, 0, CAST(NULL AS TIMESTAMP), SUM(ROUND(CR_AMOUNT * 100, 0)), "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER WHERE LDATETIME < ? GROUP BY FILENUMBER "
                           "PLAN SORT (LEDGER NATURAL) "
                           "UNION ALL SELECT FILENUMBER, 1, LDATETIME, ROUND(CR_AMOUNT * 100, 0), "
                           "ROUND(DB_AMOUNT * 100, 0) FROM LEDGER WHERE LDATETIME >= ? "
                           "UNION ALL SELECT FILENUMBER, 2, CAST(NULL AS TIMESTAMP), SUM(ROUND(CR_AMOUNT * 100, 0)), "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER WHERE LDATETIME IS NULL GROUP BY FILENUMBER "
                           "ORDER BY 1, 2, 3"));
    // The same bound serves both `<` and `>=`, so every dated row falls in exactly one of kinds 0
    // and 1.
    const QDateTime bound = endOfDayBound(day);
    st.execute({bound, bound});
    AccountFromDay a;
    bool any = false;
    while (st.next()) {
        const QString account = st.value(0).toString();
        // A new account flushes the previous one; `any` keeps an empty default from being flushed
        // before the first row.
        if (!any || account != a.account) {
            if (any)
                take(a);
            a = AccountFromDay{account, Money(), {}, Money()};
            any = true;
        }
        const Money amount = Money::fromCentsVariant(st.value(3)) - Money::fromCentsVariant(st.value(4));
        switch (st.value(1).toInt()) {
        case 0: a.endOfDay = amount; break;
        // Kind 1 rows are kept one by one, not summed, so the lowest balance can be found along
        // them.
        case 1: a.later.push_back({st.value(2).toDateTime(), amount}); break;
        default: a.undated = amount; break;
        }
    }
    // Flushes the last account; with no ledger rows at all, `take` is never called.
    if (any)
        take(a);
}

QHash<QString, Money> LowestBalancesFrom(db::Transaction& tx, const QDate& day)
{
    QHash<QString, Money> lowest;
    ReadAccountsFromDay(tx, day, [&](AccountFromDay& a) { lowest.insert(a.account, lowestBalanceFrom(a)); });
    return lowest;
}

FeeComputation ComputeFeeRun(db::Transaction& tx, const FeeDefinition& fee, const QString& fileType,
                             const QDate& dateStamp)
{
    // The files and their balances are read once, in one snapshot with the
    // ledger's mark.
    std::vector<RunFile> files;
    QHash<QString, Money> lowest;
    QHash<QString, AccountFromDay> seen;
    // Files and balances come from the same read, so no row can be posted between the two reads.
    const MarkedRead marked = ReadMarked(tx, [&](db::Transaction& t) {
        files = SelectRunFiles(t, fileType);
        ReadAccountsFromDay(t, dateStamp, [&](AccountFromDay& a) {
            const QString account = a.account;
            lowest.insert(account, lowestBalanceFrom(a));
            // The account number is copied first because `a` is moved into `seen` afterwards.
            seen.insert(account, std::move(a));
        });
    });
    FeeComputation run = computeFees(files, lowest, fee);
    // Without an exact mark, no mark or charged views are kept.
    if (!marked.exact)
        return run; // the posting reads every balance again under the lock
    run.mark = marked.mark;
    for (const FeeLine& line : run.lines) {
        if (!line.charged)
            continue;
        const auto it = seen.find(line.file.fileNumber);
        // Moving out of `seen` is possible because it is not used again. A charged file with no
        // ledger rows gets an empty view, so every charged file has an entry.
        run.chargedSeen.insert(line.file.fileNumber, it != seen.end() ? std::move(*it)
                                                                     : AccountFromDay{line.file.fileNumber, {}, {}, {}});
    }
    return run;
}

} // namespace qm::trust
