#include "platform/db/limbo_recovery.h"

#include "platform/db/schema.h"
#include "platform/db/two_phase_transaction.h"

#include <ibase.h>

#include <algorithm>
#include <vector>

namespace qm::db {

namespace {

using Action = LimboTransaction::Action;

// RDB$TRANSACTIONS.RDB$TRANSACTION_STATE of a prepared transaction whose
// commit (when taken up again after its program died) or rollback has begun.
constexpr int kCommitted = 2;
constexpr int kRolledBack = 3;

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

// The engine's description of a prepared transaction (RDB$TRANSACTIONS).
struct Description {
    bool present = false;
    int state = 0;
    QByteArray note;
};

Description describe(const ConnectionPtr& conn, qint64 id)
{
    Transaction tx(conn, TxKind::ReadOnly);
    const QList<QVariantList> rows =
        queryRows(tx,
                  QStringLiteral("SELECT RDB$TRANSACTION_STATE, RDB$TRANSACTION_DESCRIPTION FROM RDB$TRANSACTIONS "
                                 "WHERE RDB$TRANSACTION_ID = ?"),
                  {id});
    tx.commit();
    if (rows.isEmpty())
        return {};
    return {true, rows.first().value(0).toInt(), rows.first().value(1).toByteArray()};
}

// True while a running program still holds the transaction.
bool running(const ConnectionPtr& conn, qint64 id)
{
    Transaction tx(conn, TxKind::ReadOnly);
    const int n =
        queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = ?"), {id})
            .toInt();
    tx.commit();
    return n > 0;
}

// One move as the office database recorded it.
struct MoveRecord {
    qint64 firstId = 0;
    qint64 secondId = 0;
    QString firstDb;
    QString secondDb;
};

QList<MoveRecord> moveRecords(const ConnectionPtr& first)
{
    QList<MoveRecord> out;
    Transaction tx(first, TxKind::ReadOnly);
    startSkippingLimbo(tx);
    if (!tableExists(tx, kMovePairTable))
        return out;
    // A limbo side's own copy is passed over: it has not committed.
    const QList<QVariantList> rows =
        queryRows(tx, QStringLiteral("SELECT FIRSTTX, SECONDTX, STAGE, FIRSTDB, SECONDDB FROM TWOPHASEMOVE "
                                     "ORDER BY FIRSTTX, STAGE DESC"));
    tx.commit();
    for (const QVariantList& r : rows) {
        const qint64 firstId = qRound64(r.value(0).toDouble());
        auto it = std::find_if(out.begin(), out.end(), [&](const MoveRecord& m) { return m.firstId == firstId; });
        if (it == out.end())
            out.push_back({firstId, qRound64(r.value(1).toDouble()), r.value(3).toString(), r.value(4).toString()});
    }
    return out;
}

// Whether the office side's own copy of a move's record stands: it committed.
bool officeSideCommitted(const ConnectionPtr& first, qint64 firstId)
{
    Transaction tx(first, TxKind::ReadOnly);
    startSkippingLimbo(tx);
    const int n = queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM TWOPHASEMOVE WHERE FIRSTTX = ? AND STAGE = ?"),
                             {firstId, QStringLiteral("C")})
                      .toInt();
    tx.commit();
    return n > 0;
}

// Both databases as the recovery finds them.
struct Pair {
    ConnectionPtr first, second;
    QList<qint64> firstLimbo, secondLimbo;
    QString firstIdentity, secondIdentity;
    QList<MoveRecord> moves;

