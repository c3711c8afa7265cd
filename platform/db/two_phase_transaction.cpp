#include "platform/db/two_phase_transaction.h"

#include "platform/db/schema.h"
#include "platform/seams/stop_at_step.h"

#include <ibase.h>

#include <unistd.h>

#include <vector>

namespace qm::db {

namespace {

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

const QByteArray kNoteHeader = QByteArrayLiteral("Quillmar two-phase move");

std::function<void(const char*)>& stepHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

void prepare(Transaction& tx, const QByteArray& note)
{
    ISC_STATUS_ARRAY status;
    isc_prepare_transaction2(status, tx.handle(), static_cast<unsigned short>(note.size()),
                             reinterpret_cast<const ISC_UCHAR*>(note.constData()));
    if (failed(status))
        throwStatus(status);
}

void commitSide(Transaction& tx)
{
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, tx.handle());
    if (failed(status))
        throwStatus(status);
}

// The pair recorded and committed before either side prepares, and once
// more in the first side's own transaction (see the header).
void recordMove(Transaction& first, const TwoPhaseNote& note, const QString& firstDb, const QString& secondDb)
{
    const QString insert = QStringLiteral("INSERT INTO TWOPHASEMOVE (FIRSTTX, SECONDTX, STAGE, FIRSTDB, SECONDDB, "
                                          "STARTED) VALUES (?, ?, ?, ?, ?, CURRENT_TIMESTAMP)");
    try {
        Transaction record(first.connectionPtr(), TxKind::ReadCommitted);
        exec(record, insert, {note.firstId, note.secondId, QStringLiteral("R"), firstDb, secondDb});
        record.commit();
        exec(first, insert, {note.firstId, note.secondId, QStringLiteral("C"), firstDb, secondDb});
    } catch (const DbError& e) {
        // Only a backup set's hold keeps other writers off that table.
        if (e.isLockConflict())
            throw DbError(kMoveDuringBackup);
        throw;
    }
}

// Both sides committed: the record has served. Left for the limbo recovery
// to clear when this fails.
void forgetMove(const ConnectionPtr& first, qint64 firstId)
{
    try {
        Transaction forget(first, TxKind::ReadCommitted);
        exec(forget, QStringLiteral("DELETE FROM TWOPHASEMOVE WHERE FIRSTTX = ?"), {firstId});
        forget.commit();
    } catch (const std::exception&) {
    }
}

} // namespace

void twoPhaseStep(const char* step)
{
    if (stepHook())
        stepHook()(step);
    stopAtStep(kTwoPhaseCrashVariable, step);
}

void setTwoPhaseStepHook(std::function<void(const char*)> hook) { stepHook() = std::move(hook); }

qint64 transactionId(Transaction& tx)
{
    tx.start();
    const char items[] = {isc_info_tra_id, isc_info_end};
    char buffer[32] = {};
    ISC_STATUS_ARRAY status;
    isc_transaction_info(status, tx.handle(), sizeof items, items, sizeof buffer, buffer);
    if (failed(status))
        throwStatus(status);
    if (buffer[0] != isc_info_tra_id)
        throw DbError(QStringLiteral("The engine did not give the transaction's number"));
    const short length = static_cast<short>(isc_vax_integer(buffer + 1, 2));
    return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buffer + 3), length);
}

namespace {

// Asks the engine for one item of information about the database.
void databaseInfo(Connection& conn, char item, char* buffer, short size)
{
    const char items[] = {item, isc_info_end};
    ISC_STATUS_ARRAY status;
    isc_database_info(status, conn.handle(), sizeof items, items, size, buffer);
    if (failed(status))
        throwStatus(status);
}

} // namespace

QString databaseFileName(Connection& conn)
{
    char buffer[1024] = {};
    databaseInfo(conn, isc_info_db_id, buffer, sizeof buffer);
    // isc_info_db_id, length (2), count (1), then counted strings: the file first.
    if (buffer[0] != isc_info_db_id)
        return conn.params().database;
    const int length = static_cast<unsigned char>(buffer[4]);
    return QString::fromUtf8(buffer + 5, length);
}

QString databaseIdentity(Connection& conn)
{
    char buffer[64] = {};
    databaseInfo(conn, isc_info_creation_date, buffer, sizeof buffer);
    QString made;
    if (buffer[0] == isc_info_creation_date && isc_vax_integer(buffer + 1, 2) == 8)
        made = QStringLiteral("%1.%2 ").arg(isc_vax_integer(buffer + 3, 4)).arg(isc_vax_integer(buffer + 7, 4));
    return made + databaseFileName(conn);
}

QByteArray TwoPhaseNote::encode() const
{
    QByteArray b = kNoteHeader + '\n';
    b += "first=" + QByteArray::number(firstId) + '\n';
    b += "second=" + QByteArray::number(secondId) + '\n';
    b += "firstdb=" + firstDatabase.toUtf8() + '\n';
    b += "seconddb=" + secondDatabase.toUtf8() + '\n';
    return b;
}

