/*
 * A one-page window that keeps the shared holding-accounts data set listed by short name in a
 * combo box and lets the user add, edit or delete one account at a time. The constructor builds
 * the widgets, switches the data set to short-name order and loads it, and the destructor puts it
 * back in number order. reload fills the combo from the data set and moves the data set to the
 * chosen row, showCurrent copies that row into the fields, and browse and edit swap which controls
 * are enabled. Saving and deleting use a snapshot transaction and then call reload so the combo
 * and fields follow the data set again.
 */
#include "trust/accounting_maint_window.h"

#include "core/data_module.h"
#include "engine/ledger_accounts.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/help/html_help_api.h"
#include "trust/trust_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm::trust {

namespace {
// Column names in the holding-accounts data set. The number is also stored as each combo item's
// data, so reload can find an account again, and the two names are the two sort orders this window
// switches between.
const QString kNumber = QStringLiteral("ACCOUNTNUMBER");
const QString kShortName = QStringLiteral("SHORTNAME");
} // namespace

const QString Tfrm_AccountingMaint::kHelpTopic = QStringLiteral("Quillmar.chm::/chap03_7.htm");

Tfrm_AccountingMaint::Tfrm_AccountingMaint(QWidget* parent, const QString& page) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_AccountingMaint"));
    setWindowTitle(QStringLiteral("Holding Accounts"));
    // The widget deletes itself on close, so the destructor runs and restores number order.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    ts_HoldingAccounts = named(new QWidget, "ts_HoldingAccounts");
    PageControl1->addTab(ts_HoldingAccounts, QStringLiteral("Holding Accounts"));
    outer->addWidget(PageControl1);

    QWidget* p = ts_HoldingAccounts;
    dbcboPractitioner = named(new QComboBox(p), "dbcboPractitioner");
    dbcboPractitioner->setPlaceholderText(
        QStringLiteral("(Select Holding Account to Edit or Click on Add button to create new)"));
    dbed_AccountNo = lineEdit("dbed_AccountNo", p);
    // The number is only shown here, never typed; a new account gets its number from
    // addHoldingAccount on save.
    dbed_AccountNo->setReadOnly(true);
    dbed_ShortName = lineEdit("dbed_ShortName", p);
    // Input is capped at 50 characters. Save trims the name and rejects an empty one but does no
    // other length check.
    dbed_ShortName->setMaxLength(50);
    dbme_Description = named(new QPlainTextEdit(p), "dbme_Description");
    btn_Add = button(QStringLiteral("&Add"), "btn_Add", p);
    btn_Edit = button(QStringLiteral("&Edit"), "btn_Edit", p);
    btn_Delete = button(QStringLiteral("&Delete"), "btn_Delete", p);
    btn_Save = button(QStringLiteral("&Save"), "btn_Save", p);
    btn_Cancel = button(QStringLiteral("&Cancel"), "btn_Cancel", p);
    btn_Exit = button(QStringLiteral("Exit"), "btn_Exit", p);
    btn_Help = button(QStringLiteral("Help"), "btn_Help", p);

    auto* grid = new QGridLayout(p);
    grid->addWidget(dbcboPractitioner, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Account No."), p), 1, 0);
    grid->addWidget(dbed_AccountNo, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Short Name"), p), 2, 0);
    grid->addWidget(dbed_ShortName, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Full Description"), p), 3, 0);
    grid->addWidget(dbme_Description, 3, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_Add, btn_Edit, btn_Delete, btn_Save, btn_Cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btn_Exit);
    buttons->addWidget(btn_Help);
    grid->addLayout(buttons, 4, 0, 1, 2);

    // The combo index is used directly as the data-set row. This works because reload adds one
    // item per record, in row order.
    connect(dbcboPractitioner, &QComboBox::currentIndexChanged, this, &Tfrm_AccountingMaint::dbcboPractitionerChange);
    connect(btn_Add, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_AddClick);
    connect(btn_Edit, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_EditClick);
    connect(btn_Delete, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_DeleteClick);
    connect(btn_Save, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_SaveClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_CancelClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_ExitClick);
    connect(btn_Help, &QPushButton::clicked, this, &Tfrm_AccountingMaint::btn_HelpClick);

    // page is matched against child object names, and an empty string falls back to the only tab.
    // An unknown name finds nothing, so the first tab stays current.
    if (QWidget* shown = findChild<QWidget*>(page.isEmpty() ? QStringLiteral("ts_HoldingAccounts") : page))
        PageControl1->setCurrentWidget(shown);
    // While this window is open the shared accounts are in short-name order.
    dm->tbl_HoldingAcc->close();
    // The order is set while the data set is closed. reload then reopens it, so the combo is
    // filled in short-name order.
    dm->tbl_HoldingAcc->setOrder(kShortName);
    // reload with no number selects the first account, or none when the table is empty. browse
    // then starts the window in the read-only state.
    reload();
    browse();
}

// The null checks let the window be destroyed after the data module or its table is already gone.
Tfrm_AccountingMaint::~Tfrm_AccountingMaint()
{
    // Other windows find accounts by number again.
    if (dm && dm->tbl_HoldingAcc) {
        dm->tbl_HoldingAcc->close();
        dm->tbl_HoldingAcc->setOrder(kNumber);
    }
}

// Refreshes the default connection, refreshes or opens the data set, refills the combo, and
// selects the given account. Example: with rows A(5) and B(12), reload("12") selects index 1 and
// moves the data set to row 1. reload("99") or reload() falls back to index 0. With no rows the
// index stays -1 and showCurrent blanks the fields.
void Tfrm_AccountingMaint::reload(const QString& number)
{
    db::DataSet* accounts = dm->tbl_HoldingAcc;
    dm->refreshDefault();
    if (accounts->isOpen())
        accounts->refresh();
    else
        accounts->open();
    // m_filling makes dbcboPractitionerChange ignore the index changes raised by clear() and
    // setCurrentIndex while the combo is rebuilt. The data set is moved explicitly afterwards
    // instead.
    m_filling = true;
    dbcboPractitioner->clear();
    for (int r = 0; r < accounts->recordCount(); ++r)
        dbcboPractitioner->addItem(accounts->valueAt(r, kShortName).toString(), accounts->valueAt(r, kNumber));
    int current = number.isEmpty() ? -1 : dbcboPractitioner->findData(number);
    if (current < 0 && accounts->recordCount() > 0)
        current = 0;
    dbcboPractitioner->setCurrentIndex(current);
    m_filling = false;
    if (current >= 0)
        accounts->moveTo(current);
    showCurrent();
}

void Tfrm_AccountingMaint::showCurrent()
{
    const db::DataSet* accounts = dm->tbl_HoldingAcc;
    // The fields are blanked when the data set is closed or has no current row, as with an empty
    // table.
    const bool any = accounts->isOpen() && accounts->currentRow() >= 0;
    dbed_AccountNo->setText(any ? accounts->asString(kNumber) : QString());
    dbed_ShortName->setText(any ? accounts->asString(kShortName) : QString());
    dbme_Description->setPlainText(any ? accounts->asString(QStringLiteral("DESCRIPTION")) : QString());
}

void Tfrm_AccountingMaint::browse()
{
    // Browse state: navigation plus Add, Edit and Delete are on, and the entry fields plus Save
    // and Cancel are off. The account number stays read-only in both states.
    m_editing = m_adding = false;
    for (QWidget* w : {static_cast<QWidget*>(btn_Add), static_cast<QWidget*>(btn_Edit),
                       static_cast<QWidget*>(btn_Delete), static_cast<QWidget*>(dbcboPractitioner)})
        w->setEnabled(true);
    for (QWidget* w : {static_cast<QWidget*>(btn_Save), static_cast<QWidget*>(btn_Cancel),
                       static_cast<QWidget*>(dbed_ShortName), static_cast<QWidget*>(dbme_Description)})
        w->setEnabled(false);
}

// The mirror of browse. The combo is disabled so the data set's current row cannot move while an
// account is being edited.
void Tfrm_AccountingMaint::edit(bool adding)
{
    m_editing = true;
    m_adding = adding;
    for (QWidget* w : {static_cast<QWidget*>(btn_Add), static_cast<QWidget*>(btn_Edit),
                       static_cast<QWidget*>(btn_Delete), static_cast<QWidget*>(dbcboPractitioner)})
        w->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(btn_Save), static_cast<QWidget*>(btn_Cancel),
                       static_cast<QWidget*>(dbed_ShortName), static_cast<QWidget*>(dbme_Description)})
        w->setEnabled(true);
    if (adding) {
        dbed_AccountNo->clear(); // numbered when it is saved
        dbed_ShortName->clear();
        dbme_Description->clear();
    }
    dbed_ShortName->setFocus();
}

