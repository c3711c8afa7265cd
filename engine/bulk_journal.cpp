/*
 * Runs the bulk journal's checks as a resumable step machine. Each check() call starts from m_step
 * and may return early with a question, so the window answers and calls again. Once the checks
 * pass, the call builds a PostingSequence, which takes over the confirmation and the checks
 * repeated under lock. post() fills m_posting from the entry and hands the write to that sequence.
 */
#include "engine/bulk_journal.h"

#include "platform/text/format.h"

namespace qm::trust {

// The stored forms of the account numbers are kept apart from the typed ones. Lookups, the
// overdraw test and the posting use the stored forms; the question text shows the numbers as
// typed.
BulkJournal::BulkJournal(BulkJournalEntry entry)
    : m_entry(std::move(entry)), m_from(text::accountNumber(m_entry.fromAccount)),
      m_to(text::accountNumber(m_entry.toAccount))
{
}

// Finished makes every later check() return an empty refusal, so a stopped journal cannot reach
// the posting.
Decision BulkJournal::stop(Decision d)
{
    m_step = Step::Finished;
    return d;
}

Decision BulkJournal::check(db::Transaction& read)
{
    const QDate day = m_entry.at.date();
    // Each case either returns or advances m_step and breaks, so the steps that pass run one after
    // another within a single call.
    for (;;) {
        switch (m_step) {
        case Step::LockedPeriod: {
            const Decision d = CheckLockedPeriod(read, day);
            if (!d.isDone())
                return stop(d);
            m_step = Step::Description;
            break;
        }
        case Step::Description:
            if (m_entry.description.trimmed().isEmpty())
                return stop(Decision::refused(QStringLiteral("You must enter a Description")));
            m_step = Step::FirstOverdraw;
            break;
        case Step::FirstOverdraw:
            // After the overdraw question was answered yes, the repeated call skips the test
            // instead of asking again. A no already moved the step to Finished in answer().
            if (!m_overdrawAsked) {
                const Decision d = CheckOverdraw(read, m_from, day, m_entry.amount.money);
                if (d.kind == Decision::Kind::Ask) {
                    m_overdrawAsked = true;
                    return d;
                }
                if (!d.isDone())
                    return stop(d);
            }
            m_step = Step::Accounts;
            break;
        case Step::Accounts: {
            if (m_entry.fromAccount.trimmed().isEmpty())
                return stop(Decision::refused(QStringLiteral("You must enter a valid (From Account) !")));
            if (m_entry.toAccount.trimmed().isEmpty())
                return stop(Decision::refused(QStringLiteral("You must enter a valid (To Account) !")));
            const auto from = findLedgerAccount(read, m_from);
            if (!from) {
                // The flag tells the window which field to empty. The To account is not looked up
                // when From is missing.
                clearFrom = true;
                return stop(Decision::refused(missingAccountText(m_from)));
            }
            fromName = from->journalName();
            const auto to = findLedgerAccount(read, m_to);
            if (!to) {
                clearTo = true;
                return stop(Decision::refused(missingAccountText(m_to)));
            }
            toName = to->journalName();
            // Neither side of a journal may be a file whose rows are in the archive.
            for (const auto& [account, found] : {std::pair{m_from, *from}, std::pair{m_to, *to}})
                if (found.archived)
                    return stop(Decision::refused(archivedFileText(account)));
            m_step = Step::Amount;
            break;
        }
        case Step::Amount: {
            const QString refusal = amountRefusal(m_entry.amount);
            if (!refusal.isEmpty())
                return stop(Decision::refused(refusal));
            // The debit account and amount let the sequence repeat the overdraw rule on the From
            // account after confirmation and under the CONTROL lock.
            PostingSteps steps = PostingSteps::of<JournalPosting>(day);
            steps.texts = JournalPosting::texts(JournalPosting::Form::Bulk);
            steps.question = journalQuestion(m_entry.amountShown, m_entry.fromAccount, m_entry.toAccount);
            steps.debitAccount = m_from;
            steps.debit = m_entry.amount.money;
            // The sequence exists only from this step on, so post() before a full pass of the
            // checks refuses.
            m_sequence.emplace(steps);
            m_step = Step::Sequence;
            break;
        }
        case Step::Sequence: {
            // Ask and Done go back unchanged, and later calls keep delegating here. Only a refusal
            // ends the journal.
            const Decision d = m_sequence->check(read);
            if (d.kind == Decision::Kind::Refused)
                m_step = Step::Finished;
            return d;
        }
        case Step::Finished:
            // An empty refusal text means there is nothing more to show.
            return Decision::refused({});
        }
    }
}

// A no ends the journal both inside the sequence and at the overdraw question. A yes outside the
// sequence leaves the step alone, so the next check() goes on past the overdraw test.
void BulkJournal::answer(bool yes)
{
    if (m_step == Step::Sequence) {
        m_sequence->answer(yes);
        if (!yes)
            m_step = Step::Finished;
        return;
    }
    if (!yes)
        m_step = Step::Finished;
}

bool BulkJournal::isConfirmation() const
{
    return m_step == Step::Sequence && m_sequence->step() == PostingSequence::Step::Confirmation;
}

// The posting fields are filled only now, from the entry and the stored numbers. The sequence
// calls the write lambda inside its locked transaction.
Decision BulkJournal::post(db::Transaction& tx, std::function<void(bool)> busy, std::function<void(int)> wait)
{
    if (!m_sequence)
        return Decision::refused({});
    m_posting.form = JournalPosting::Form::Bulk;
    m_posting.fromAccount = m_from;
    m_posting.toAccount = m_to;
    m_posting.user = m_entry.user;
    m_posting.postedAt = m_entry.at;
    m_posting.description = m_entry.description;
    m_posting.amount = m_entry.amount.money;
    return m_sequence->post(tx, [this](PostingContext& c) { m_posting.write(c); }, std::move(busy), std::move(wait));
}

} // namespace qm::trust
