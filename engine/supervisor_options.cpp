/*
 * Keeps the supervisor's CONTROL settings: kPeriods translates the reconciliation period between
 * its one-letter code and the drop-down text, and saveControlEdits writes only the edited columns.
 * A save runs in a fixed order: it ends what `tx` held, checks that every key is a CONTROL column,
 * checks text lengths, takes the lock, compares the last printed numbers with the highest stored,
 * then runs one UPDATE and commits.
 */
#include "engine/supervisor_options.h"

#include "platform/db/control_lock.h"

#include <algorithm>

namespace qm::trust {

namespace {

struct Period {
    const char* code;
    const char* shown;
};
constexpr Period kPeriods[] = {{"M", "Monthly"}, {"F", "Fortnightly"}, {"W", "Weekly"}};

// Numbers are compared as numbers, but only digit strings are numbers: an
// EFT reference or a hand-typed receipt number can be any text.
int highestNumber(db::Transaction& tx, const QString& sql)
{
    // MAX over no rows gives NULL, which converts to 0; the queries admit at most nine digits, so
    // the value fits an int.
    return static_cast<int>(db::queryValue(tx, sql).toDouble());
}

struct PrintedFloor {
    const char* column;
    const char* caption;
    const char* what;
    int (*highest)(db::Transaction&);
};
// Only the columns listed here are checked against stored numbers, each with the lookup of its
// floor.
constexpr PrintedFloor kPrintedFloors[] = {
    {"LASTRECEIPTNO", "Last Receipt Number Printed", "receipt", &highestStoredReceiptNumber},
    {"LASTCHEQUENUMBER", "Last Cheque Number Printed", "cheque", &highestStoredChequeNumber},
};

QString belowFloorText(const PrintedFloor& f, int highest)
{
    return QStringLiteral("The %1 cannot be less than %2, the highest %3 number already stored")
        .arg(QLatin1String(f.caption))
        .arg(highest)
        .arg(QLatin1String(f.what));
}

// An empty text becomes a null QVariant, so it is stored as NULL and passes the length check;
// other values, zero included, pass unchanged.
QVariant stored(const QVariant& v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
        return {};
    return v;
}

} // namespace

QStringList reconciliationPeriods()
{
    QStringList items{kSelectPeriod};
    for (const Period& p : kPeriods)
        items << QLatin1String(p.shown);
    return items;
}

QString reconciliationPeriodShown(const QString& stored)
{
    // The stored code is trimmed, so "M " still shows as Monthly.
    for (const Period& p : kPeriods)
        if (stored.trimmed() == QLatin1String(p.code))
            return QLatin1String(p.shown);
    return kSelectPeriod;
}

QString reconciliationPeriodStored(const QString& shown)
{
    for (const Period& p : kPeriods)
        if (shown == QLatin1String(p.shown))
            return QLatin1String(p.code);
    return {};
}

int highestStoredReceiptNumber(db::Transaction& tx)
{
    // SIMILAR TO admits only whole strings of one to nine digits, so the cast never meets text
    // such as an EFT reference.
    return highestNumber(tx, QStringLiteral("SELECT MAX(CAST(RECEIPTNO AS DOUBLE PRECISION)) FROM RECEIPT "
                                            "WHERE RECEIPTNO SIMILAR TO '[0-9]{1,9}'"));
}

int highestStoredChequeNumber(db::Transaction& tx)
{
    return highestNumber(tx, QStringLiteral("SELECT MAX(CAST(REF AS DOUBLE PRECISION)) FROM CHEQUE "
                                            "WHERE CTYPE = 'Cheque' AND REF SIMILAR TO '[0-9]{1,9}'"));
}

QString controlValueTooLongText(const QString& column, int length)
{
    return QStringLiteral("The entry for %1 is too long: it may hold at most %2 characters, please shorten it")
        .arg(column)
        .arg(length);
}

bool controlValueFits(db::Transaction& tx, const QString& column, const QString& value)
{
    // A column absent from the length map gets -1, which lets any value through.
    const int length = db::columnLengths(tx, QStringLiteral("CONTROL")).value(column, -1);
    return length < 0 || value.size() <= length;
}

QVariantMap holdControlRow(db::Transaction& tx, const ControlLockWait& lock)
{
    return db::editControlRow(tx, lock.attempts, lock.waitMs, lock.wait).value_or(QVariantMap{});
}

Decision saveControlEdits(db::Transaction& tx, const QVariantMap& edits, const ControlLockWait& lock,
                          const db::ConnectionPtr& archive)
{
    try {
        // Each metadata read below is also followed by a rollback, so the lock in editControlRow
        // is taken in a transaction begun afresh.
        tx.rollback();
        if (edits.isEmpty())
            return Decision::done();
        const QStringList columns = db::tableColumns(tx, QStringLiteral("CONTROL"));
        tx.rollback();
        // Keys are spliced into the UPDATE text below, so only CONTROL's own column names reach
        // it.
        for (auto it = edits.begin(); it != edits.end(); ++it)
            if (!columns.contains(it.key()))
                return Decision::refused(QStringLiteral("CONTROL has no column ") + it.key());
        const QHash<QString, int> lengths = db::columnLengths(tx, QStringLiteral("CONTROL"));
        tx.rollback();
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            const QVariant value = stored(it.value());
            const int length = lengths.value(it.key(), -1);
            // Only text values are measured, after stored() has turned an empty text into NULL.
            if (length >= 0 && value.typeId() == QMetaType::QString && value.toString().size() > length)
                return Decision::refused(controlValueTooLongText(it.key(), length));
        }
        if (!db::editControlRow(tx, lock.attempts, lock.waitMs, lock.wait))
            return Decision::refused(kControlBusyText);
        for (const PrintedFloor& f : kPrintedFloors) {
            const auto it = edits.find(QLatin1String(f.column));
            if (it == edits.end())
                continue;
            // Example: the highest receipt stored is 120 here and 150 in the archive, so an edit
            // of 140 is refused naming 150, while 150 itself passes; an empty value reads as 0.
            int highest = f.highest(tx);
            if (archive) {
                db::Transaction archived(archive, db::TxKind::ReadOnly);
                highest = std::max(highest, f.highest(archived));
            }
            if (it.value().toInt() < highest) {
                tx.rollback();
                return Decision::refused(belowFloorText(f, highest));
            }
        }
        QStringList sets;
        QVariantList values;
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            sets << it.key() + QStringLiteral(" = ?"); // checked against CONTROL's columns above
            values << stored(it.value());
        }
        // Both loops walk the same map in its key order, so each "?" pairs with its value.
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET ") + sets.join(QStringLiteral(", ")), values);
        tx.commit();
        return Decision::done();
    } catch (const std::exception& e) {
        // Any exception ends in a quiet rollback and a failed decision carrying the database text.
        tx.rollbackQuietly();
        return Decision::failed(db::errorText(e));
    }
}

} // namespace qm::trust
