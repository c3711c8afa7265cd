/*
 * A window for posting journal entries from one ledger account to another, one entry after
 * another. Accounts are filled only through the four search buttons, which also show each
 * account's name and balance. Picking a From account loads that account's journals into the grid
 * through the shared qry_Journal data set. Add checks that both accounts are chosen and opens the
 * date, time, description and amount. Save builds a BulkJournal, lets it check and post through
 * settleDecisions, and returns to idle when the entry posted or failed.
 */
#include "trust/bulk_journals_window.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/bulk_journal.h"
#include "engine/file_queries.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/format.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/money_edit.h"
#include "trust/trust_widgets.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qm::trust {

const QString Tfrm_BulkJournals::kHelpTopic = QStringLiteral("Quillmar.chm::/chap05_1.htm");

Tfrm_BulkJournals::Tfrm_BulkJournals(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_BulkJournals"));
    setWindowTitle(QStringLiteral("Bulk Journals"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner(QStringLiteral("Bulk Journal Entries"), this));

    const JournalEntryFields entry(this);
    dte_JournalDate = entry.date;
    tme_JournalTime = entry.time;
    ed_FromAccount = entry.from;
    ed_ToAccount = entry.to;
    ed_JnlDescription = entry.description;
    ced_JnlAmount = entry.amount;
    btn_JFAFileSearch = entry.fromFile;
    btn_JFAHoldAccSearch = entry.fromHolding;
    btn_JTAFileSearch = entry.toFile;
    btn_JTAHoldAccSearch = entry.toHolding;
    Label1 = named(new QLabel(this), "Label1");
    Label2 = named(new QLabel(this), "Label2");
    lbl_FromBalance = named(new QLabel(this), "lbl_FromBalance");
    lbl_ToBalance = named(new QLabel(this), "lbl_ToBalance");
    QGridLayout* fields = entry.grid;
    // The names and balances shown after a pick take the room left at the
    // right and never widen their columns: the search buttons stay where the
    // mouse is.
    for (QLabel* shown : {Label1, Label2, lbl_FromBalance, lbl_ToBalance})
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Reserves room for a wide balance plus two spaces, so the balance labels keep a usable width
    // under the Ignored size policy.
    const int balanceWidth = fontMetrics().horizontalAdvance(QStringLiteral("-$999,999,999.99  "));
    lbl_FromBalance->setMinimumWidth(balanceWidth);
    lbl_ToBalance->setMinimumWidth(balanceWidth);
    // Column 4, which holds the account names, takes all the spare width.
    fields->setColumnStretch(4, 1);
    fields->addWidget(Label1, 1, 4);
    fields->addWidget(lbl_FromBalance, 1, 5);
    fields->addWidget(Label2, 2, 4);
    fields->addWidget(lbl_ToBalance, 2, 5);

    btn_JournalNew = button(QStringLiteral("Add"), "btn_JournalNew", this);
    btn_JournalCancel = button(QStringLiteral("Cancel"), "btn_JournalCancel", this);
    btn_JournalSave = button(QStringLiteral("Save"), "btn_JournalSave", this);
    btn_JournalExit = button(QStringLiteral("Exit"), "btn_JournalExit", this);
    HelpBtn = button(QStringLiteral("Help"), "HelpBtn", this);
    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {btn_JournalNew, btn_JournalCancel, btn_JournalSave, btn_JournalExit, HelpBtn})
        commands->addWidget(b);
    commands->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(commands);
    layout->addLayout(top);

    dxDBGrid12 = named(new ui::DataGrid(this), "dxDBGrid12");
    // The grid shows dm->qry_Journal, which stays closed until a From account is picked.
    journalModel = new ui::DataSetModel(dm->qry_Journal, this);
    journalModel->setColumns(journalGridColumns());
    dxDBGrid12->setDataSetModel(journalModel);
    layout->addWidget(dxDBGrid12, 1);

    connect(btn_JFAFileSearch, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JFAFileSearchClick);
    connect(btn_JFAHoldAccSearch, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JFAHoldAccSearchClick);
    connect(btn_JTAFileSearch, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JTAFileSearchClick);
    connect(btn_JTAHoldAccSearch, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JTAHoldAccSearchClick);
    connect(btn_JournalNew, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JournalNewClick);
    connect(btn_JournalCancel, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JournalCancelClick);
    connect(btn_JournalSave, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JournalSaveClick);
    connect(btn_JournalExit, &QPushButton::clicked, this, &Tfrm_BulkJournals::btn_JournalExitClick);
    connect(HelpBtn, &QPushButton::clicked, this, &Tfrm_BulkJournals::HelpBtnClick);

    for (QLineEdit* account : {ed_FromAccount, ed_ToAccount}) {
        account->setPlaceholderText(QStringLiteral("choose with File or Holding"));
        // Sized to fit the placeholder plus 16 pixels, so the hint is not cut off.
        account->setMinimumWidth(account->fontMetrics().horizontalAdvance(account->placeholderText()) + 16);
        account->setFocusPolicy(Qt::NoFocus); // nothing to type there
    }
    // Closed so the grid starts empty until a From account is chosen.
    dm->qry_Journal->close();
    idle();
    // idle disabled the date; it is opened again here for the first entry, and later idle calls
    // leave it disabled until Add.
    dte_JournalDate->setEnabled(true);
}