namespace {

// The note the client library itself leaves when one transaction handle
// spans both databases (as moves were once made): a version byte, then for
// each database in the handle's order its host, its path and its
// transaction, each as tag, length, bytes. The handle prepared and committed
// its databases in that order too, as this class does.
bool decodeLibraryNote(const QByteArray& bytes, TwoPhaseNote& note)
{
    constexpr char kVersion = 1, kPath = 2, kTransaction = 3;
    if (bytes.isEmpty() || bytes.at(0) != kVersion)
        return false;
    QStringList paths;
    QList<qint64> ids;
    for (qsizetype i = 1; i + 2 <= bytes.size();) {
        const char tag = bytes.at(i);
        const int length = static_cast<unsigned char>(bytes.at(i + 1));
        if (i + 2 + length > bytes.size())
            return false;
        const QByteArray value = bytes.mid(i + 2, length);
        if (tag == kPath)
            paths << QString::fromUtf8(value);
        else if (tag == kTransaction)
            ids << isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(value.constData()),
                                        static_cast<short>(length));
        i += 2 + length;
    }
    if (ids.size() != 2 || paths.size() != 2)
        return false;
    note.firstId = ids[0];
    note.secondId = ids[1];
    note.firstDatabase = paths[0];
    note.secondDatabase = paths[1];
    return true;
}

} // namespace

bool TwoPhaseNote::decode(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != kNoteHeader)
        return decodeLibraryNote(bytes, *this);
    bool haveFirst = false, haveSecond = false;
    for (const QByteArray& line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq), value = line.mid(eq + 1);
        if (key == "first")
            firstId = value.toLongLong(&haveFirst);
        else if (key == "second")
            secondId = value.toLongLong(&haveSecond);
        else if (key == "firstdb")
            firstDatabase = QString::fromUtf8(value);
        else if (key == "seconddb")
            secondDatabase = QString::fromUtf8(value);
    }
    return haveFirst && haveSecond;
}

TwoPhaseTransaction::TwoPhaseTransaction(ConnectionPtr first, ConnectionPtr second)
    : m_first(std::move(first), TxKind::Snapshot), m_second(std::move(second), TxKind::Snapshot)
{
}

TwoPhaseTransaction::~TwoPhaseTransaction()
{
    try {
        rollback();
    } catch (...) {
    }
}

Transaction& TwoPhaseTransaction::first()
{
    start();
    return m_first;
}

Transaction& TwoPhaseTransaction::second()
{
    start();
    return m_second;
}

void TwoPhaseTransaction::start()
{
    if (m_first.active() && m_second.active())
        return;
    try {
        // An office database made before moves were recorded gets the table
        // before anything of the move starts.
        addMovePairTable(m_first.connectionPtr());
        m_first.start();
        m_second.start();
    } catch (...) {
        m_first.rollbackQuietly();
        m_second.rollbackQuietly();
        throw;
    }
}

void TwoPhaseTransaction::commit()
{
    if (!active())
        return;
    TwoPhaseNote note;
    try {
        start();
        twoPhaseStep("commit-begins");
        note.firstId = transactionId(m_first);
        note.secondId = transactionId(m_second);
        note.firstDatabase = databaseFileName(m_first.connection());
        note.secondDatabase = databaseFileName(m_second.connection());
        recordMove(m_first, note, databaseIdentity(m_first.connection()), databaseIdentity(m_second.connection()));
        twoPhaseStep("recorded");
        const QByteArray text = note.encode();
        prepare(m_first, text);
        twoPhaseStep("prepared-first");
        prepare(m_second, text);
    } catch (...) {
        // Nothing is committed yet: both sides go back (a prepared side too).
        // A record made stays for the recovery, which clears it once it sees
        // both sides ended.
        m_first.rollbackQuietly();
        m_second.rollbackQuietly();
        throw;
    }
    try {
        twoPhaseStep("prepared-second");
        commitSide(m_first);
        twoPhaseStep("committed-first");
    } catch (const DbError& e) {
        // As below: whether the move went in is the recovery's to settle.
        m_first.m_handle = 0;
        m_second.m_handle = 0;
        throw CommitOutcomeUnknown(e);
    } catch (...) {
        // Both sides are prepared and the first one's commit may have taken
        // effect with only its answer lost: rolling the second back could
        // leave the rows in neither database. Both are let go as they are;
        // the limbo recovery reads the first side's own record and settles
        // them alike.
        m_first.m_handle = 0;
        m_second.m_handle = 0;
        throw;
    }
    // The first side is committed: the second must follow. Should its commit
    // fail it stays prepared, never rolled back (that would lose the move's
    // other half): the handle is let go, and the limbo recovery commits it.
    try {
        commitSide(m_second);
    } catch (const DbError& e) {
        // Half committed: the recovery completes it; it is not "not moved".
        m_second.m_handle = 0;
        throw CommitOutcomeUnknown(e);
    } catch (...) {
        m_second.m_handle = 0;
        throw;
    }
    twoPhaseStep("committed-second");
    forgetMove(m_first.connectionPtr(), note.firstId);
}

void TwoPhaseTransaction::rollback()
{
    std::exception_ptr error;
    for (Transaction* t : {&m_first, &m_second}) {
        try {
            t->rollback();
        } catch (...) {
            if (!error)
                error = std::current_exception();
            t->rollbackQuietly();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace qm::db
