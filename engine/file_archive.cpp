/*
 * Moves a closed file's rows from the office database to the archive database and back, each file
 * in one two-phase transaction over both. Per file, the TFILE row is locked and the archive rules
 * are checked again. Then every moving table is planned before any row is written, so any key
 * clash refuses the whole file. Each table's rows are then copied by column name and deleted at
 * the source, and the TFILE row is brought up to date on both sides. runOver drives the batch
 * commands: it first settles moves left in limbo and upgrades the archive database, lists the
 * files, then moves them one at a time, collecting the refusal and failure texts in the run's log.
 */
#include "engine/file_archive.h"

#include "engine/ext_trust_account_functions.h"
#include "platform/db/control_lock.h"
#include "platform/db/limbo_recovery.h"
#include "platform/db/schema.h"
#include "platform/db/two_phase_transaction.h"
#include "platform/text/format.h"

#include <algorithm>

namespace qm::trust {

namespace {

// The rows of a file in each moving table, as conditions on the file number,
// with the table's key (unique in both databases) and what a row is called.
// TXREF goes before LEDGER: its rows are found through the ledger rows.
struct MovingTable {
    // The table that holds a file's rows of this kind.
    const char* table;
    // The condition takes the file number as its only parameter.
    const char* where;
    // The column matched across the two databases to tell whether a row already stands at the
    // destination.
    const char* key;
    // How a row is named in refusal texts.
    const char* what;
};
// Plans are applied in this order. TXREF's condition reads the source's LEDGER rows, so those rows
// must still be there when TXREF's rows are deleted; LEDGER comes after.
const MovingTable kMovingTables[] = {
    {"TXREF", "TRUSTSEQ IN (SELECT SEQNO FROM LEDGER WHERE FILENUMBER = ?)", "TRUSTSEQ", "trust cross-reference"},
    {"LEDGER", "FILENUMBER = ?", "SEQNO", "ledger sequence number"},
    {"RECEIPT", "FILENUMBER = ?", "RECEIPTNO", "receipt number"},
    {"CHEQUE", "FILENUMBER = ?", "REF", "cheque number"},
};

enum class Direction { ToArchive, FromArchive };

// Column names in the order the statement returns them, and each row's values in that same order.
struct Rows {
    QStringList names;
    QList<QVariantList> values;
};

Rows readRows(db::Transaction& tx, const QString& sql, const QVariantList& params)
{
    Rows r;
    db::Statement rows(tx, sql);
    rows.execute(params);
    // Names are taken even when no row comes back.
    for (int i = 0; i < rows.columnCount(); ++i)
        r.names << rows.columnName(i);
    while (rows.next())
        r.values << rows.row();
    return r;
}

// The same row: every column of `a` equal in `b`, matched by name.
bool sameRow(const QStringList& aNames, const QVariantList& a, const QStringList& bNames, const QVariantList& b)
{
    for (int i = 0; i < aNames.size(); ++i) {
        const qsizetype j = bNames.indexOf(aNames[i]);
        // A column that `b` lacks compares as null, so it matches only a null in `a`.
        const QVariant x = a.value(i), y = j < 0 ? QVariant() : b.value(j);
        if (x.isNull() != y.isNull())
            return false;
        if (x.isNull())
            continue;
        // If either side is a double, both are compared as doubles. Dates are compared as
        // date-times and everything else as text, so an integer 5 and the string "5" count as
        // equal.
        if (x.typeId() == QMetaType::Double || y.typeId() == QMetaType::Double) {
            if (x.toDouble() != y.toDouble())
                return false;
        } else if (x.typeId() == QMetaType::QDateTime || y.typeId() == QMetaType::QDateTime) {
            if (x.toDateTime() != y.toDateTime())
                return false;
        } else if (x.toString() != y.toString()) {
            return false;
        }
    }
    return true;
}

// Why the file's rows of one table may not move, or empty: a row of the same
// key standing at the destination with other values, or rows of the file at
// the destination that are not at the source.
QString keyClash(const MovingTable& t, const Rows& from, const Rows& atDestination, const Rows& sameKey,
                 Direction d, const QString& fileNumber)
{
    const QString head = QStringLiteral("File ") + fileNumber.trimmed() +
                         (d == Direction::ToArchive ? QStringLiteral(" cannot be archived: ")
                                                    : QStringLiteral(" cannot be brought back from the archive: "));
    const QString there = d == Direction::ToArchive ? QStringLiteral("the archive database")
                                                    : QStringLiteral("the live database");
    const qsizetype keyFrom = from.names.indexOf(QString::fromLatin1(t.key));
    const qsizetype keyThere = sameKey.names.indexOf(QString::fromLatin1(t.key));
    // Each destination row sharing a key with the file's rows must equal the source row of that
    // key. If another row holds the key, the file does not move.
    for (const QVariantList& row : sameKey.values) {
        const QVariant key = row.value(keyThere);
        const auto source = std::find_if(from.values.begin(), from.values.end(),
                                         [&](const QVariantList& r) { return r.value(keyFrom) == key; });
        if (source == from.values.end() || !sameRow(from.names, *source, sameKey.names, row))
            return head + QStringLiteral("its ") + QString::fromLatin1(t.what) + QLatin1Char(' ') +
                   key.toString().trimmed() +
                   (d == Direction::ToArchive ? QStringLiteral(" stands in the archive database with other values")
                                              : QStringLiteral(" is taken in the live database"));
    }
    const qsizetype keyDest = atDestination.names.indexOf(QString::fromLatin1(t.key));
    // Destination rows of this file whose keys the source lacks would survive the move and mix
    // with the moved rows. Example: archiving a file whose ledger at the archive already holds
    // SEQNO 7, while the live file has only 5 and 6, refuses the file.
    for (const QVariantList& row : atDestination.values) {
        const QVariant key = row.value(keyDest);
        const bool atSource = std::any_of(from.values.begin(), from.values.end(),
                                          [&](const QVariantList& r) { return r.value(keyFrom) == key; });
        if (!atSource)
            return head + there + QStringLiteral(" holds its ") + QString::fromLatin1(t.what) + QLatin1Char(' ') +
                   key.toString().trimmed() + QStringLiteral(", which the other database does not");
    }
    return {};
}

// Copies the rows `where` selects from one database's table to the same
// table of the other, column by column by name, then deletes them at the
// source. Rows of the same keys that already stand at the destination (a
// file archived again after the live database went back to an earlier copy)
// are replaced when they are the same rows; any other clash of keys is
// returned as the reason the file does not move, before anything is written.
struct TableMove {
    // The moving table this plan is for.
    const MovingTable& table;
    // The file's rows read at the source, which are what gets copied.
    Rows rows;
    QVariantList existing; // keys already at the destination, the same rows
};

// Makes three reads: the file's rows at the source, the file's rows at the destination, and, for
// each source key, whatever destination row holds that key, whichever file it belongs to. Nothing
// is written.
QString planTable(db::Transaction& from, db::Transaction& to, const MovingTable& t, const QString& fileNumber,
                  Direction d, TableMove& plan)
{
    const QString where = QString::fromLatin1(t.where);
    const QString table = QString::fromLatin1(t.table);
    plan.rows = readRows(from, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where,
                         {fileNumber});
    const Rows atDestination =
        readRows(to, QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where, {fileNumber});
    Rows sameKey;
    const qsizetype keyAt = plan.rows.names.indexOf(QString::fromLatin1(t.key));
    const QString byKey = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") +
                          QString::fromLatin1(t.key) + QStringLiteral(" = ?");
    for (const QVariantList& row : plan.rows.values) {
        // A null key cannot be looked up with `=`, so such rows are not matched by key.
        if (row.value(keyAt).isNull())
            continue;
        const Rows found = readRows(to, byKey, {row.value(keyAt)});
        // All lookups read the same table, so the names are the same each time. With no source
        // rows, the names stay empty.
        sameKey.names = found.names;
        sameKey.values << found.values;
    }
    const QString clash = keyClash(t, plan.rows, atDestination, sameKey, d, fileNumber);
    if (!clash.isEmpty())
        return clash;
    // Keys are collected only once no clash was found. These destination rows equal the source
    // rows and are deleted before the copies are inserted.
    const qsizetype keyThere = sameKey.names.indexOf(QString::fromLatin1(t.key));
    for (const QVariantList& row : sameKey.values)
        plan.existing << row.value(keyThere);
    return {};
}

void applyTable(db::Transaction& from, db::Transaction& to, const TableMove& plan, const QString& fileNumber)
{
    const QString table = QString::fromLatin1(plan.table.table);
    // Deleting the identical rows first keeps the inserts from duplicating their keys.
    for (const QVariant& key : plan.existing)
        db::exec(to,
                 QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                     QString::fromLatin1(plan.table.key) + QStringLiteral(" = ?"),
                 {key});
    QStringList marks;
    for (int i = 0; i < plan.rows.names.size(); ++i)
        marks << QStringLiteral("?");
    // The insert names the source's columns, so the destination table is expected to have every
    // one of them.
    const QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                           plan.rows.names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const QVariantList& v : plan.rows.values)
        db::exec(to, insert, v);
    // The source delete reuses the moving table's condition; for TXREF, that condition still finds
    // the source LEDGER rows, since LEDGER is applied later.
    if (!plan.rows.values.isEmpty())
        db::exec(from,
                 QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
                     QString::fromLatin1(plan.table.where),
                 {fileNumber});
}

// Moves the file's rows of every moving table; a clash of keys (see
// planTable) refuses the whole file before any row is written.
QString moveFileRows(db::Transaction& from, db::Transaction& to, const QString& fileNumber, Direction d, int& moved)
{
    // Every table is planned before any is applied, so a clash in CHEQUE refuses the file even
    // though TXREF and LEDGER raised none.
    std::vector<TableMove> plans;
    for (const MovingTable& t : kMovingTables) {
        plans.push_back({t, {}, {}});
        const QString clash = planTable(from, to, t, fileNumber, d, plans.back());
        if (!clash.isEmpty())
            return clash;
    }
    // `moved` is set only once the file moves; a refusal leaves it as the caller gave it.
    moved = 0;
    for (const TableMove& plan : plans) {
        applyTable(from, to, plan, fileNumber);
        moved += static_cast<int>(plan.rows.values.size());
    }
    return {};
}

// The file's live status under its row lock; throws LockConflict when
// another workstation holds the row. Null when there is no such file.
QVariant lockedStatus(db::Transaction& office, const QString& fileNumber)
{
    // WITH LOCK takes the row lock for the rest of the transaction; a row held elsewhere raises
    // the LockConflict.
    const QList<QVariantList> rows =
        db::queryRows(office, QStringLiteral("SELECT STATUS FROM TFILE WHERE FILENUMBER = ? WITH LOCK"), {fileNumber});
    if (rows.isEmpty())
        return {};
    // The status comes back trimmed, so callers compare it without padding.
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
    // Both databases take part in one transaction, so the rows leave one side only if they arrive
    // at the other.
    db::TwoPhaseTransaction tx(office, archive);
    try {
        FileMove r = move(tx);
        // Only a completed move commits; every other outcome rolls both sides back.
        if (r.outcome == FileMove::Outcome::Moved)
            tx.commit();
        else
            tx.rollback();
        return r;
    } catch (const db::LockConflict&) {
        rollbackQuietly(tx);
        // A file in use is skipped, not failed, and the run goes on to the next file.
        return {FileMove::Outcome::Locked, label(fileNumber) + QStringLiteral(" is in use by another user, skipped")};
    } catch (const db::CommitOutcomeUnknown& e) {
        // Both sides were prepared: the move is finished or undone, both
        // databases alike, by the recovery each archive command runs first.
        return {FileMove::Outcome::Failed,
                label(fileNumber) + QStringLiteral(" may or may not have been moved: its commit got no answer (") +
                    e.text() +
                    QStringLiteral("). The next archive command finishes or undoes the move in both databases "
                                   "alike.")};
    } catch (const std::exception& e) {
        // Rolled back before the error is mapped; a failed rollback does not replace the move's
        // own error.
        rollbackQuietly(tx);
        // A move cut off in its commit is left in limbo, which the next
        // opening of the two databases finishes or undoes.
        const auto* lost = dynamic_cast<const db::DbError*>(&e);
        // Only a DbError that marks a lost connection becomes ConnectionLost, which stops runOver.
        // Every other error fails this file alone.
        if (lost && db::isConnectionLoss(*lost))
            return {FileMove::Outcome::ConnectionLost,
                    label(fileNumber) + QStringLiteral(" may not have been moved: the connection was lost during its "
                                                       "move (%1); a move cut off is finished or undone when the "
                                                       "databases are next opened")
                                            .arg(db::errorText(e).simplified())};
        return {FileMove::Outcome::Failed,
                label(fileNumber) + QStringLiteral(" was not moved: ") + db::errorText(e)};
    }
}

} // namespace