// The shared query is closed when the window goes. The null checks let this run after the data
// module is gone.
Tfrm_BulkJournals::~Tfrm_BulkJournals()
{
    if (dm && dm->qry_Journal)
        dm->qry_Journal->close();
}

// Clears the accounts, description, amount and names, but not the balance labels. The grid keeps
// showing the last From account's journals.
void Tfrm_BulkJournals::idle()
{
    m_entering = false;
    dte_JournalDate->setEnabled(false);
    tme_JournalTime->setEnabled(false);
    // The accounts are never typed: only the search buttons fill them. Their
    // boxes stay readable (not greyed), so that "You must enter a valid (From
    // Account) !" points at a box that says how it is filled.
    for (QLineEdit* e : {ed_FromAccount, ed_ToAccount, ed_JnlDescription, static_cast<QLineEdit*>(ced_JnlAmount)}) {
        e->clear();
        e->setEnabled(e == ed_FromAccount || e == ed_ToAccount);
    }
    Label1->clear();
    Label2->clear();
    btn_JournalSave->setEnabled(false);
    btn_JournalCancel->setEnabled(false);
    btn_JournalNew->setEnabled(true);
    dxDBGrid12->setEnabled(true);
}

// Shows the picker and writes the choice into the From or To box, then looks up the account and
// shows its journal name and balance. An empty pick changes nothing. An unknown account leaves the
// box filled but the name and balance as they were. Only a From pick reloads the grid.
void Tfrm_BulkJournals::searchAccount(bool holdingAccount, bool from)
{
    try {
        const QString chosen = pickLedgerAccount(this, holdingAccount);
        if (chosen.isEmpty())
            return;
        (from ? ed_FromAccount : ed_ToAccount)->setText(chosen);
        // The picked text is reduced to its account number for the lookup, while the box keeps the
        // full text.
        const QString account = text::accountNumber(chosen);
        dm->refreshDefault();
        const auto found = findLedgerAccount(*dm->defaultTx, account);
        if (!found)
            return;
        (from ? Label1 : Label2)->setText(found->journalName());
        (from ? lbl_FromBalance : lbl_ToBalance)
            ->setText(text::Format(QStringLiteral("%-15.2m"), {FileBalance(*dm->defaultTx, account)}));
        if (from) {
            db::DataSet* journal = dm->qry_Journal;
            journal->close();
            openTableQuery(*journal, fileJournalsQuery(account));
        }
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_BulkJournals::btn_JFAFileSearchClick() { searchAccount(false, true); }
void Tfrm_BulkJournals::btn_JFAHoldAccSearchClick() { searchAccount(true, true); }
void Tfrm_BulkJournals::btn_JTAFileSearchClick() { searchAccount(false, false); }
void Tfrm_BulkJournals::btn_JTAHoldAccSearchClick() { searchAccount(true, false); }

// Both accounts must be picked. Focus goes to the matching File search button, because that is the
// only way to fill the box.
void Tfrm_BulkJournals::btn_JournalNewClick()
{
    if (ed_FromAccount->text().trimmed().isEmpty()) {
        Prompter::instance().warning(QStringLiteral("You must enter a valid (From Account) !"));
        btn_JFAFileSearch->setFocus();
        return;
    }
    if (ed_ToAccount->text().trimmed().isEmpty()) {
        Prompter::instance().warning(QStringLiteral("You must enter a valid (To Account) !"));
        btn_JTAFileSearch->setFocus();
        return;
    }
    m_entering = true;
    for (QWidget* w : {static_cast<QWidget*>(dte_JournalDate), static_cast<QWidget*>(tme_JournalTime),
                       static_cast<QWidget*>(ed_JnlDescription), static_cast<QWidget*>(ced_JnlAmount),
                       static_cast<QWidget*>(btn_JournalSave), static_cast<QWidget*>(btn_JournalCancel)})
        w->setEnabled(true);
    btn_JournalNew->setEnabled(false);
    dxDBGrid12->setEnabled(false);
    const QDateTime now = Clock::instance().now();
    dte_JournalDate->setDate(now.date());
    tme_JournalTime->setTime(now.time());
    dte_JournalDate->setFocus();
}

void Tfrm_BulkJournals::btn_JournalCancelClick() { idle(); }

// Save runs settleDecisions twice. The first pass runs journal.check, whose results may clear an
// account box or set the names, and journal.answer takes the user's replies while isConfirmation
// holds. The second pass runs journal.post with a busy cursor.
void Tfrm_BulkJournals::btn_JournalSaveClick()
{
    if (!m_entering || m_busy)
        return;
    // m_busy is set by hand and cleared after the try block, so a std::exception caught below
    // still releases it.
    m_busy = true;
    try {
        const QTime t = tme_JournalTime->time();
        // Milliseconds are dropped from the time and seconds kept: 10:15:42.380 becomes 10:15:42.
        BulkJournal journal({QDateTime(dte_JournalDate->date(), QTime(t.hour(), t.minute(), t.second())),
                             ed_FromAccount->text(), ed_ToAccount->text(), ed_JnlDescription->text(),
                             EnteredAmount::of(ced_JnlAmount->value()), ced_JnlAmount->displayedAmount(),
                             globals::CurrentUser});
        dm->refreshDefault();
        const bool ready = settleDecisions(
            [&] {
                const Decision d = journal.check(*dm->defaultTx);
                if (journal.clearFrom)
                    ed_FromAccount->clear();
                if (journal.clearTo)
                    ed_ToAccount->clear();
                if (journal.fromName)
                    Label1->setText(*journal.fromName);
                if (journal.toName)
                    Label2->setText(*journal.toName);
                return d;
            },
            [&](bool yes) { journal.answer(yes); }, [&] { return journal.isConfirmation(); });
        if (ready) {
            // The callback passed to post captures this shared pointer by value, so it can switch
            // the busy cursor on and off while posting runs.
            auto cursor = std::make_shared<BusyCursor>();
            settleDecisions([&] { return journal.post(*dm->dbtr_QuillMar, [cursor](bool on) { cursor->set(on); }); },
                            [&](bool yes) { journal.answer(yes); }, [] { return false; });
            const auto outcome = journal.outcome();
            if (outcome == PostingOutcome::Posted && dm->qry_Journal->isOpen())
                dm->qry_Journal->refresh();
            // Posted and Failed reset the entry; any other outcome keeps it for correction. The
            // grid is refreshed only on Posted, and only if a From pick had opened it.
            if (outcome == PostingOutcome::Posted || outcome == PostingOutcome::Failed)
                idle();
        }
    } catch (const std::exception&) {
        // Shows the generic failure text and leaves the entry as it is.
        Prompter::instance().error(JournalPosting::texts(JournalPosting::Form::Bulk).failed);
    }
    m_busy = false;
}

void Tfrm_BulkJournals::btn_JournalExitClick()
{
    // A pending edit in the journal grid is cancelled before the window closes.
    if (dm->qry_Journal->state() != db::DataSet::State::Browse && dm->qry_Journal->isOpen())
        dm->qry_Journal->cancel();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_BulkJournals::HelpBtnClick() { ShowHelpTopic(kHelpTopic); }

} // namespace qm::trust
