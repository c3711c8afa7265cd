/*
 * Keeps a restore mark in the one-row SETMARK table and uses it, together with the TFILE lists, to
 * tell whether the live and archive databases belong together. writeSetMark makes the table when
 * it is missing, then replaces its row; readSetMark gives an empty mark when the table or its row
 * is absent. databasesOutOfStepText reads both marks and both file lists; it speaks only when the
 * lists disagree, and the marks choose its wording. MovesHeldOff reserves the move table in its
 * constructor and releases it in its destructor, so the hold lasts exactly as long as the object.
 */
#include "platform/db/set_mark.h"

#include "platform/db/schema.h"

#include <QSet>
#include <QUuid>

#include <ibase.h>

namespace qm::db {

namespace {

bool hasMarkTable(Transaction& tx)
{
    return tableExists(tx, QStringLiteral("SETMARK"));
}

QString describe(const SetMark& m)
{
    if (m.mark.isEmpty())
        return QStringLiteral("never restored from a backup");
    return QStringLiteral("restored from %1 (backed up %2)")
        .arg(m.source, m.moment.isValid() ? m.moment.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                          : QStringLiteral("at an unknown time"));
}

} // namespace

// m_tx is not started by its own kind here: it is started below by hand with a parameter block
// that reserves the move table, and addMovePairTable runs first because the reservation names that
// table.
MovesHeldOff::MovesHeldOff(const ConnectionPtr& office, int waitSeconds) : m_tx(office, TxKind::Snapshot)
{
    addMovePairTable(office);
    const QByteArray table = kMovePairTable.toLatin1();
    QByteArray tpb;
    tpb += char(isc_tpb_version3);
    tpb += char(isc_tpb_write);
    tpb += char(isc_tpb_concurrency);
    // Wait for conflicting locks, but only up to a timeout given as a 4-byte value, low byte
    // first: waitSeconds 30 gives bytes 30, 0, 0, 0. Zero or a negative wait becomes 1 second.
    tpb += char(isc_tpb_wait);
    tpb += char(isc_tpb_lock_timeout);
    tpb += char(4);
    const qint32 wait = qMax(1, waitSeconds);
    for (int i = 0; i < 4; ++i)
        tpb += char((wait >> (8 * i)) & 0xff);
    // The table name follows as one length byte and its Latin-1 bytes; protected means other
    // transactions may read the table but not write it until this one ends.
    tpb += char(isc_tpb_lock_write);
    tpb += char(table.size());
    tpb += table;
    tpb += char(isc_tpb_protected);
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, m_tx.handle(), 1, office->handle(), static_cast<short>(tpb.size()), tpb.constData());
    if (status[0] == 1 && status[1] != 0) {
        try {
            throwStatus(status);
        } catch (const DbError& e) {
            // A lock conflict once the wait is over means a move still holds the table; any other
            // failure is rethrown as it came.
            if (e.isLockConflict())
                throw DbError(kMovesStillRunning);
            throw;
        }
    }
}

// Nothing is written under this transaction, so rolling it back loses nothing and only ends the
// reservation.
MovesHeldOff::~MovesHeldOff() { m_tx.rollbackQuietly(); }

// A random UUID without braces is 36 characters, within MARK's VARCHAR(40).
QString newRestoreMark() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

void writeSetMark(const ConnectionPtr& c, const SetMark& m)
{
    {
        // The check is committed before the CREATE TABLE, and the table is committed in its own
        // transaction before the row goes in, so the insert below runs against a committed table.
        Transaction tx(c, TxKind::Snapshot);
        const bool there = hasMarkTable(tx);
        tx.commit();
        if (!there) {
            Transaction ddl(c, TxKind::Snapshot);
            exec(ddl, QStringLiteral("CREATE TABLE SETMARK (MARK VARCHAR(40), MOMENT TIMESTAMP, SOURCE VARCHAR(255))"));
            ddl.commit();
        }
    }
    Transaction tx(c, TxKind::Snapshot);
    // Deleting first keeps the table at one row: each write replaces the earlier mark.
    exec(tx, QStringLiteral("DELETE FROM SETMARK"));
    // An invalid moment is stored as NULL; the source keeps only its last 255 characters to fit
    // its column.
    exec(tx, QStringLiteral("INSERT INTO SETMARK (MARK, MOMENT, SOURCE) VALUES (?, ?, ?)"),
         {m.mark, m.moment.isValid() ? QVariant(m.moment) : QVariant(), m.source.right(255)});
    tx.commit();
}

