/*
 * Moves a holding account's reconciled ledger rows out of the office database into the archive
 * database's "Ledger.DB" table, in one two-phase transaction over both connections.
 * archiveHoldingAccount attaches the archive, reads that table's columns and selects the account's
 * rows up to the last statement day. archivableRows then says how many of those rows end at a nil
 * balance, and exactly that many are copied and deleted. The copies and the deletes are committed
 * by a single commit call, and any exception rolls both back and is reported as a failure.
 */
#include "engine/ledger_archive.h"

#include "engine/file_archive.h"
#include "platform/db/control_lock.h"
#include "platform/db/two_phase_transaction.h"
#include "platform/text/format.h"

#include <QSet>

namespace qm::trust {

namespace {
const QString kArchiveTable = QStringLiteral("Ledger.DB");

QString notSetUpText() { return kArchiveNotSetUpText; }

// Double quotes keep mixed-case table and column names as spelt; Firebird folds unquoted
// identifiers to upper case.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// The archive table's columns by position, with its auto-increment (identity) ones.
struct ArchiveColumns {
    QStringList names;
    QSet<QString> identity;
};

ArchiveColumns archiveColumns(db::Transaction& tx)
{
    // The table's name is mixed case, so it is looked up as it is spelt.
    ArchiveColumns c;
    // Names are trimmed because the system table holds them in fixed-width fields; a non-NULL
    // RDB$IDENTITY_TYPE marks an identity column.
    const auto rows = db::queryRows(tx,
                                    QStringLiteral("SELECT TRIM(RDB$FIELD_NAME), RDB$IDENTITY_TYPE "
                                                   "FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = ? "
                                                   "ORDER BY RDB$FIELD_POSITION"),
                                    {kArchiveTable});
    for (const QVariantList& r : rows) {
        c.names << r.value(0).toString();
        if (!r.value(1).isNull())
            c.identity.insert(r.value(0).toString());
    }
    return c;
}
} // namespace

int archivableRows(const std::vector<Movement>& ordered)
{
    // The count is the longest prefix of rows whose running balance is zero at the end of a
    // moment, so rows sharing one date-time are never split.
    int count = 0;
    Money balance;
    for (size_t i = 0; i < ordered.size(); ++i) {
        balance += ordered[i].amount;
        // Example: +100 at t1, -100 at t2 and +50 at t3 give 2; with -100 and +50 both at t2, the
        // balance after t2 is 50 and no prefix qualifies, so the result is 0.
        const bool endOfMoment = i + 1 == ordered.size() || ordered[i + 1].at != ordered[i].at;
        if (endOfMoment && balance == Money())
            count = static_cast<int>(i + 1);
    }
    return count;
}

ArchiveResult archiveHoldingAccount(const db::ConnectionPtr& office,
                                    const std::function<db::ConnectionPtr()>& attachArchive, const QString& typed)
{
    const QString account = typed.trimmed();
    if (!text::isHoldingAccount(account))
        return {Decision::refused(QStringLiteral("This function may only be used for holding accounts"))};

    db::ConnectionPtr archive;
    try {
        // An attach that throws and one that returns no connection are both reported as an archive
        // that is not set up.
        archive = attachArchive();
    } catch (const std::exception&) {
        return {Decision::refused(notSetUpText())};
    }
    if (!archive)
        return {Decision::refused(notSetUpText())};

    db::TwoPhaseTransaction tx(office, archive);
    try {
        const ArchiveColumns columns = archiveColumns(tx.second());
        // No columns means no table was found under the exact name "Ledger.DB".
        if (columns.names.isEmpty())
            return {Decision::refused(notSetUpText())};

        const QVariant statement = db::readControlRow(tx.first()).value(QStringLiteral("LASTSTATEMENTDATE"));
        // Without a reconciled statement date there is no cut-off, so nothing is archived.
        if (statement.isNull())
            return {Decision::refused(
                QStringLiteral("The trust account has not been reconciled yet, nothing can be archived")) };
        const QDate lastDay = statement.toDateTime().date();
        const QString onOrBefore =
            QStringLiteral(" on or before ") + lastDay.toString(text::shortDateFormat());

        // Ordering by date-time with SEQNO breaking ties keeps values and movements in the same
        // order, so the count from archivableRows refers to the first rows of values.
        db::Statement rows(tx.first(), QStringLiteral("SELECT * FROM LEDGER WHERE FILENUMBER = ? AND LDATETIME < ? "
                                                      "ORDER BY LDATETIME, SEQNO"));
        rows.execute({account, text::endOfDayBound(lastDay)});
        std::vector<QVariantList> values;
        std::vector<Movement> movements;
        while (rows.next()) {
            values.push_back(rows.row());
            movements.push_back({rows.value(QStringLiteral("LDATETIME")).toDateTime(),
                                 Money::fromVariant(rows.value(QStringLiteral("CR_AMOUNT"))) -
                                     Money::fromVariant(rows.value(QStringLiteral("DB_AMOUNT")))});
        }
        // The SEQNO column's index is read before close, so each archived row can later be deleted
        // by its own sequence number.
        const int seqNoAt = rows.columnIndex(QStringLiteral("SEQNO"));
        rows.close();
        if (values.empty())
            return {Decision::refused(QStringLiteral("Holding Account: ") + account +
                                      QStringLiteral(" has no transactions") + onOrBefore +
                                      QStringLiteral(" to archive"))};
        const int count = archivableRows(movements);
        if (count == 0)
            return {Decision::refused(QStringLiteral("No transactions archived: the balance of Holding Account: ") +
                                      account + QStringLiteral(" is not nil at any time") + onOrBefore)};

        // The archive's columns at LEDGER's positions; an identity column fills itself.
        QStringList names, marks;
        QList<int> positions;
        // Each value is taken from the LEDGER row at the archive column's own position; identity
        // columns are skipped because they fill themselves.
        for (int i = 0; i < columns.names.size(); ++i) {
            if (columns.identity.contains(columns.names[i]))
                continue;
            names << quoted(columns.names[i]);
            marks << QStringLiteral("?");
            positions << i;
        }
        const QString insert = QStringLiteral("INSERT INTO ") + quoted(kArchiveTable) + QStringLiteral(" (") +
                               names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                               marks.join(QStringLiteral(", ")) + QLatin1Char(')');
        // Only the first count rows move: each is copied into the archive, then deleted from
        // LEDGER, so the rows after the last nil balance stay where they are.
        for (int r = 0; r < count; ++r) {
            QVariantList copy;
            for (int p : positions)
                copy << values[static_cast<size_t>(r)].value(p);
            db::exec(tx.second(), insert, copy);
            db::exec(tx.first(), QStringLiteral("DELETE FROM LEDGER WHERE SEQNO = ?"),
                     {values[static_cast<size_t>(r)].value(seqNoAt)});
        }
        tx.commit();
        return {Decision::done(QString::number(count) + QStringLiteral(" transactions of Holding Account: ") +
                               account + QStringLiteral(" have been archived")),
                count};
    } catch (const std::exception& e) {
        // An error from the rollback itself is swallowed, so the message reports the error that
        // stopped the archiving.
        try {
            tx.rollback();
        } catch (...) {
        }
        return {Decision::failed(QStringLiteral("Archiving failed, no transactions have been moved: ") +
                                 db::errorText(e))};
    }
}

} // namespace qm::trust
