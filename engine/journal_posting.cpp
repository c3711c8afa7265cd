#include "engine/journal_posting.h"

#include "platform/text/format.h"

namespace qm::trust {

PostingTexts JournalPosting::texts()
{
    const QString failed = QStringLiteral("This journal failed to post, no files have been updated!");
    return {failed, Decision::Kind::Failed, failed, QStringLiteral("This journal has been posted successfully!")};
}

void JournalPosting::write(PostingContext& ctx)
{
    const QString from = text::accountNumber(fromAccount);
    const QString to = text::accountNumber(toAccount);
    journalNo = QString::number(ctx.takeCounter(Counter::Journal));
    const QString jnl = kJournalType + journalNo;
    const QString insert = QStringLiteral("INSERT INTO GENJNL (FILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, "
                                          "DB_AMOUNT, CR_AMOUNT, JOURNALNO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant stored = amount.toVariant();
    db::exec(ctx.tx(), insert, {from, QStringLiteral(""), postedAt, user, description, stored, QVariant(), jnl});
    db::exec(ctx.tx(), insert, {to, QStringLiteral(""), postedAt, user, description, QVariant(), stored, jnl});

    const SidedAmount debit = sideOf(kJournalType, amount, JournalLeg::From);
    debitSeqNo = ctx.postLedger({from, user, QStringLiteral(""), journalNo, QStringLiteral("File: ") + to.trimmed(),
                                 description, kJournalType, debit.amount, debit.drCr, postedAt},
                                jnl);
    const SidedAmount credit = sideOf(kJournalType, amount, JournalLeg::To);
    creditSeqNo = ctx.postLedger({to, user, QStringLiteral(""), journalNo, QStringLiteral("File: ") + from.trimmed(),
                                  description, kJournalType, credit.amount, credit.drCr, postedAt},
                                 jnl);
}

} // namespace qm::trust
