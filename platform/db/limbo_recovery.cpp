#include "platform/db/limbo_recovery.h"

#include "platform/db/two_phase_transaction.h"

#include <ibase.h>

namespace qm::db {

namespace {

// RDB$TRANSACTIONS.RDB$TRANSACTION_STATE
// (A prepared transaction's record goes when it commits; it stays, rolled
// back, when it rolls back.)
constexpr int kLimbo = 1;
constexpr int kRolledBack = 3;

bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

struct Prepared {
    qint64 id = 0;
    int state = 0;
    QByteArray note;
};

QList<Prepared> preparedTransactions(const ConnectionPtr& conn, const QString& where, const QVariantList& params)
{
    QList<Prepared> out;
    Transaction tx(conn, TxKind::ReadOnly);
    for (const QVariantList& r :
         queryRows(tx,
                   QStringLiteral("SELECT RDB$TRANSACTION_ID, RDB$TRANSACTION_STATE, RDB$TRANSACTION_DESCRIPTION "
                                  "FROM RDB$TRANSACTIONS WHERE ") +
                       where + QStringLiteral(" ORDER BY RDB$TRANSACTION_ID"),
                   params))
        out.push_back({r.value(0).toLongLong(), r.value(1).toInt(), r.value(2).toByteArray()});
    tx.commit();
    return out;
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

LimboTransaction judge(const Prepared& p, bool onFirst, const ConnectionPtr& self, const ConnectionPtr& partner)
{
    using Action = LimboTransaction::Action;
    LimboTransaction t;
    t.onFirst = onFirst;
    t.id = p.id;
    TwoPhaseNote note;
    if (!note.decode(p.note)) {
        t.reason = QStringLiteral("it is not a move between the office and the archive database");
        return t;
    }
    t.partnerId = onFirst ? note.secondId : note.firstId;
    if (!partner) {
        t.reason = QStringLiteral("the other database cannot be read");
        return t;
    }
    if (running(self, p.id)) {
        t.reason = QStringLiteral("the program that started it is still running");
        return t;
    }
    // The partner's own record of its transaction, when it prepared: the
    // same note there proves it is this move's other side.
    const QList<Prepared> other =
        preparedTransactions(partner, QStringLiteral("RDB$TRANSACTION_ID = ?"), {t.partnerId});
    const QString partnerName = onFirst ? note.secondDatabase : note.firstDatabase;
    if (!other.isEmpty()) {
        TwoPhaseNote theirs;
        if (!theirs.decode(other.first().note) || theirs.firstId != note.firstId ||
            theirs.secondId != note.secondId) {
            t.reason = QStringLiteral("its other side is in another database (") + partnerName + QLatin1Char(')');
            return t;
        }
    } else if (partnerName != databaseFileName(*partner)) {
        t.reason = QStringLiteral("its other side is in another database (") + partnerName + QLatin1Char(')');
        return t;
    }
    const int state = other.isEmpty() ? 0 : other.first().state;
    if (running(partner, t.partnerId)) {
        t.reason = QStringLiteral("its other side is still running");
    } else if (state == kLimbo) {
        t.advice = Action::Rollback;
        t.reason = QStringLiteral("neither side committed");
    } else if (state == kRolledBack) {
        t.advice = Action::Rollback;
        t.reason = QStringLiteral("its other side rolled back");
    } else if (onFirst) {
        // The second side commits only after the first: it never committed.
        t.advice = Action::Rollback;
        t.reason = QStringLiteral("its other side never prepared");
    } else {
        // The first side prepared before this one did, and the engine drops
        // the record of a prepared transaction when it commits.
        t.advice = Action::Commit;
        t.reason = QStringLiteral("its other side committed");
    }
    return t;
}

} // namespace

QList<LimboTransaction> pairLimbo(const ConnectionPtr& first, const ConnectionPtr& second)
{
    QList<LimboTransaction> out;
    for (bool onFirst : {true, false}) {
        const ConnectionPtr& self = onFirst ? first : second;
        if (!self)
            continue;
        for (const Prepared& p :
             preparedTransactions(self, QStringLiteral("RDB$TRANSACTION_STATE = ?"), {kLimbo}))
            out.push_back(judge(p, onFirst, self, onFirst ? second : first));
    }
    return out;
}

void resolveLimbo(const ConnectionPtr& conn, qint64 id, bool commit)
{
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    const quint32 small = static_cast<quint32>(id);
    const quint64 large = static_cast<quint64>(id);
    const bool fits = static_cast<qint64>(small) == id;
    isc_reconnect_transaction(status, conn->handle(), &handle, fits ? sizeof small : sizeof large,
                              fits ? reinterpret_cast<const ISC_SCHAR*>(&small)
                                   : reinterpret_cast<const ISC_SCHAR*>(&large));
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
    using Action = LimboTransaction::Action;
    QStringList log;
    // The first database's transactions come first: a side rolled back here
    // reads as "rolled back" when its partner is judged.
    for (bool onFirst : {true, false}) {
        for (const LimboTransaction& t : pairLimbo(first, second)) {
            if (t.onFirst != onFirst)
                continue;
            if (t.advice == Action::Leave) {
                log << limboLine(t, QStringLiteral("left as it is"));
                continue;
            }
            const bool commit = t.advice == Action::Commit;
            try {
                resolveLimbo(onFirst ? first : second, t.id, commit);
                log << limboLine(t, commit ? QStringLiteral("committed") : QStringLiteral("rolled back"));
            } catch (const std::exception& e) {
                log << limboLine(t, QStringLiteral("could not be resolved: ") + errorText(e));
            }
        }
    }
    return log;
}

} // namespace qm::db
