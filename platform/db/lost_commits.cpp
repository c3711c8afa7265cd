#include "platform/db/lost_commits.h"

#include <QThread>

#include <mutex>

namespace qm::db {

namespace {

std::mutex& lostMutex()
{
    static std::mutex m;
    return m;
}

std::vector<LostCommit>& lostList()
{
    static std::vector<LostCommit> list;
    return list;
}

// Whether the server still has the transaction: its monitoring tables list
// every active transaction of the attachments this login may see (its own).
bool stillActive(const ConnectionPtr& conn, const TransactionIdentity& id)
{
    // A fresh transaction each time: the monitoring tables are a snapshot
    // taken at their first use in a transaction.
    Transaction read(conn, TxKind::ReadCommitted);
    const bool active =
        queryValue(read, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = ?"),
                   {id.transaction})
            .toInt() > 0;
    read.commit();
    return active;
}

// Asks the server to end the old attachment, whose client is gone: its
// transaction is then committed (the commit had reached it) or rolled back.
void endAttachment(const ConnectionPtr& conn, const TransactionIdentity& id)
{
    try {
        Transaction tx(conn, TxKind::ReadCommitted);
        exec(tx, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ? AND "
                                "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"),
             {id.attachment});
        tx.commit();
    } catch (const DbError&) {
        // Gone already, or not this login's to end: waited for below.
    }
}

// Waits until the lost transaction is over; false when the server still
// holds it after every try.
bool waitUntilEnded(const ConnectionPtr& conn, const TransactionIdentity& id, const std::function<void(int)>& wait)
{
    constexpr int kTries = 100;
    constexpr int kPauseMs = 100;
    constexpr int kEndAfter = 10; // about a second for the server to notice by itself
    for (int i = 0; i < kTries; ++i) {
        if (!stillActive(conn, id))
            return true;
        if (i == kEndAfter)
            endAttachment(conn, id);
        wait(kPauseMs);
    }
    return !stillActive(conn, id);
}

} // namespace

TransactionIdentity identify(Transaction& tx)
{
    const QList<QVariantList> rows =
        queryRows(tx, QStringLiteral("SELECT CURRENT_CONNECTION, CURRENT_TRANSACTION FROM RDB$DATABASE"));
    TransactionIdentity id;
    if (!rows.isEmpty()) {
        id.attachment = rows[0][0].toLongLong();
        id.transaction = rows[0][1].toLongLong();
    }
    return id;
}

namespace {
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
} // namespace

LostCommit lostCommitTold(const QString& what, const QString& done, const QString& again)
{
    LostCommit c;
    c.whether = QStringLiteral("whether %1 was %2").arg(what, done);
    c.wentIn = capitalised(QStringLiteral("%1 was %2 before the connection was lost.").arg(what, done));
    c.didNot = capitalised(QStringLiteral("%1 was not %2: the connection was lost before it was saved, and nothing "
                                          "of it was written.")
                               .arg(what, done));
    if (!again.isEmpty())
        c.didNot += QLatin1Char(' ') + again;
    c.untold = QStringLiteral("It cannot be told yet whether %1 was %2: look before doing it again.").arg(what, done);
    return c;
}

QString notKnownYetText(const QString& what, const QString& done)
{
    return QStringLiteral("The connection to the database server was lost before it answered, so it is not known "
                          "yet whether %1 was %2. Do not do it again: once you have connected again you are told "
                          "whether it was.")
        .arg(what, done);
}

namespace {
std::function<void()>& beforeTrackedCommitHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setBeforeTrackedCommit(std::function<void()> hook) { beforeTrackedCommitHook() = std::move(hook); }

void beforeTrackedCommit()
{
    if (beforeTrackedCommitHook())
        beforeTrackedCommitHook()();
}

bool commitTracked(Transaction& tx, LostCommit lost)
{
    // The server's numbers before the commit: after a lost answer they
    // cannot be asked for.
    const TransactionIdentity identity = identify(tx);
    beforeTrackedCommit();
    try {
        tx.commit();
        return true;
    } catch (const CommitOutcomeUnknown&) {
        tx.rollbackQuietly();
        lost.database = tx.connection().params().database;
        lost.identity = identity;
        noteLostCommit(std::move(lost));
        return false;
    }
}

void noteLostCommit(LostCommit commit)
{
    std::lock_guard lock(lostMutex());
    lostList().push_back(std::move(commit));
}

std::vector<LostCommit> lostCommits()
{
    std::lock_guard lock(lostMutex());
    return lostList();
}

QStringList settleLostCommits(const ConnectionPtr& conn, std::function<void(int)> wait)
{
    if (!wait)
        wait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    std::vector<LostCommit> mine;
    {
        std::lock_guard lock(lostMutex());
        auto& list = lostList();
        for (auto it = list.begin(); it != list.end();) {
            if (it->database == conn->params().database) {
                mine.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    QStringList texts;
    for (const LostCommit& c : mine) {
        try {
            if (!c.committed || !c.identity.known()) {
                texts << c.untold;
                continue;
            }
            if (!waitUntilEnded(conn, c.identity, wait)) {
                // The server still holds it: asked again next time.
                noteLostCommit(c);
                texts << c.untold;
                continue;
            }
            Transaction read(conn, TxKind::ReadCommitted);
            const bool went = c.committed(read, c.identity);
            read.commit();
            texts << (went ? c.wentIn : c.didNot);
        } catch (const std::exception&) {
            // Lost again, or the look-up failed: told again next time.
            noteLostCommit(c);
            texts << c.untold;
        }
    }
    return texts;
}

QStringList settleLostCommitsAgain(const ConnectionPtr& lost, std::function<void(int)> wait)
{
    ConnectionPtr again;
    try {
        again = Connection::attach(lost->params());
    } catch (const std::exception&) {
        QStringList untold;
        for (const LostCommit& c : lostCommits())
            if (c.database == lost->params().database)
                untold << c.untold;
        return untold;
    }
    QStringList texts = settleLostCommits(again, std::move(wait));
    try {
        again->detach();
    } catch (const std::exception&) {
    }
    return texts;
}

std::function<bool(Transaction&, const TransactionIdentity&)> rowWrittenBy(const QString& table,
                                                                           const QString& keyColumn,
                                                                           const QVariant& key)
{
    // The names come from code (see the header), never from input.
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table +
                        QStringLiteral(" WHERE ") + keyColumn +
                        QStringLiteral(" = ? AND RDB$RECORD_VERSION = ?");
    return [sql, key](Transaction& read, const TransactionIdentity& lost) {
        return queryValue(read, sql, {key, lost.transaction}).toInt() > 0;
    };
}

} // namespace qm::db
