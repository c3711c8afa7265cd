#include "engine/file_archive.h"

#include "engine/ext_trust_account_functions.h"
#include "platform/db/control_lock.h"
#include "platform/db/schema.h"
#include "platform/db/two_phase_transaction.h"
#include "platform/text/format.h"

namespace qm::trust {

namespace {

// The rows of a file in each moving table, as conditions on the file number.
// TXREF goes before LEDGER: its rows are found through the ledger rows.
struct MovingTable {
    const char* table;
    const char* where;
};
const MovingTable kMovingTables[] = {
    {"TXREF", "TRUSTSEQ IN (SELECT SEQNO FROM LEDGER WHERE FILENUMBER = ?)"},
    {"LEDGER", "FILENUMBER = ?"},
    {"RECEIPT", "FILENUMBER = ?"},
    {"CHEQUE", "FILENUMBER = ?"},
};

// Copies the rows `where` selects from one database's table to the same
// table of the other, column by column by name, then deletes them at the
// source. Table and condition are this file's own constants.
int moveRows(db::Transaction& from, db::Transaction& to, const QString& table, const QString& where,
             const QVariantList& params)
{
    db::Statement rows(from, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where);
    rows.execute(params);
    QStringList names, marks;
    for (int i = 0; i < rows.columnCount(); ++i) {
        names << rows.columnName(i);
        marks << QStringLiteral("?");
    }
    QList<QVariantList> values;
    while (rows.next())
        values << rows.row();
    rows.close();
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                           names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const QVariantList& v : values)
        db::exec(to, insert, v);
    if (!values.isEmpty())
        db::exec(from, QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + where, params);
    return static_cast<int>(values.size());
}

int moveFileRows(db::Transaction& from, db::Transaction& to, const QString& fileNumber)
{
    int moved = 0;
    for (const MovingTable& t : kMovingTables)
        moved += moveRows(from, to, QString::fromLatin1(t.table), QString::fromLatin1(t.where), {fileNumber});
    return moved;
}

// The file's live status under its row lock; throws LockConflict when
// another workstation holds the row. Null when there is no such file.
QVariant lockedStatus(db::Transaction& office, const QString& fileNumber)
{
    const QList<QVariantList> rows =
        db::queryRows(office, QStringLiteral("SELECT STATUS FROM TFILE WHERE FILENUMBER = ? WITH LOCK"), {fileNumber});
    if (rows.isEmpty())
        return {};
    return rows.first().value(0).toString().trimmed();
}

QString label(const QString& fileNumber) { return QStringLiteral("File ") + fileNumber.trimmed(); }

void rollbackQuietly(db::TwoPhaseTransaction& tx)
{
    try {
        tx.rollback();
    } catch (...) {
        // The move's own error is the one to report.
    }
}

FileMove refused(const QString& text) { return {FileMove::Outcome::Refused, text}; }

// Runs one move in a transaction over both databases and maps its end.
FileMove moveInOneTransaction(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                              const QString& fileNumber,
                              const std::function<FileMove(db::TwoPhaseTransaction&)>& move)
{
    db::TwoPhaseTransaction tx(office, archive);
    try {
        FileMove r = move(tx);
        if (r.outcome == FileMove::Outcome::Moved)
            tx.commit();
        else
            tx.rollback();
        return r;
    } catch (const db::LockConflict&) {
        rollbackQuietly(tx);
        return {FileMove::Outcome::Locked, label(fileNumber) + QStringLiteral(" is in use by another user, skipped")};
    } catch (const std::exception& e) {
        rollbackQuietly(tx);
        return {FileMove::Outcome::Failed,
                label(fileNumber) + QStringLiteral(" was not moved: ") + db::errorText(e)};
    }
}

} // namespace