    const ConnectionPtr& conn(bool onFirst) const { return onFirst ? first : second; }
    const QList<qint64>& limbo(bool onFirst) const { return onFirst ? firstLimbo : secondLimbo; }
};

Pair readPair(const ConnectionPtr& first, const ConnectionPtr& second)
{
    Pair p{first, second, {}, {}, {}, {}, {}};
    p.firstLimbo = limboTransactionIds(first);
    twoPhaseStep("limbo-listed");
    p.firstIdentity = databaseIdentity(*first);
    p.moves = moveRecords(first);
    twoPhaseStep("moves-read");
    if (second) {
        p.secondLimbo = limboTransactionIds(second);
        p.secondIdentity = databaseIdentity(*second);
    }
    return p;
}

// Takes up a prepared transaction again by its number; `status` says
// whether the engine let it.
void reconnect(Connection& conn, qint64 id, isc_tr_handle& handle, ISC_STATUS* status)
{
    const quint32 small = static_cast<quint32>(id);
    const quint64 large = static_cast<quint64>(id);
    const bool fits = static_cast<qint64>(small) == id;
    isc_reconnect_transaction(status, conn.handle(), &handle, fits ? sizeof small : sizeof large,
                              fits ? reinterpret_cast<const ISC_SCHAR*>(&small)
                                   : reinterpret_cast<const ISC_SCHAR*>(&large));
}

enum class Fate { Committed, RolledBack, NeverPrepared, Limbo, Unknown };

// What became of a transaction that is not in limbo, as the engine's
// inventory says it when asked to take it up again. Asked through an
// attachment of its own: should the transaction be in limbo after all, the
// attachment lets go of it as it is when it closes.
Fate endedFate(const ConnectionPtr& conn, qint64 id)
{
    ConnectionPtr probe;
    try {
        probe = Connection::attach(conn->params());
    } catch (const std::exception&) {
        return Fate::Unknown;
    }
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    reconnect(*probe, id, handle, status);
    Fate fate = Fate::Limbo;
    if (failed(status)) {
        // isc_no_recon, then isc_tra_state with the number and the state's name.
        fate = Fate::Unknown;
        for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
            if (*s == isc_arg_string || *s == isc_arg_interpreted) {
                const QString word = QString::fromUtf8(reinterpret_cast<const char*>(s[1])).toLower();
                if (word == QLatin1String("committed"))
                    fate = Fate::Committed;
                else if (word == QLatin1String("rolled back"))
                    fate = Fate::RolledBack;
                else if (word == QLatin1String("active"))
                    fate = Fate::NeverPrepared; // and no program holds it: it ended unprepared
            }
            s += *s == isc_arg_cstring ? 3 : 2;
        }
    }
    try {
        probe->detach();
    } catch (const std::exception&) {
    }
    return fate;
}

LimboTransaction decided(LimboTransaction t, Action a, const QString& reason)
{
    t.advice = a;
    t.reason = reason;
    return t;
}

// Both sides of a move in limbo: how far either side's own end had got.
LimboTransaction bothInLimbo(const Pair& p, LimboTransaction t, qint64 firstId, qint64 secondId)
{
    const Description first = describe(p.first, firstId);
    if (!first.present || first.state == kCommitted)
        return decided(t, Action::Commit, QStringLiteral("the office side's commit had begun"));
    if (first.state == kRolledBack)
        return decided(t, Action::Rollback, QStringLiteral("the office side's rollback had begun"));
    const Description second = describe(p.second, secondId);
    if (!second.present || second.state == kCommitted)
        return decided(t, Action::Commit, QStringLiteral("the archive side's commit had begun"));
    if (second.state == kRolledBack)
        return decided(t, Action::Rollback, QStringLiteral("the archive side's rollback had begun"));
    return decided(t, Action::Rollback, QStringLiteral("neither side committed"));
}

// An office side in limbo whose archive database cannot be reached: the
// office side decides the move, so its own end settles it where that is
// certain: a commit that had begun is finished, a rollback that had begun
// too, and a side only prepared never committed (its archive side commits
// only after it), so it is rolled back. The archive side follows when its
// database is reached, judged by the office side's record.
LimboTransaction officeSideAlone(const Pair& p, LimboTransaction t)
{
    const Description d = describe(p.first, t.id);
    if (!d.present || d.state == kCommitted)
        return decided(t, Action::Commit, QStringLiteral("its commit had begun; the archive database cannot be read"));
    if (d.state == kRolledBack)
        return decided(t, Action::Rollback,
                       QStringLiteral("its rollback had begun; the archive database cannot be read"));
    return decided(t, Action::Rollback,
                   QStringLiteral("it was prepared and never committed; the archive database cannot be read"));
}

// The partner on the other database has ended (it is not in limbo).
LimboTransaction byEndedPartner(const Pair& p, LimboTransaction t, bool partnerOnFirst)
{
    const ConnectionPtr& other = p.conn(partnerOnFirst);
    if (running(other, t.partnerId))
        return decided(t, Action::Leave, QStringLiteral("its other side is still running"));
    switch (endedFate(other, t.partnerId)) {
    case Fate::Committed:
        return decided(t, Action::Commit, QStringLiteral("its other side committed"));
    case Fate::RolledBack:
        return decided(t, Action::Rollback, QStringLiteral("its other side rolled back"));
    case Fate::NeverPrepared:
        return decided(t, Action::Rollback, QStringLiteral("its other side never prepared"));
    case Fate::Limbo:
        return partnerOnFirst ? bothInLimbo(p, t, t.partnerId, t.id) : bothInLimbo(p, t, t.id, t.partnerId);
    case Fate::Unknown:
        break;
    }
    return decided(t, Action::Leave, QStringLiteral("what became of its other side cannot be read"));
}