// The checks run in order, and the first that fails gives the refusal: file exists, is closed, has
// a balance of 0, and has no un-presented cheque. Cheques cleared at the bank, cancelled or
// external are not counted. The account must also be reconciled, with no ledger rows on or after
// the day of the last statement.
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
    // The bound is midnight at the start of the statement's day. Example: a statement stamped at
    // noon on the 30th refuses a file with any row dated the 30th.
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
        // Taking the row lock first means the checks below run on a file no one else can change
        // until the commit.
        if (lockedStatus(tx.first(), fileNumber).isNull())
            return refused(label(fileNumber) + QStringLiteral(" does not exist"));
        // Tested again under the lock: the file may have changed since it was listed.
        const QString why = archiveRefusal(tx.first(), fileNumber);
        if (!why.isEmpty())
            return refused(why);
        int rows = 0;
        const QString clash = moveFileRows(tx.first(), tx.second(), fileNumber, Direction::ToArchive, rows);
        if (!clash.isEmpty())
            return refused(clash);
        // The office row is marked archived before it is read back, so the copy sent to the
        // archive carries that status and date.
        db::exec(tx.first(),
                 QStringLiteral("UPDATE TFILE SET STATUS = ?, DATE_ARCHIVED = ? WHERE FILENUMBER = ?"),
                 {kArchivedStatus, now, fileNumber});
        // Any earlier copy of the file's row in the archive is deleted so the insert cannot clash
        // with it.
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
        // `rows` counts the moved rows over all tables.
        return FileMove{FileMove::Outcome::Moved, {}, rows};
    });
}