QString archiveRefusal(db::Transaction& office, const QString& fileNumber)
{
    const QList<QVariantList> file =
        db::queryRows(office, QStringLiteral("SELECT STATUS FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
    if (file.isEmpty())
        return label(fileNumber) + QStringLiteral(" does not exist");
    if (file.first().value(0).toString().trimmed() != kClosedStatus)
        return label(fileNumber) + QStringLiteral(" is not closed");
    const Money balance = FileBalanceMoney(office, fileNumber);
    if (balance != Money())
        return label(fileNumber) + QStringLiteral(" has a balance of ") + balance.formatFixed();
    const QVariant uncleared = db::queryValue(
        office,
        QStringLiteral("SELECT COUNT(*) FROM CHEQUE WHERE FILENUMBER = ? "
                       "AND (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                       "AND (CANCELLED IS NULL OR CANCELLED <> 'T') AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T')"),
        {fileNumber});
    if (uncleared.toInt() > 0)
        return label(fileNumber) + QStringLiteral(" has un-presented cheques");
    const QVariant statement = db::readControlRow(office).value(QStringLiteral("LASTSTATEMENTDATE"));
    if (statement.isNull())
        return label(fileNumber) + QStringLiteral(" cannot be archived: the trust account has not been reconciled");
    const QDate lastDay = statement.toDateTime().date();
    const QVariant later =
        db::queryValue(office, QStringLiteral("SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = ? AND LDATETIME >= ?"),
                       {fileNumber, QDateTime(lastDay, QTime(0, 0))});
    if (later.toInt() > 0)
        return label(fileNumber) + QStringLiteral(" has transactions on or after ") +
               lastDay.toString(text::shortDateFormat());
    return {};
}

FileMove archiveFile(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QString& fileNumber,
                     const QDateTime& now)
{
    return moveInOneTransaction(office, archive, fileNumber, [&](db::TwoPhaseTransaction& tx) {
        if (lockedStatus(tx.first(), fileNumber).isNull())
            return refused(label(fileNumber) + QStringLiteral(" does not exist"));
        // Tested again under the lock: the file may have changed since it was listed.
        const QString why = archiveRefusal(tx.first(), fileNumber);
        if (!why.isEmpty())
            return refused(why);
        const int rows = moveFileRows(tx.first(), tx.second(), fileNumber);
        db::exec(tx.first(),
                 QStringLiteral("UPDATE TFILE SET STATUS = ?, DATE_ARCHIVED = ? WHERE FILENUMBER = ?"),
                 {kArchivedStatus, now, fileNumber});
        db::exec(tx.second(), QStringLiteral("DELETE FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
        const QList<QVariantList> file =
            db::queryRows(tx.first(), QStringLiteral("SELECT * FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
        const QStringList columns = db::tableColumns(tx.first(), QStringLiteral("TFILE"));
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        db::exec(tx.second(),
                 QStringLiteral("INSERT INTO TFILE (") + columns.join(QStringLiteral(", ")) +
                     QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                 file.first());
        return FileMove{FileMove::Outcome::Moved, {}, rows};
    });
}

FileMove dearchiveFile(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QString& fileNumber)
{
    return moveInOneTransaction(office, archive, fileNumber, [&](db::TwoPhaseTransaction& tx) {
        const QVariant status = lockedStatus(tx.first(), fileNumber);
        if (status.isNull())
            return refused(label(fileNumber) + QStringLiteral(" does not exist"));
        if (status.toString() != kArchivedStatus)
            return refused(label(fileNumber) + QStringLiteral(" is not archived"));
        const int rows = moveFileRows(tx.second(), tx.first(), fileNumber);
        db::exec(tx.second(), QStringLiteral("DELETE FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
        db::exec(tx.first(),
                 QStringLiteral("UPDATE TFILE SET STATUS = ?, DATE_ARCHIVED = NULL WHERE FILENUMBER = ?"),
                 {kClosedStatus, fileNumber});
        return FileMove{FileMove::Outcome::Moved, {}, rows};
    });
}

namespace {

ArchiveRun runOver(const db::ConnectionPtr& office, const QString& sql, const QVariantList& params,
                   const ArchiveProgress& progress, const std::function<FileMove(const QString&)>& move,
                   const QString& doneText)
{
    ArchiveRun run;
    QStringList files;
    {
        db::Transaction read(office, db::TxKind::ReadCommitted);
        for (const QVariantList& r : db::queryRows(read, sql, params))
            files << r.value(0).toString();
    }
    for (const QString& f : files) {
        const FileMove m = move(f);
        ++run.checked;
        if (m.outcome == FileMove::Outcome::Moved)
            ++run.moved;
        else
            run.log << m.text;
        if (progress && !progress(run.checked, run.moved, static_cast<int>(files.size()))) {
            run.stopped = run.checked < files.size();
            break;
        }
    }
    run.log << QStringLiteral("%1 files checked, %2 %3%4")
                   .arg(run.checked)
                   .arg(run.moved)
                   .arg(doneText, run.stopped ? QStringLiteral(" (stopped)") : QString());
    return run;
}

} // namespace

ArchiveRun archiveClosedFiles(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                              const QDateTime& now, const ArchiveProgress& progress)
{
    db::upgradeArchiveDatabase(archive);
    return runOver(
        office, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? ORDER BY FILENUMBER"), {kClosedStatus},
        progress, [&](const QString& f) { return archiveFile(office, archive, f, now); },
        QStringLiteral("files archived"));
}

ArchiveRun checkPreviousArchive(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QDate& day,
                                const QDateTime& now, const ArchiveProgress& progress)
{
    db::upgradeArchiveDatabase(archive);
    return runOver(
        office,
        QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? AND (DATE_CLOSED IS NULL OR DATE_CLOSED < ?) "
                       "ORDER BY FILENUMBER"),
        {kClosedStatus, QDateTime(day.addDays(1), QTime(0, 0))}, progress,
        [&](const QString& f) { return archiveFile(office, archive, f, now); }, QStringLiteral("files archived"));
}

ArchiveRun restoreAllArchivedFiles(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                                   const QDateTime&, const ArchiveProgress& progress)
{
    db::upgradeArchiveDatabase(archive);
    return runOver(
        office, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? ORDER BY FILENUMBER"),
        {kArchivedStatus}, progress, [&](const QString& f) { return dearchiveFile(office, archive, f); },
        QStringLiteral("files restored"));
}

} // namespace qm::trust