LimboTransaction judgeMove(const Pair& p, LimboTransaction t, const MoveRecord& m)
{
    t.partnerId = t.onFirst ? m.secondId : m.firstId;
    if (!p.firstLimbo.contains(m.firstId)) {
        // Only an archive side gets here, with its office side not in limbo
        // when the pair was read.
        if (running(p.first, m.firstId))
            return decided(t, Action::Leave, QStringLiteral("its other side is still running"));
        // Its program no longer holds it: it is in limbo or has ended, and
        // only a recovery changes it from now on. What was read of it before
        // may be older than its end (prepared, committed and its program gone
        // meanwhile), so it is read again.
        if (!limboTransactionIds(p.first).contains(m.firstId)) {
            // Ended: its own copy of the record stands exactly when it
            // committed. (It prepared before this side did, so not committed
            // is rolled back.)
            return officeSideCommitted(p.first, m.firstId)
                       ? decided(t, Action::Commit, QStringLiteral("its other side committed"))
                       : decided(t, Action::Rollback, QStringLiteral("its other side rolled back"));
        }
        return bothInLimbo(p, t, m.firstId, m.secondId);
    }
    if (!p.second)
        return officeSideAlone(p, t);
    if (m.secondDb != p.secondIdentity)
        return decided(t, Action::Leave,
                       QStringLiteral("its other side is in another database (") + m.secondDb + QLatin1Char(')'));
    if (p.secondLimbo.contains(m.secondId))
        return bothInLimbo(p, t, m.firstId, m.secondId);
    return byEndedPartner(p, t, false);
}

// A limbo transaction of a move that was not recorded: its description
// names its partner.
LimboTransaction judgeByNote(const Pair& p, LimboTransaction t)
{
    const Description d = describe(p.conn(t.onFirst), t.id);
    if (!d.present || d.state == kCommitted)
        return decided(t, Action::Commit, QStringLiteral("its commit had begun"));
    if (d.state == kRolledBack)
        return decided(t, Action::Rollback, QStringLiteral("its rollback had begun"));
    TwoPhaseNote note;
    if (!note.decode(d.note))
        return decided(t, Action::Leave,
                       QStringLiteral("it is not a move between the office and the archive database"));
    t.partnerId = t.onFirst ? note.secondId : note.firstId;
    const ConnectionPtr& partner = p.conn(!t.onFirst);
    if (!partner)
        return decided(t, Action::Leave, QStringLiteral("the other database cannot be read"));
    // The partner's own description, while it stands, proves it is this
    // move's other side; else the note must name the partner's file.
    const QString partnerName = t.onFirst ? note.secondDatabase : note.firstDatabase;
    const Description theirs = describe(partner, t.partnerId);
    TwoPhaseNote theirNote;
    const bool same = theirs.present ? theirNote.decode(theirs.note) && theirNote.firstId == note.firstId &&
                                           theirNote.secondId == note.secondId
                                     : partnerName == databaseFileName(*partner);
    if (!same)
        return decided(t, Action::Leave,
                       QStringLiteral("its other side is in another database (") + partnerName + QLatin1Char(')'));
    if (p.limbo(!t.onFirst).contains(t.partnerId))
        return t.onFirst ? bothInLimbo(p, t, t.id, t.partnerId) : bothInLimbo(p, t, t.partnerId, t.id);
    return byEndedPartner(p, t, !t.onFirst);
}

LimboTransaction judge(const Pair& p, bool onFirst, qint64 id)
{
    LimboTransaction t;
    t.onFirst = onFirst;
    t.id = id;
    if (running(p.conn(onFirst), id))
        return decided(t, Action::Leave, QStringLiteral("the program that started it is still running"));
    for (const MoveRecord& m : p.moves) {
        const bool mine = onFirst ? m.firstId == id && m.firstDb == p.firstIdentity
                                  : m.secondId == id && m.secondDb == p.secondIdentity &&
                                        m.firstDb == p.firstIdentity;
        if (mine)
            return judgeMove(p, t, m);
    }
    return judgeByNote(p, t);
}

