/*
 * Supplies the window texts and writes the rows of a manual journal between two ledger accounts,
 * inside a posting context that holds the CONTROL lock. write takes the next journal number from
 * the context and inserts one GENJNL row per side. It then refuses if either account is archived,
 * and finally posts the debit and the credit LEDGER rows, keeping both sequence numbers.
 */
#include "engine/journal_posting.h"

#include "platform/text/format.h"

namespace qm::trust {

PostingTexts JournalPosting::texts(Form form)
{
    // The same failure text fills both failure slots of PostingTexts; only the success text
    // depends on the form.
    const QString failed = QStringLiteral("This journal failed to post, no files have been updated!");
    return {failed, Decision::Kind::Failed, failed,
            form == Form::Bulk ? QStringLiteral("This journal posted successfully!")
                               : QStringLiteral("This journal has been posted successfully!")};
}

void JournalPosting::write(PostingContext& ctx)
{
    // Both accounts are converted to their stored ledger form first, so the GENJNL and LEDGER rows
    // name them exactly as stored.
    const QString from = text::accountNumber(fromAccount);
    const QString to = text::accountNumber(toAccount);
    journalNo = QString::number(ctx.takeCounter(Counter::Journal));
    ctx.nameAs(QStringLiteral("journal ") + journalNo);
    const QString jnl = kJournalType + journalNo;
    const QString insert =
        QStringLiteral("INSERT INTO GENJNL (FILENUMBER, BFILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, "
                       "DB_AMOUNT, CR_AMOUNT, JOURNALNO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const bool bulk = form == Form::Bulk;
    const QVariant stored = amount.toVariant();
    // The from row carries the amount as its debit and the to row as its credit, with the other
    // column NULL; only the bulk form records the opposite account in BFILENUMBER.
    db::exec(ctx.tx(), insert,
             {from, bulk ? QVariant(to) : QVariant(), QStringLiteral(""), postedAt, user, description, stored,
              QVariant(), jnl});
    db::exec(ctx.tx(), insert,
             {to, bulk ? QVariant(from) : QVariant(), QStringLiteral(""), postedAt, user, description, QVariant(),
              stored, jnl});
    const QString payeeEnding = bulk ? QStringLiteral(" (Holding Account)") : QString();

    // Both files read at once for the archived check postLedger makes.
    ctx.refuseArchived({from, to});
    // sideOf gives each leg its stored amount and debit/credit marker for the journal type, so the
    // two LEDGER rows mirror each other under one journal reference.
    const SidedAmount debit = sideOf(kJournalType, amount, JournalLeg::From);
    debitSeqNo = ctx.postLedger({from, user, QStringLiteral(""), journalNo,
                                 QStringLiteral("File: ") + to.trimmed() + payeeEnding, description, kJournalType,
                                 debit.amount, debit.drCr, postedAt},
                                jnl);
    const SidedAmount credit = sideOf(kJournalType, amount, JournalLeg::To);
    creditSeqNo = ctx.postLedger({to, user, QStringLiteral(""), journalNo,
                                  QStringLiteral("File: ") + from.trimmed() + payeeEnding, description, kJournalType,
                                  credit.amount, credit.drCr, postedAt},
                                 jnl);
}

} // namespace qm::trust
