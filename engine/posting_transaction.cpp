#include "engine/posting_transaction.h"

#include "platform/db/control_lock.h"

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

// ---------------------------------------------------------------- context

int PostingContext::takeCounter(Counter c)
{
    const int value = m_control.value(counterColumn(c)).toInt() + 1;
    setCounter(c, value);
    return value;
}

void PostingContext::setCounter(Counter c, int value)
{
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
    m_control.insert(counterColumn(c), value);
    m_control.insert(QStringLiteral("EASYSETUPCOMPLETE"), 2);
}

int PostingContext::postLedger(const LedgerEntry& entry, const QString& lref)
{
    const int seq = PostLedgerEntry(m_tx, entry);
    if (seq > 0)
        AddTrustXref(m_tx, lref, seq);
    m_seqNos.push_back(seq);
    m_control.insert(QStringLiteral("LASTTRUSTSEQNO"), seq);
    return seq;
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
    m_covers.push_back({account, balanceDay, amount, decided.proceed ? decided.acceptedShortfall : Money(), Money()});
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

PostingOutcome PostingTransaction::fail(const QString& why)
{
    m_failure = why;
    m_tx.rollbackQuietly();
    m_seqNos.clear();
    return stop(PostingOutcome::Failed, Decision::failed(m_texts.failed));
}

PostingOutcome PostingTransaction::run(const std::function<void(PostingContext&)>& body)
{
    m_failure.clear();
    m_seqNos.clear();
    m_control.clear();
    m_decision = {};
    for (Cover& c : m_covers)
        c.askedShortfall = Money();
    setBusy(true);

    // Lock CONTROL: each attempt starts a fresh transaction.
    std::optional<QVariantMap> control;
    try {
        m_tx.commit();
        control = db::editControlRow(m_tx, m_attempts, m_waitMs, m_wait);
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
                return stop(PostingOutcome::Refused, Decision::refused(*text));
            }
        }
        const bool allow = allowsOverdraw(control->value(QStringLiteral("ALLOWOVERDRAW")));
        for (Cover& c : m_covers) {
            const Money balance =
                c.day ? LowestBalanceFrom(m_tx, c.account, *c.day) : FileBalanceMoney(m_tx, c.account);
            const Money shortfall = shortfallOf(balance, c.amount);
            if (shortfall.isZero() || (allow && shortfall <= c.acceptedShortfall))
                continue;
            // Never hold the lock while a question is on the screen.
            m_tx.rollback();
            if (!allow)
                return stop(PostingOutcome::Refused, Decision::refused(overdrawText(shortfall, false)));
            c.askedShortfall = shortfall;
            return stop(PostingOutcome::Asked, Decision::ask(overdrawText(shortfall, true)));
        }

        PostingContext ctx(m_tx, *control);
        body(ctx);
        m_tx.commit();
        m_seqNos = ctx.seqNos();
        m_control = ctx.control();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Unknown error"));
    }
    return stop(PostingOutcome::Posted, Decision::done(m_texts.posted));
}

} // namespace qm::trust