FileMove dearchiveFile(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QString& fileNumber)
{
    // The source is now the archive side, and the office TFILE row stays where it is, so only its
    // status and archive date change.
    return moveInOneTransaction(office, archive, fileNumber, [&](db::TwoPhaseTransaction& tx) {
        const QVariant status = lockedStatus(tx.first(), fileNumber);
        if (status.isNull())
            return refused(label(fileNumber) + QStringLiteral(" does not exist"));
        // lockedStatus trims, so this compares against the trimmed status.
        if (status.toString() != kArchivedStatus)
            return refused(label(fileNumber) + QStringLiteral(" is not archived"));
        int rows = 0;
        const QString clash = moveFileRows(tx.second(), tx.first(), fileNumber, Direction::FromArchive, rows);
        if (!clash.isEmpty())
            return refused(clash);
        // The archive's copy of TFILE is dropped; the office row already holds the file.
        db::exec(tx.second(), QStringLiteral("DELETE FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
        db::exec(tx.first(),
                 QStringLiteral("UPDATE TFILE SET STATUS = ?, DATE_ARCHIVED = NULL WHERE FILENUMBER = ?"),
                 {kClosedStatus, fileNumber});
        return FileMove{FileMove::Outcome::Moved, {}, rows};
    });
}

namespace {

// Runs `move` over every file `sql` lists. One file's refusal or failure only adds its text to the
// log.
ArchiveRun runOver(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QString& sql,
                   const QVariantList& params, const ArchiveProgress& progress,
                   const std::function<FileMove(const QString&)>& move, const QString& doneText)
{
    ArchiveRun run;
    // Limbo first: a table with a record in limbo cannot be scanned, so no
    // key could be added to it.
    run.log << recoverArchiveMoves(office, archive);
    // The archive database is upgraded before any row is copied into it.
    run.log << db::upgradeArchiveDatabase(archive);
    QStringList files;
    {
        // The list is read in a short read-committed transaction closed before any move. Each file
        // is checked again under its own lock when it is moved.
        db::Transaction read(office, db::TxKind::ReadCommitted);
        for (const QVariantList& r : db::queryRows(read, sql, params))
            files << r.value(0).toString();
    }
    for (const QString& f : files) {
        const FileMove m = move(f);
        // Every attempt counts as checked, moved or not.
        ++run.checked;
        if (m.outcome == FileMove::Outcome::Moved)
            ++run.moved;
        else
            run.log << m.text;
        // Every later file would fail the same way: the run stops at the first.
        if (m.outcome == FileMove::Outcome::ConnectionLost) {
            run.connectionLost = true;
            run.stopped = true;
            run.log << QStringLiteral("The connection to the database server was lost, the run stopped: %1 of %2 files "
                                      "checked, %3 %4 before it; %5 files were not looked at")
                           .arg(run.checked)
                           .arg(files.size())
                           .arg(run.moved)
                           .arg(doneText)
                           .arg(files.size() - run.checked);
            return run;
        }
        // A progress callback returning false stops the run; it counts as stopped only when files
        // were left over.
        if (progress && !progress(run.checked, run.moved, static_cast<int>(files.size()))) {
            run.stopped = run.checked < files.size();
            break;
        }
    }
    // The summary line always ends the log, with " (stopped)" when the run ended early.
    run.log << QStringLiteral("%1 files checked, %2 %3%4")
                   .arg(run.checked)
                   .arg(run.moved)
                   .arg(doneText, run.stopped ? QStringLiteral(" (stopped)") : QString());
    return run;
}

} // namespace

QStringList recoverArchiveMoves(const db::ConnectionPtr& office, const db::ConnectionPtr& archive)
{
    return db::recoverPairLimbo(office, archive);
}

// An archive database that cannot be attached is not an error: recovery runs with a null archive
// connection. Errors during recovery go into the log, not to the caller.
QStringList recoverArchiveMovesAtStart(const db::ConnectionPtr& office,
                                       const std::function<db::ConnectionPtr()>& attachArchive)
{
    db::ConnectionPtr archive;
    try {
        archive = attachArchive();
    } catch (const std::exception&) {
        // No archive database reached: the office side is looked at alone.
    }
    QStringList log;
    try {
        log = recoverArchiveMoves(office, archive);
    } catch (const std::exception& e) {
        log << QStringLiteral("The transactions in limbo could not be checked: ") + db::errorText(e);
    }
    // Only an archive attached here is detached.
    if (archive)
        archive->detach();
    return log;
}

ArchiveRun archiveClosedFiles(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                              const QDateTime& now, const ArchiveProgress& progress)
{
    // Every closed file, in file-number order.
    return runOver(
        office, archive, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? ORDER BY FILENUMBER"), {kClosedStatus},
        progress, [&](const QString& f) { return archiveFile(office, archive, f, now); },
        QStringLiteral("files archived"));
}

ArchiveRun checkPreviousArchive(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QDate& day,
                                const QDateTime& now, const ArchiveProgress& progress)
{
    // The bound is the start of the day after `day`, so a file closed on `day` itself counts.
    // Example: day the 31st gives `< the 1st 00:00`. Closed files without a closing date are
    // included.
    return runOver(
        office, archive,
        QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? AND (DATE_CLOSED IS NULL OR DATE_CLOSED < ?) "
                       "ORDER BY FILENUMBER"),
        {kClosedStatus, QDateTime(day.addDays(1), QTime(0, 0))}, progress,
        [&](const QString& f) { return archiveFile(office, archive, f, now); }, QStringLiteral("files archived"));
}

ArchiveRun restoreAllArchivedFiles(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                                   const QDateTime&, const ArchiveProgress& progress)
{
    // The time argument is not used: bringing a file back only clears its archive date.
    return runOver(
        office, archive, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? ORDER BY FILENUMBER"),
        {kArchivedStatus}, progress, [&](const QString& f) { return dearchiveFile(office, archive, f); },
        QStringLiteral("files restored"));
}

} // namespace qm::trust
