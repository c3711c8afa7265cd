/*
 * Builds the reconciliation window's lists of uncleared cheques and deposits, explains why a
 * cancelled cheque may not be ticked, groups loaded deposits by slip, and sets CONTROL's
 * report-printed mark. Both loaders go through load, which adds an optional date bound and the
 * ordering before opening the dataset. slipGroupsOf reads a loaded deposit list and passes its
 * rows to groupBySlip, which relies on the list being ordered by slip.
 */
#include "engine/reconciliation_lists.h"

#include "engine/bank_reconciliation.h"
#include "engine/payment_cancellation.h"
#include "platform/db/control_lock.h"
#include "platform/text/dates.h"

namespace qm::trust {

namespace {

// Closing first lets an open dataset be reloaded with new text. The date bound's parameter is
// appended last, so the caller's parameters must fill the placeholders that come earlier in `sql`.
void load(db::DataSet& ds, const QString& table, const QString& sql, const QString& dateColumn,
          const QString& order, QVariantList params, const QDate& upTo)
{
    ds.close();
    QString text = sql;
    if (upTo.isValid()) {
        text += QStringLiteral(" AND ") + dateColumn + QStringLiteral(" < ?");
        params << endOfDayBound(upTo);
    }
    ds.setSql(text + QStringLiteral(" ORDER BY ") + order, params);
    ds.setUpdateTable(table);
    ds.open();
}

} // namespace

void LoadUnclearedCheques(db::DataSet& ds, const QDate& upTo)
{
    // Without a statement date every cancelled cheque is out; with one, a
    // cheque cancelled after that date still waits for the bank.
    QString sql = QStringLiteral("SELECT * FROM CHEQUE WHERE (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                                 "AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T') AND (CTYPE IS NULL OR CTYPE <> ?) AND ");
    // Placeholders are filled in text order: the cheque type, then the cancellation bound when
    // there is a statement date, then the date bound that load appends.
    QVariantList params{kPrintedChequeType};
    if (upTo.isValid()) {
        sql += chequeNotCancelledBySql(QStringLiteral("CHEQUE"));
        params << endOfDayBound(upTo);
    } else {
        sql += QStringLiteral("(CANCELLED IS NULL OR CANCELLED <> 'T')");
    }
    load(ds, QStringLiteral("CHEQUE"), sql, QStringLiteral("DATETIME"), QStringLiteral("DATETIME, REF"), params, upTo);
}

void LoadUnclearedDeposits(db::DataSet& ds, const QDate& upTo)
{
    load(ds, QStringLiteral("RECEIPT"),
         QStringLiteral("SELECT * FROM RECEIPT WHERE (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                        "AND (REXTERNAL IS NULL OR REXTERNAL <> 'T')"),
         QStringLiteral("RDATETIME"), QStringLiteral("DEPOSITSLIPNO, RDATETIME, RECEIPTNO"), {}, upTo);
}

QString cancelledChequeTickText(const QString& ref, const QDateTime& cancelledAt)
{
    // An invalid cancellation time leaves out the " on <date>" part instead of printing an empty
    // date.
    const QString when = cancelledAt.isValid() ? QStringLiteral(" on ") + text::formatShortDate(cancelledAt.date())
                                               : QString();
    return QStringLiteral("Cheque [") + refBeforeCancellation(ref.trimmed()) + QStringLiteral("] was cancelled") + when +
           QStringLiteral(" (reference ") + ref.trimmed() +
           QStringLiteral(") and its amount has been credited back to the file, so it cannot be cleared. "
                          "If the bank has paid this cheque, the payment must be posted again.");
}

QString ClearTickRefusal(db::Transaction& tx, const QString& ref)
{
    const QList<QVariantList> rows = db::queryRows(
        tx, QStringLiteral("SELECT CANCELLED, ") + chequeCancelledAtSql(QStringLiteral("CHEQUE")) +
                QStringLiteral(" FROM CHEQUE WHERE REF = ?"),
        {ref});
    // Empty text, meaning the tick is allowed, when there is no such cheque or it is not flagged
    // cancelled; only the first row is read.
    if (rows.isEmpty() || !flagSet(rows.first().value(0)))
        return {};
    return cancelledChequeTickText(ref, rows.first().value(1).toDateTime());
}

std::vector<SlipGroup> groupBySlip(const std::vector<SlipRow>& rows)
{
    std::vector<SlipGroup> groups;
    for (const SlipRow& r : rows) {
        // A new group starts whenever the slip changes, so an unsorted list splits a slip: slips
        // 5, 5, 7, 5 give groups 5 (count 2), 7 (1), 5 (1).
        if (groups.empty() || groups.back().slipNo != r.slipNo)
            groups.push_back({r.slipNo, 0, Money()});
        ++groups.back().count;
        groups.back().sum += r.amount;
    }
    return groups;
}

std::vector<SlipGroup> slipGroupsOf(const db::DataSet& deposits)
{
    std::vector<SlipRow> rows;
    const int slip = deposits.fieldIndex(QStringLiteral("DEPOSITSLIPNO"));
    const int amount = deposits.fieldIndex(QStringLiteral("AMOUNT"));
    rows.reserve(static_cast<std::size_t>(deposits.recordCount()));
    for (int i = 0; i < deposits.recordCount(); ++i) {
        const QVariant no = deposits.valueAt(i, slip);
        // Non-NULL slip numbers are converted to one integer type so that equal numbers compare
        // equal in groupBySlip; NULL stays NULL.
        rows.push_back({no.isNull() ? QVariant() : QVariant(no.toLongLong()),
                        Money::fromVariant(deposits.valueAt(i, amount))});
    }
    return groupBySlip(rows);
}

bool MarkReconcileReportPrinted(db::Transaction& tx, bool printed)
{
    try {
        // When the CONTROL row cannot be locked, nothing is written and the caller gets false.
        if (!db::editControlRow(tx))
            return false;
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET RECONCILEREPORTPRINTED = ?"),
                 {printed ? QStringLiteral("T") : QStringLiteral("F")});
        tx.commit();
        return true;
    } catch (const db::DbError&) {
        tx.rollbackQuietly();
        throw;
    }
}

} // namespace qm::trust
