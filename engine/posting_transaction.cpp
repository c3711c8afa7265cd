#include "engine/posting_transaction.h"

#include "engine/file_archive.h"
#include "platform/db/lock_retry.h"
#include "platform/text/format.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

namespace qm::trust {

QString counterColumn(Counter c)
{
    switch (c) {
    case Counter::Receipt:
        return QStringLiteral("LASTRECEIPTNO");
    case Counter::Cheque:
        return QStringLiteral("LASTCHEQUENUMBER");
    case Counter::Journal:
        return QStringLiteral("LASTJOURNALNO");
    case Counter::InterestRun:
        return QStringLiteral("INTERESTPOST");
    case Counter::FeeRun:
        return QStringLiteral("FEEPOST");
    }
    return {};
}

QString archivedFileText(const QString& fileNumber)
{
    return QStringLiteral("File: ") + fileNumber.trimmed() +
           QStringLiteral(" has been archived, nothing can be posted to it until it is De-Archived!");
}

QString unknownOutcomeText(const QString& name) { return db::notKnownYetText(name, QStringLiteral("posted")); }

db::LostCommit lostPostingTold(const QString& name)
{
    return db::lostCommitTold(name, QStringLiteral("posted"), QStringLiteral("Enter it again if it is still wanted."));
}

// ---------------------------------------------------------------- context

void PostingContext::refuseArchived(const QStringList& accounts)
{
    // Read under the CONTROL lock: the archive move commits its status under
    // the file's row lock, so a file archived since the window looked it up
    // is seen here. Each file is read once a posting (a body may check its
    // files together before it posts their rows), a batch of files to a
    // statement; the text is made of fixed marks only. The refusal names the
    // first archived file in the order given.
    constexpr qsizetype kBatch = 64;
    QStringList files;
    QSet<QString> seen;
    for (const QString& a : accounts)
        if (!text::isHoldingAccount(a) && !m_notArchived.contains(a) && !seen.contains(a)) {
            seen.insert(a);
            files << a;
        }
    for (qsizetype from = 0; from < files.size(); from += kBatch) {
        const QStringList batch = files.mid(from, kBatch);
        QStringList marks;
        QVariantList params = {kArchivedStatus};
        for (const QString& f : batch) {
            marks << QStringLiteral("?");
            params << f;
        }
        QSet<QString> archived;
        for (const QVariantList& row : db::queryRows(
                 m_tx,
                 QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = ? AND FILENUMBER IN (") +
                     marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                 params))
            archived.insert(row.value(0).toString().trimmed());
        for (const QString& f : batch)
            if (archived.contains(f.trimmed()))
                throw PostingRefusal(archivedFileText(f));
        for (const QString& f : batch)
            m_notArchived.insert(f);
    }
}

int PostingContext::takeCounter(Counter c)
{
    if (m_reservedCounter == c && !m_reservedValue) {
        // Raised already by the statement that took the lock.
        m_reservedCounter.reset();
        const int value = m_control.value(counterColumn(c)).toInt() + 1;
        m_control.insert(counterColumn(c), value);
        m_control.insert(QStringLiteral("EASYSETUPCOMPLETE"), 2);
        return value;
    }
    const int value = m_control.value(counterColumn(c)).toInt() + 1;
    setCounter(c, value);
    return value;
}

void PostingContext::setCounter(Counter c, int value)
{
    if (m_reservedCounter == c && m_reservedValue == value) {
        // Set already by the statement that took the lock.
        m_reservedCounter.reset();
        m_control.insert(counterColumn(c), value);
        m_control.insert(QStringLiteral("EASYSETUPCOMPLETE"), 2);
        return;
    }
    // One fixed statement per counter: no SQL text is put together here.
    QString sql;
    switch (c) {
    case Counter::Receipt:
        sql = QStringLiteral("UPDATE CONTROL SET LASTRECEIPTNO = ?, EASYSETUPCOMPLETE = 2");
        break;
    case Counter::Cheque:
        sql = QStringLiteral("UPDATE CONTROL SET LASTCHEQUENUMBER = ?, EASYSETUPCOMPLETE = 2");
        break;
    case Counter::Journal:
        sql = QStringLiteral("UPDATE CONTROL SET LASTJOURNALNO = ?, EASYSETUPCOMPLETE = 2");
        break;
    case Counter::InterestRun:
        sql = QStringLiteral("UPDATE CONTROL SET INTERESTPOST = ?, EASYSETUPCOMPLETE = 2");
        break;
    case Counter::FeeRun:
        sql = QStringLiteral("UPDATE CONTROL SET FEEPOST = ?, EASYSETUPCOMPLETE = 2");
        break;
    }
    const int rows = db::exec(m_tx, sql, {value});
    if (rows != 1)
        throw db::DbError(QStringLiteral("The CONTROL row is missing or not single (%1 rows)").arg(rows));
    if (m_reservedCounter == c)
        m_reservedCounter.reset(); // the value set stands
    m_control.insert(counterColumn(c), value);
    m_control.insert(QStringLiteral("EASYSETUPCOMPLETE"), 2);
}

int PostingContext::postLedger(const LedgerEntry& entry, const QString& lref)
{
    refuseArchived({entry.fileNumber});
    int seq = 0;
    if (m_reservedSeqNos > 0) {
        // A sequence number the lock's statement took.
        seq = m_nextSeqNo++;
        --m_reservedSeqNos;
        InsertLedgerRow(m_tx, entry, seq);
    } else {
        seq = PostLedgerEntry(m_tx, entry);
    }
    if (seq > 0)
        AddTrustXref(m_tx, lref, seq);
    m_seqNos.push_back(seq);
    m_control.insert(QStringLiteral("LASTTRUSTSEQNO"), seq);
    return seq;
}

const LedgerMark& PostingContext::ledgerMark()
{
    if (!m_markRead) {
        // Read when a body asks: the counter as it stood before this
        // posting's reservation, the rest as they are.
        const int lastSeqNo = m_mark.lastSeqNo;
        m_mark = MarkLedger(m_tx);
        m_mark.lastSeqNo = lastSeqNo;
        m_markRead = true;
    }
    return m_mark;
}

int PostingContext::takeSeqNos(int count)
{
    if (count <= 0)
        return 0;
    int first = 0;
    if (m_reservedSeqNos >= count) {
        first = m_nextSeqNo;
        m_nextSeqNo += count;
        m_reservedSeqNos -= count;
    } else {
        // More than the lock's statement took (a body that reserved none):
        // the rest in one statement after the reserved ones.
        const int reserved = m_reservedSeqNos;
        const QVariant last = db::queryValue(
            m_tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = COALESCE(LASTTRUSTSEQNO, 0) + ? "
                                 "RETURNING LASTTRUSTSEQNO"),
            {count - reserved});
        if (!last.isValid() || last.isNull())
            throw db::DbError(QStringLiteral("The CONTROL row is missing"));
        first = last.toInt() - count + 1;
        if (reserved > 0 && first != m_nextSeqNo)
            throw db::DbError(QStringLiteral("The reserved sequence numbers are not where CONTROL left them"));
        m_nextSeqNo = last.toInt() + 1;
        m_reservedSeqNos = 0;
    }
    for (int i = 0; i < count; ++i)
        m_seqNos.push_back(first + i);
    m_control.insert(QStringLiteral("LASTTRUSTSEQNO"), first + count - 1);
    return first;
}

void PostingContext::settleReservation()
{
    if (!m_reservedCounter && m_reservedSeqNos == 0)
        return;
    // CONTROL as the posting leaves it: the counter and EASYSETUPCOMPLETE as
    // they were unless the body took a counter, LASTTRUSTSEQNO at the last
    // row written, so that no number is skipped.
    const QVariant lastSeq = m_control.value(QStringLiteral("LASTTRUSTSEQNO"));
    int rows = 0;
    if (m_reservedCounter) {
        // The column name comes from the fixed list of counters, never from input.
        const QString column = counterColumn(*m_reservedCounter);
        rows = db::exec(m_tx,
                        QStringLiteral("UPDATE CONTROL SET ") + column +
                            QStringLiteral(" = ?, EASYSETUPCOMPLETE = ?, LASTTRUSTSEQNO = ?"),
                        {m_counterBefore, m_control.value(QStringLiteral("EASYSETUPCOMPLETE")), lastSeq});
    } else {
        rows = db::exec(m_tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = ?"), {lastSeq});
    }
    if (rows != 1)
        throw db::DbError(QStringLiteral("The CONTROL row is missing or not single (%1 rows)").arg(rows));
    m_reservedCounter.reset();
    m_reservedSeqNos = 0;
}

// ---------------------------------------------------------------- transaction

PostingTransaction::PostingTransaction(db::Transaction& tx, PostingTexts texts)
    : m_tx(tx), m_texts(std::move(texts))
{
}

PostingTransaction& PostingTransaction::lockAttempts(int attempts, int waitMs)
{
    m_attempts = attempts < 1 ? 1 : attempts;
    m_waitMs = waitMs < 0 ? 0 : waitMs;
    return *this;
}

PostingTransaction& PostingTransaction::waitWith(std::function<void(int)> wait)
{
    m_wait = std::move(wait);
    return *this;
}

PostingTransaction& PostingTransaction::busyWith(std::function<void(bool)> busy)
{
    m_busy = std::move(busy);
    return *this;
}

PostingTransaction& PostingTransaction::lockedPeriodOn(const QDate& postingDate)
{
    m_postingDate = postingDate;
    return *this;
}

PostingTransaction& PostingTransaction::coverFrom(const QString& account, std::optional<QDate> balanceDay,
                                                  Money amount, OverdrawDecision decided)
{
    m_covers.push_back(
        {account, balanceDay, amount, decided.proceed ? decided.acceptedShortfall : Money(), Money(), std::nullopt});
    return *this;
}

PostingTransaction& PostingTransaction::coverFrom(const BalanceNote& noted, Money amount, OverdrawDecision decided)
{
    m_covers.push_back(
        {noted.account, noted.day, amount, decided.proceed ? decided.acceptedShortfall : Money(), Money(), noted});
    return *this;
}

PostingTransaction& PostingTransaction::reserve(std::optional<Counter> counter, int ledgerRows)
{
    m_reserveCounter = counter;
    m_reserveValue.reset();
    m_reserveRows = std::max(0, ledgerRows);
    return *this;
}

PostingTransaction& PostingTransaction::reserveValue(Counter counter, int value, int ledgerRows)
{
    reserve(counter, ledgerRows);
    m_reserveValue = value;
    return *this;
}

void PostingTransaction::acceptOverdraw()
{
    for (Cover& c : m_covers)
        if (c.askedShortfall > Money())
            c.acceptedShortfall = std::max(c.acceptedShortfall, c.askedShortfall);
}

void PostingTransaction::setBusy(bool on)
{
    if (m_busy)
        m_busy(on);
}

PostingOutcome PostingTransaction::stop(PostingOutcome outcome, Decision decision)
{
    setBusy(false);
    m_decision = std::move(decision);
    return outcome;
}

namespace {

// The CONTROL columns a posting uses: the rules' inputs, the counters and
// what the bodies read (the deposit slip number, the setup state).
const QStringList& postingColumns()
{
    static const QStringList columns = {
        QStringLiteral("LASTSTATEMENTDATE"), QStringLiteral("ALLOWOVERDRAW"),    QStringLiteral("EASYSETUPCOMPLETE"),
        QStringLiteral("DEPOSITSLIPNUMBER"), QStringLiteral("LASTTRUSTSEQNO"),   QStringLiteral("LASTRECEIPTNO"),
        QStringLiteral("LASTCHEQUENUMBER"),  QStringLiteral("LASTJOURNALNO"),    QStringLiteral("INTERESTPOST"),
        QStringLiteral("FEEPOST")};
    return columns;
}

} // namespace

std::optional<QVariantMap> PostingTransaction::lockControl()
{
    // One statement locks the row (an update, refused at once when another
    // workstation holds it or committed it since this snapshot began),
    // takes what the posting reserved and returns the columns used as they
    // were before it. The column names come from fixed lists, never from input.
    QString sql = QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = ");
    QVariantList params;
    if (m_reserveRows > 0) {
        sql += QStringLiteral("COALESCE(LASTTRUSTSEQNO, 0) + ?");
        params << m_reserveRows;
    } else {
        sql += QStringLiteral("LASTTRUSTSEQNO");
    }
    if (m_reserveCounter) {
        const QString column = counterColumn(*m_reserveCounter);
        if (m_reserveValue) {
            sql += QStringLiteral(", ") + column + QStringLiteral(" = ?, EASYSETUPCOMPLETE = 2");
            params << *m_reserveValue;
        } else {
            sql += QStringLiteral(", ") + column + QStringLiteral(" = COALESCE(") + column +
                   QStringLiteral(", 0) + 1, EASYSETUPCOMPLETE = 2");
        }
    }
    QStringList returned;
    for (const QString& c : postingColumns())
        returned << QStringLiteral("OLD.") + c;
    // The server's numbers of this attempt: what identifies the posting
    // should its commit lose its answer.
    returned << QStringLiteral("CURRENT_CONNECTION") << QStringLiteral("CURRENT_TRANSACTION");
    sql += QStringLiteral(" RETURNING ") + returned.join(QStringLiteral(", "));

    std::optional<QVariantMap> row;
    const bool locked = db::retryOnLockConflict(
        m_attempts, m_waitMs,
        [&] {
            // Each attempt in a fresh snapshot: one begun before another
            // workstation committed CONTROL could never lock it.
            m_tx.rollback();
            m_tx.start();
            m_held.start();
            db::Statement st(m_tx, sql);
            st.execute(params);
            if (!st.next())
                throw db::DbError(QStringLiteral("The CONTROL row is missing"));
            QVariantMap m;
            const int n = static_cast<int>(postingColumns().size());
            for (int i = 0; i < n; ++i)
                m.insert(postingColumns()[i], st.value(i));
            m_identity = {st.value(n).toLongLong(), st.value(n + 1).toLongLong()};
            st.close();
            row = std::move(m);
        },
        m_wait);
    if (!locked) {
        m_tx.rollback();
        m_held.invalidate();
        return std::nullopt;
    }
    return row;
}

void PostingTransaction::lockReleased()
{
    if (m_held.isValid())
        m_lockHeldNs = m_held.nsecsElapsed();
    m_held.invalidate();
}

PostingOutcome PostingTransaction::fail(const QString& why)
{
    m_failure = why;
    m_tx.rollbackQuietly();
    lockReleased();
    m_seqNos.clear();
    return stop(PostingOutcome::Failed, Decision::failed(m_texts.failed));
}

PostingOutcome PostingTransaction::lost(const QString& why, const PostingContext& ctx)
{
    const QString name = ctx.name().isEmpty() ? QStringLiteral("this posting") : ctx.name();
    const int firstSeqNo = ctx.seqNos().empty() ? 0 : ctx.seqNos().front();
    m_failure = why;
    m_tx.rollbackQuietly();
    lockReleased();
    m_seqNos.clear();
    db::LostCommit c = lostPostingTold(name);
    c.database = m_tx.connection().params().database;
    c.identity = m_identity;
    // LEDGER.SEQNO is unique and its rows are never changed in place: the
    // row at the posting's first number is the posting's exactly when its
    // transaction created it. A posting without LEDGER rows cannot be told.
    if (firstSeqNo > 0)
        c.committed = db::rowWrittenBy(QStringLiteral("LEDGER"), QStringLiteral("SEQNO"), firstSeqNo);
    else if (ctx.m_identityRow)
        c.committed = db::rowWrittenBy(ctx.m_identityRow->table, ctx.m_identityRow->keyColumn, ctx.m_identityRow->key);
    db::noteLostCommit(std::move(c));
    return stop(PostingOutcome::Unknown, Decision::refused(unknownOutcomeText(name)));
}

PostingOutcome PostingTransaction::run(const std::function<void(PostingContext&)>& body)
{
    m_failure.clear();
    m_seqNos.clear();
    m_control.clear();
    m_decision = {};
    m_lockHeldNs = 0;
    m_held.invalidate();
    m_identity = {};
    for (Cover& c : m_covers)
        c.askedShortfall = Money();
    setBusy(true);

    std::optional<QVariantMap> control;
    try {
        m_tx.commit();
        // The balances the overdraw rule rests on, before the lock: under it
        // they are only confirmed, so no workstation waits while an
        // account's history is summed.
        std::optional<db::Transaction> read;
        LedgerMark mark;
        for (Cover& c : m_covers) {
            if (c.note)
                continue;
            if (!read) {
                // One snapshot for the mark and every balance, so that under
                // the lock only the rows posted since need adding.
                read.emplace(m_tx.connectionPtr(), db::TxKind::Snapshot);
                mark = MarkLedger(*read);
            }
            c.note = NoteBalance(*read, c.account, c.day, mark);
        }
        if (read)
            read->commit();
        control = lockControl();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Unknown error"));
    }
    if (!control)
        return stop(PostingOutcome::LockUnavailable, Decision{m_texts.lockFailedKind, m_texts.lockFailed});

    try {
        // The rules again, on what is true now that no one else can post.
        if (m_postingDate) {
            if (const auto text = lockedPeriodText(*m_postingDate, control->value(QStringLiteral("LASTSTATEMENTDATE")))) {
                m_tx.rollback();
                lockReleased();
                return stop(PostingOutcome::Refused, Decision::refused(*text));
            }
        }
        const bool allow = allowsOverdraw(control->value(QStringLiteral("ALLOWOVERDRAW")));
        const int lastSeqNo = control->value(QStringLiteral("LASTTRUSTSEQNO")).toInt();
        LedgerMark now{lastSeqNo, 0, false};
        if (!m_covers.empty()) {
            now = MarkLedger(m_tx);
            now.lastSeqNo = lastSeqNo; // as it stood before this posting reserved any
        }
        for (Cover& c : m_covers) {
            ConfirmBalanceNote(m_tx, *c.note, now);
            const Money shortfall = shortfallOf(c.note->balance, c.amount);
            if (shortfall.isZero() || (allow && shortfall <= c.acceptedShortfall))
                continue;
            // Never hold the lock while a question is on the screen.
            m_tx.rollback();
            lockReleased();
            if (!allow)
                return stop(PostingOutcome::Refused, Decision::refused(overdrawText(shortfall, false)));
            c.askedShortfall = shortfall;
            return stop(PostingOutcome::Asked, Decision::ask(overdrawText(shortfall, true)));
        }

        PostingContext ctx(m_tx, *control, now, !m_covers.empty());
        ctx.m_reservedCounter = m_reserveCounter;
        ctx.m_reservedValue = m_reserveValue;
        ctx.m_counterBefore = m_reserveCounter ? control->value(counterColumn(*m_reserveCounter)) : QVariant();
        ctx.m_reservedSeqNos = m_reserveRows;
        ctx.m_nextSeqNo = lastSeqNo + 1;
        body(ctx);
        ctx.settleReservation();
        db::beforeTrackedCommit();
        try {
            m_tx.commit();
        } catch (const db::CommitOutcomeUnknown& e) {
            return lost(e.text(), ctx);
        }
        lockReleased();
        m_seqNos = ctx.seqNos();
        m_control = ctx.control();
    } catch (const PostingRefusal& r) {
        // A rule under the lock: the window's failure text, and why.
        m_failure = r.reason;
        m_tx.rollbackQuietly();
        lockReleased();
        m_seqNos.clear();
        return stop(PostingOutcome::Refused, Decision::failed(m_texts.failed + QLatin1Char('\n') + r.reason));
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Unknown error"));
    }
    return stop(PostingOutcome::Posted, Decision::done(m_texts.posted));
}

} // namespace qm::trust
