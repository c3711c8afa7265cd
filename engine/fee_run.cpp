#include "engine/fee_run.h"

#include "engine/ext_trust_account_functions.h"


namespace qm::trust {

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
    if (!fee.divide || fileCount <= 0)
        return fee.amount;
    return Money::fromDouble(fee.amount.toDouble() / fileCount);
}

Money feeTax(Money fee, double percent)
{
    if (!(percent > 0))
        return Money();
    return Money::fromDouble(percent * (fee.toDouble() / 100));
}

FeeComputation computeFees(const std::vector<RunFile>& files, const QHash<QString, Money>& balances,
                           const FeeDefinition& fee)
{
    const Money perFile = feePerFile(fee, static_cast<int>(files.size()));
    std::array<Money, kFeeTaxes> taxes{};
    Money charge = perFile;
    for (int n = 0; n < kFeeTaxes; ++n) {
        taxes[n] = feeTax(perFile, fee.taxPercent[n]);
        charge += taxes[n];
    }
    FeeComputation run;
    run.lines.reserve(files.size());
    for (const RunFile& f : files) {
        FeeLine line{f, balances.value(f.fileNumber), Money(), {}, charge, false};
        if (line.balance >= charge) {
            line.fee = perFile;
            line.tax = taxes;
            line.charged = true;
            run.feeTotal += perFile;
            for (int n = 0; n < kFeeTaxes; ++n)
                run.taxTotal[n] += taxes[n];
            ++run.charged;
        } else {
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
    st.execute({});
    QHash<QString, Money> balances;
    while (st.next())
        balances.insert(st.value(0).toString(), Money::fromCentsVariant(st.value(1)) - Money::fromCentsVariant(st.value(2)));
    return balances;
}

FeeComputation ComputeFeeRun(db::Transaction& tx, const FeeDefinition& fee, const QString& fileType)
{
    return computeFees(SelectRunFiles(tx, fileType), CurrentBalances(tx), fee);
}

} // namespace qm::trust