// Clears the records of moves that have ended on both sides (or whose
// office side is another database's, as after a restore).
void clearEndedMoves(const ConnectionPtr& first, const ConnectionPtr& second)
{
    if (!second)
        return;
    const Pair p = readPair(first, second);
    QVariantList ended;
    for (const MoveRecord& m : p.moves) {
        if (m.firstDb == p.firstIdentity &&
            (p.firstLimbo.contains(m.firstId) || running(first, m.firstId)))
            continue;
        if (m.firstDb == p.firstIdentity && m.secondDb == p.secondIdentity &&
            (p.secondLimbo.contains(m.secondId) || running(second, m.secondId)))
            continue;
        ended << m.firstId;
    }
    if (ended.isEmpty())
        return;
    Transaction tx(first, TxKind::ReadCommitted);
    try {
        for (const QVariant& id : ended)
            exec(tx, QStringLiteral("DELETE FROM TWOPHASEMOVE WHERE FIRSTTX = ?"), {id});
        tx.commit();
    } catch (const std::exception&) {
        // Only housekeeping: the records are read the same way next time.
        tx.rollbackQuietly();
    }
}

} // namespace

void startSkippingLimbo(Transaction& tx)
{
    static const char tpb[] = {isc_tpb_version3,    isc_tpb_read,   isc_tpb_read_committed,
                               isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_ignore_limbo};
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, tx.handle(), 1, tx.connection().handle(), static_cast<short>(sizeof tpb), tpb);
    if (failed(status))
        throwStatus(status);
}

QList<qint64> limboTransactionIds(const ConnectionPtr& conn)
{
    const char items[] = {isc_info_limbo, isc_info_end};
    std::vector<char> buffer(32767);
    ISC_STATUS_ARRAY status;
    isc_database_info(status, conn->handle(), sizeof items, items, static_cast<short>(buffer.size()), buffer.data());
    if (failed(status))
        throwStatus(status);
    // Each as isc_info_limbo, length (2), number; then isc_info_end.
    QList<qint64> ids;
    for (size_t i = 0; i + 3 <= buffer.size() && buffer[i] != isc_info_end;) {
        if (buffer[i] != isc_info_limbo)
            throw DbError(QStringLiteral("The engine listed more transactions in limbo than can be read at once"));
        const int length = static_cast<int>(isc_vax_integer(buffer.data() + i + 1, 2));
        ids << isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(buffer.data() + i + 3),
                                    static_cast<short>(length));
        i += 3 + static_cast<size_t>(length);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<LimboTransaction> pairLimbo(const ConnectionPtr& first, const ConnectionPtr& second)
{
    QList<LimboTransaction> out;
    if (!first)
        return out;
    const Pair p = readPair(first, second);
    for (bool onFirst : {true, false}) {
        if (!p.conn(onFirst))
            continue;
        for (qint64 id : p.limbo(onFirst))
            out.push_back(judge(p, onFirst, id));
    }
    return out;
}

void resolveLimbo(const ConnectionPtr& conn, qint64 id, bool commit)
{
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    reconnect(*conn, id, handle, status);
    if (failed(status))
        throwStatus(status);
    if (commit)
        isc_commit_transaction(status, &handle);
    else
        isc_rollback_transaction(status, &handle);
    if (failed(status))
        throwStatus(status);
}

QString limboLine(const LimboTransaction& t, const QString& done)
{
    return QStringLiteral("Transaction %1 in limbo in the %2 database: %3 (%4)")
        .arg(t.id)
        .arg(t.onFirst ? QStringLiteral("office") : QStringLiteral("archive"), done, t.reason);
}

QStringList recoverPairLimbo(const ConnectionPtr& first, const ConnectionPtr& second)
{
    QStringList log;
    twoPhaseStep("recovery-begins");
    // The first database's transactions come first: a side settled there
    // reads as ended when its partner is judged.
    for (bool onFirst : {true, false}) {
        bool settled = false;
        for (const LimboTransaction& t : pairLimbo(first, second)) {
            if (t.onFirst != onFirst)
                continue;
            if (t.advice == Action::Leave) {
                log << limboLine(t, QStringLiteral("left as it is"));
                continue;
            }
            const bool commit = t.advice == Action::Commit;
            twoPhaseStep("settling");
            try {
                resolveLimbo(onFirst ? first : second, t.id, commit);
                settled = true;
                log << limboLine(t, commit ? QStringLiteral("committed") : QStringLiteral("rolled back"));
            } catch (const std::exception& e) {
                log << limboLine(t, QStringLiteral("could not be resolved: ") + errorText(e));
            }
        }
        if (onFirst && settled)
            twoPhaseStep("settled-first");
    }
    clearEndedMoves(first, second);
    return log;
}

} // namespace qm::db