SetMark readSetMark(const ConnectionPtr& c)
{
    // Without the table, or with no row, the default SetMark comes back: an empty mark, read as
    // never restored. Only the first row counts.
    Transaction tx(c, TxKind::ReadOnly);
    SetMark m;
    if (hasMarkTable(tx)) {
        const auto rows = queryRows(tx, QStringLiteral("SELECT MARK, MOMENT, SOURCE FROM SETMARK"));
        if (!rows.empty()) {
            m.mark = rows.front().value(0).toString().trimmed();
            m.moment = rows.front().value(1).toDateTime();
            m.source = rows.front().value(2).toString().trimmed();
        }
    }
    tx.commit();
    return m;
}

QString databasesOutOfStepText(const ConnectionPtr& office, const ConnectionPtr& archive)
{
    const SetMark live = readSetMark(office);
    const SetMark kept = readSetMark(archive);
    // Out of step where a file is "Archived" on the live side without a
    // record on the archive side, or recorded on the archive side without
    // being "Archived" on the live one. Equal marks do not spare the look: a
    // set taken by an earlier version could span a move.
    QSet<QString> archivedHere;
    {
        Transaction tx(office, TxKind::ReadOnly);
        for (const QVariantList& r :
             queryRows(tx, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ?"), {QStringLiteral("Archived")}))
            archivedHere.insert(r.value(0).toString().trimmed());
        tx.commit();
    }
    QSet<QString> inArchive;
    {
        Transaction tx(archive, TxKind::ReadOnly);
        for (const QVariantList& r : queryRows(tx, QStringLiteral("SELECT FILENUMBER FROM TFILE")))
            inArchive.insert(r.value(0).toString().trimmed());
        tx.commit();
    }
    // Names are sorted and at most ten are shown: twelve files give ten names followed by ", ...".
    auto listed = [](const QSet<QString>& files) {
        QStringList sorted(files.cbegin(), files.cend());
        sorted.sort();
        const QString some = QStringList(sorted.mid(0, 10)).join(QStringLiteral(", "));
        return sorted.size() > 10 ? some + QStringLiteral(", ...") : some;
    };
    // With {A, B} marked Archived live and {B, C} in the archive, rowsNowhere is {A} and inBoth is
    // {C}.
    const QSet<QString> rowsNowhere = archivedHere - inArchive;
    const QSet<QString> inBoth = inArchive - archivedHere;
    // Files that agree give no text even when the marks differ.
    if (rowsNowhere.isEmpty() && inBoth.isEmpty())
        return {};
    QStringList found;
    if (!rowsNowhere.isEmpty())
        found << QStringLiteral("%1 file(s) marked \"Archived\" are not in the archive database (%2)")
                     .arg(rowsNowhere.size())
                     .arg(listed(rowsNowhere));
    if (!inBoth.isEmpty())
        found << QStringLiteral("%1 file(s) in the archive database are not marked \"Archived\" in the live database "
                                "(%2)")
                     .arg(inBoth.size())
                     .arg(listed(inBoth));
    // SetMark equality compares only the mark, so equal marks with different moments or sources
    // take the first wording.
    const QString which =
        live == kept ? QStringLiteral("The live database and the archive database do not agree (both were %1): %2.\n")
                           .arg(describe(live), found.join(QStringLiteral("; ")))
                     : QStringLiteral("The live database and the archive database are not from the same moment: the "
                                      "live database was %1, the archive database was %2. %3.\n")
                           .arg(describe(live), describe(kept), found.join(QStringLiteral("; ")));
    return which + QStringLiteral("Do not archive or de-archive files until this is put right: restore both databases from "
                          "one backup set with \"Restore Quillmar Database SQL\" (answer Yes to restoring the "
                          "archive database too), or call your support.");
}

QString databasesOutOfStepText(const ConnectionPtr& office, const std::function<ConnectionPtr()>& attachArchive)
{
    ConnectionPtr archive;
    try {
        // A failure to attach gives empty text; after a successful attach the archive is detached
        // whether or not the comparison threw.
        archive = attachArchive();
    } catch (const std::exception&) {
        return {};
    }
    QString text;
    try {
        text = databasesOutOfStepText(office, archive);
    } catch (const std::exception&) {
        // A database that cannot be read is said by the command that reads it.
    }
    archive->detach();
    return text;
}

} // namespace qm::db
