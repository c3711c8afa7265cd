/*
 * Drives one posting through its checks as a resumable step machine. check() moves m_step through
 * the locked-period, field, confirmation and overdraw steps, and returns at each refusal or
 * question. The window shows it and calls answer(), which records a Yes or finishes on a No. Once
 * check() returns Done, post() builds the PostingTransaction once from the noted balance, the
 * accepted shortfall and the counter reservation, then runs the body. An Asked run leaves the step
 * at Posting, so answer() and another post() retry with the same transaction.
 */
#include "engine/posting_sequence.h"

#include "platform/db/control_lock.h"

namespace qm::trust {

PostingSequence::PostingSequence(PostingSteps steps) : m_steps(std::move(steps)) {}

// Finishing makes any later check() or post() return Refused with no text.
Decision PostingSequence::stop(Decision d)
{
    m_step = Step::Finished;
    return d;
}

Decision PostingSequence::check(db::Transaction& read)
{
    // Each case either returns or sets the next step and breaks, so one call passes every step
    // that holds.
    for (;;) {
        switch (m_step) {
        case Step::LockedPeriod: {
            const Decision d = CheckLockedPeriod(read, m_steps.day);
            if (!d.isDone())
                return stop(d);
            m_step = Step::Fields;
            break;
        }
        case Step::Fields:
            if (!m_steps.refusal.isEmpty())
                return stop(Decision::refused(m_steps.refusal));
            m_step = afterFields();
            break;
        case Step::Confirmation:
            // The step is kept, so the repeated call after a Yes passes through m_confirmed.
            if (!m_confirmed && !m_steps.question.isEmpty())
                return Decision::ask(m_steps.question);
            m_step = afterConfirmation();
            break;
        case Step::Overdraw: {
            // Skipped when nothing leaves the account, or once a shortfall has been asked about.
            if (m_steps.debit <= Money() || m_askedShortfall > Money()) {
                m_step = afterOverdraw();
                break;
            }
            const QVariantMap control = db::readControlRow(read);
            // Kept so that post() only confirms this balance under the lock.
            m_noted = NoteBalance(read, m_steps.debitAccount, m_steps.day);
            const Money balance = m_noted->balance;
            const Decision d = CheckOverdraw(balance, m_steps.debit, control.value(QStringLiteral("ALLOWOVERDRAW")));
            if (d.kind == Decision::Kind::Refused)
                return stop(d);
            if (d.kind == Decision::Kind::Ask) {
                // What the user is asked to accept; under the lock it may not grow.
                m_askedShortfall = shortfallOf(balance, m_steps.debit);
                return d;
            }
            m_step = afterOverdraw();
            break;
        }
        case Step::Ready:
        case Step::Posting:
            return Decision::done();
        // Nothing to show after a No.
        case Step::Finished:
            return Decision::refused({});
        }
    }
}

void PostingSequence::answer(bool yes)
{
    if (!yes) {
        // The run already returned Asked, so a No turns its outcome into Refused.
        if (m_step == Step::Posting)
            m_outcome = PostingOutcome::Refused;
        m_step = Step::Finished;
        return;
    }
    switch (m_step) {
    case Step::Confirmation:
        m_confirmed = true;
        break;
    case Step::Overdraw:
        // The overdraft the user accepted passes again under the lock unless it has grown.
        m_decided = {true, m_askedShortfall};
        m_step = afterOverdraw();
        break;
    case Step::Posting:
        // The step stays Posting; the window calls post() again, and the accepted overdraft passes
        // unless it grew.
        m_transaction->acceptOverdraw();
        break;
    default:
        break;
    }
}

Decision PostingSequence::post(db::Transaction& tx, const std::function<void(PostingContext&)>& body,
                               std::function<void(bool)> busy, std::function<void(int)> wait)
{
    if (m_step == Step::Finished)
        return Decision::refused({});
    // Built on the first call only, so a retry after Asked keeps its covers and accepted
    // shortfall.
    if (!m_transaction) {
        m_transaction.emplace(tx, m_steps.texts);
        m_transaction->lockAttempts(m_steps.lockAttempts, m_steps.lockWaitMs).lockedPeriodOn(m_steps.day);
        // A value from setsCounter() takes precedence over the steps' counter.
        if (m_setsCounter)
            m_transaction->reserveValue(m_setsCounter->first, m_setsCounter->second, m_steps.ledgerRows);
        else
            m_transaction->reserve(m_steps.counter, m_steps.ledgerRows);
        if (m_steps.debit > Money()) {
            if (m_noted)
                m_transaction->coverFrom(*m_noted, m_steps.debit, m_decided);
            else
                m_transaction->coverFrom(m_steps.debitAccount, m_steps.day, m_steps.debit, m_decided);
        }
    }
    m_transaction->busyWith(std::move(busy));
    if (wait)
        m_transaction->waitWith(std::move(wait));
    m_step = Step::Posting;
    m_outcome = m_transaction->run(body);
    // Only Asked keeps the step at Posting for answer().
    if (*m_outcome != PostingOutcome::Asked)
        m_step = Step::Finished;
    return m_transaction->decision();
}

} // namespace qm::trust
