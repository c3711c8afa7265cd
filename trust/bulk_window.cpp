/*
 * Implements what the bulk windows share: the grid's data set is restricted to one account number
 * at a time, accounts are checked with lookUpBulkAccount and bulkAccountRefusal, and the search
 * dialogs hand back their choice through globals::SelectedNumber. Derived windows supply
 * numberField and numberEntered, so a search choice behaves like typing the number and pressing
 * Enter. Database errors are caught in each handler and shown through Prompter.
 */
#include "trust/bulk_window.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/ext_trust_account_functions.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"
#include "platform/ui/modal_result.h"
#include "trust/hold_acc_list_dialog.h"
#include "trust/posting_widgets.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

namespace qm::trust {

BulkWindow::BulkWindow(db::DataSet* rows, QWidget* parent) : QWidget(parent), m_rows(rows)
{
    // WA_DeleteOnClose deletes the window when it closes, which runs the destructor's cleanup of
    // the shared data set.
    setAttribute(Qt::WA_DeleteOnClose);
    try {
        restrictTo(QStringLiteral(" "));
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

BulkWindow::~BulkWindow()
{
    // Skips the cleanup when the data module or the set is gone, and swallows any error, because a
    // destructor must not throw.
    if (!dm || !m_rows)
        return;
    try {
        m_rows->close();
        m_rows->clearConditions(); // the next user of the set starts without this window's account
    } catch (...) {
    }
}

// Closing first and clearing the conditions leaves FILENUMBER equality as the set's only
// condition; a blank number gives the starting empty grid.
void BulkWindow::restrictTo(const QString& number)
{
    // The account's rows as committed now, other workstations' included.
    dm->dbtr_QuillMar->commit();
    m_rows->close();
    m_rows->clearConditions();
    m_rows->addCondition(QStringLiteral("FILENUMBER"), db::CompareOp::Equal, number);
    m_rows->open();
}

BulkWindow::AccountRow BulkWindow::addAccountRow(QGridLayout* grid, const char* numberName,
                                                const char* fileSearchName, const char* holdingSearchName)
{
    const AccountRow r{lineEdit(numberName, this), button(QStringLiteral("File"), fileSearchName, this),
                       button(QStringLiteral("Holding"), holdingSearchName, this)};
    r.fileSearch->setToolTip(QStringLiteral("Search for a File"));
    r.holdingSearch->setToolTip(QStringLiteral("Search for a Holding Account to Debit"));
    lbl_Name = named(new QLabel(this), "lbl_Name");
    lbl_Balance = named(new QLabel(this), "lbl_Balance");
    grid->addWidget(new QLabel(QStringLiteral("File Number"), this), 0, 0);
    grid->addWidget(r.number, 0, 1);
    grid->addWidget(r.fileSearch, 0, 2);
    grid->addWidget(r.holdingSearch, 0, 3);
    grid->addWidget(lbl_Name, 1, 1);
    grid->addWidget(lbl_Balance, 1, 3);
    return r;
}

std::optional<BulkAccount> BulkWindow::lookUp(const MissingAccountTexts& missing)
{
    const QString typed = numberField()->text();
    BulkAccount a = lookUpBulkAccount(*dm->defaultTx, typed);
    // An empty refusal means the account is usable; on a refusal the field is cleared before the
    // warning is shown.
    const QString refusal = bulkAccountRefusal(a, missing, typed);
    if (refusal.isEmpty())
        return a;
    numberField()->clear();
    Prompter::instance().warning(refusal);
    return std::nullopt;
}

void BulkWindow::showBalance(Money balance) { lbl_Balance->setText(balance.format(15, true)); }

void BulkWindow::enterNumber(const MissingAccountTexts& missing, QString (BulkAccount::*name)() const)
{
    try {
        if (numberField()->text().trimmed().isEmpty())
            return;
        const std::optional<BulkAccount> a = lookUp(missing);
        if (!a)
            return;
        lbl_Name->setText(((*a).*name)());
        showBalance(FileBalanceMoney(*dm->defaultTx, a->number));
        // Lets the new name and balance paint before the restriction reopens the set, and lets the
        // grid repaint afterwards.
        QApplication::processEvents();
        restrictTo(a->number);
        QApplication::processEvents();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void BulkWindow::search(bool holdingAccount)
{
    try {
        int result = ui::mrCancel;
        // Cleared first so that a cancelled or empty pick cannot reuse an earlier choice.
        globals::SelectedNumber.clear();
        BusyCursor busy; // until the dialog takes over
        busy.set(true);
        if (holdingAccount) {
            TDlg_HoldAccList picker(this);
            busy.set(false);
            result = Prompter::instance().execDialog(picker);
        } else {
            TDlg_SearchFile picker(this);
            picker.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
            busy.set(false);
            result = Prompter::instance().execDialog(picker);
        }
        const QString chosen = globals::SelectedNumber.trimmed();
        // Only OK with a non-blank number continues, and it then runs the window's Enter handler
        // just as typing would.
        if (result != ui::mrOk || chosen.isEmpty())
            return;
        numberField()->setText(chosen);
        numberEntered();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

bool BulkWindow::settleBulk(PostingSequence& sequence, const std::function<Decision()>& next,
                            const QString& accountRefusal)
{
    Decision last;
    // Wraps next to keep the last Decision it returned, so that after settlePosting it is known
    // whether the stop came from the account refusal; an empty accountRefusal never clears the
    // field.
    const bool done = settlePosting(sequence, [&] { return last = next(); });
    if (!done && !accountRefusal.isEmpty() && last == Decision::refused(accountRefusal))
        numberField()->clear();
    return done;
}

BulkWindow::PrintedAccount BulkWindow::printedAccount(const QVariantMap& row) const
{
    // Looks up the row's account again, so the print uses the account's current names and not the
    // window's number field.
    const BulkAccount a = lookUpBulkAccount(*dm->defaultTx, row.value(QStringLiteral("FILENUMBER")).toString());
    if (a.holding)
        return {{}, a.shortName};
    return {a.filePrefix, printReference(*dm->defaultTx, a.number, a.vendorName)};
}

void BulkWindow::closeWindow()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void BulkWindow::reloadRows()
{
    try {
        dm->dbtr_QuillMar->commit();
        // Refreshing keeps the current restriction; a closed set is opened with whatever
        // conditions it still holds.
        if (m_rows->isOpen())
            m_rows->refresh();
        else
            m_rows->open();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

} // namespace qm::trust