void Tfrm_AccountingMaint::dbcboPractitionerChange(int index)
{
    // index < 0 comes from an emptied combo. Changes while editing are ignored too, so the shown
    // fields are not overwritten mid-edit.
    if (m_filling || index < 0 || m_editing)
        return;
    dm->tbl_HoldingAcc->moveTo(index);
    showCurrent();
}

void Tfrm_AccountingMaint::btn_AddClick() { edit(true); }

void Tfrm_AccountingMaint::btn_EditClick()
{
    // An empty number means no account is shown, so there is nothing to edit.
    if (dbed_AccountNo->text().isEmpty())
        return;
    edit(false);
}

void Tfrm_AccountingMaint::btn_DeleteClick()
{
    const QString number = dbed_AccountNo->text();
    // The account is identified by the number shown in the field, not by the combo. Nothing is
    // deleted without confirmation.
    if (number.isEmpty() || !Prompter::instance().confirm(deleteHoldingAccountQuestion(number)))
        return;
    try {
        db::Transaction tx(dm->dbQuillMar, db::TxKind::Snapshot);
        // The list is reloaded only when showDecision returns true. reload() then selects the
        // first account, because the deleted one is gone.
        if (showDecision(deleteHoldingAccount(tx, number)))
            reload();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// Adds or updates in one snapshot transaction, then returns to browse with the saved account
// selected. If addHoldingAccount returns an empty optional, no number could be taken and the
// window stays in the editing state so the user can retry.
void Tfrm_AccountingMaint::btn_SaveClick()
{
    if (!m_editing)
        return;
    // The name is trimmed, so a name of only spaces is rejected, and the trimmed form is what gets
    // written.
    const QString shortName = dbed_ShortName->text().trimmed();
    if (shortName.isEmpty()) {
        Prompter::instance().warning(QStringLiteral("You must enter a Short Name"));
        return;
    }
    try {
        db::Transaction tx(dm->dbQuillMar, db::TxKind::Snapshot);
        const QDateTime now = Clock::instance().now();
        QString number = dbed_AccountNo->text();
        if (m_adding) {
            const auto taken = addHoldingAccount(tx, shortName, dbme_Description->toPlainText(), now);
            if (!taken) {
                Prompter::instance().warning(
                    QStringLiteral("The holding account could not be numbered, another user is updating the system. "
                                   "Please try again."));
                return;
            }
            number = *taken;
        } else {
            updateHoldingAccount(tx, number, shortName, dbme_Description->toPlainText(), now);
        }
        // An exception from the add or update skips both calls, leaving the window in editing
        // state with the text as typed.
        browse();
        reload(number);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// Typed text is discarded by reloading the fields from the data set's current row, which editing
// never moved. After a cancelled add, this brings back the account shown before.
void Tfrm_AccountingMaint::btn_CancelClick()
{
    browse();
    showCurrent();
}

void Tfrm_AccountingMaint::btn_ExitClick()
{
    // Inside an MDI area the sub-window frame is closed, rather than only this widget; otherwise
    // the window closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_AccountingMaint::btn_HelpClick() { ShowHelpTopic(kHelpTopic); }

void Tfrm_AccountingMaint::keyPressEvent(QKeyEvent* e)
{
    // Enter moves to the next control (Shift+Enter to the previous one), as in the other maintenance windows.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !dbme_Description->hasFocus()) {
        // The description box is excluded so Enter still starts a new line there. The argument is
        // true (forward) unless Shift is held, which moves back.
        focusNextPrevChild(!(e->modifiers() & Qt::ShiftModifier));
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace qm::trust
