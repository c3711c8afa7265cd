/*
 * Builds the trust windows' shared controls, each created under the given parent and given an
 * object name through named, and routes modal pickers and engine decisions through the Prompter
 * singleton. JournalEntryFields makes its controls with these builders and places them in a grid
 * layout it creates without a parent, so the grid has no owner until the caller installs it.
 * pickLedgerAccount reads its answer from globals::SelectedNumber only after the dialog closes
 * with OK. settleDecisions hands each Ask answer back before calling next again, then passes the
 * final decision to showDecision.
 */
#include "trust/trust_widgets.h"

#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "platform/seams/prompter.h"
#include "platform/text/dates.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/money_edit.h"
#include "trust/hold_acc_list_dialog.h"
#include "platform/ui/date_edit.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace qm::trust {

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    return named(new QPushButton(caption, parent), name);
}

QLineEdit* lineEdit(const char* name, QWidget* parent) { return named(new QLineEdit(parent), name); }

QDateEdit* dateEdit(const char* name, QWidget* parent)
{
    // The platform DateEdit is returned through its QDateEdit base, so callers see only the
    // standard interface.
    auto* d = named(new ui::DateEdit(parent), name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(text::shortDateFormat());
    return d;
}

QTimeEdit* timeEdit(const char* name, QWidget* parent)
{
    auto* t = named(new QTimeEdit(parent), name);
    // Fixed 24-hour time with seconds, e.g. 14:05:09, the same pattern the journal grid appends to
    // its date format.
    t->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    return t;
}

QLabel* banner(const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    // Copies the label's current font so that only the weight changes and the family and size stay
    // as they were.
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void BusyCursor::set(bool on)
{
    // A repeated call with the same state returns early, so the override stack gets one push per
    // on and one pop per off. For example, set(true), set(true) and then the destructor push once
    // and pop once.
    if (on == m_on)
        return;
    m_on = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Every control is parented to parent, which owns and deletes them; the labels made below are
// parented the same way.
JournalEntryFields::JournalEntryFields(QWidget* parent)
    : date(dateEdit("dte_JournalDate", parent)), time(timeEdit("tme_JournalTime", parent)),
      from(lineEdit("ed_FromAccount", parent)), to(lineEdit("ed_ToAccount", parent)),
      description(lineEdit("ed_JnlDescription", parent)), amount(named(new ui::MoneyEdit(parent), "ced_JnlAmount")),
      fromFile(button(QStringLiteral("File"), "btn_JFAFileSearch", parent)),
      fromHolding(button(QStringLiteral("Holding"), "btn_JFAHoldAccSearch", parent)),
      toFile(button(QStringLiteral("File"), "btn_JTAFileSearch", parent)),
      toHolding(button(QStringLiteral("Holding"), "btn_JTAHoldAccSearch", parent)), grid(new QGridLayout)
{
    from->setReadOnly(true);
    to->setReadOnly(true);
    // Both typing and programmatic setText are cut to 100 characters.
    description->setMaxLength(100);
    fromFile->setToolTip(QStringLiteral("Search for a File to Debit"));
    toFile->setToolTip(QStringLiteral("Search for a File to Credit"));
    fromHolding->setToolTip(QStringLiteral("Search for a Holding Account to Debit"));
    toHolding->setToolTip(QStringLiteral("Search for a Holding Account to Credit"));
    // Caption labels get no object name, unlike the fields, so they cannot be found by name.
    auto label = [parent](const QString& caption) { return new QLabel(caption, parent); };
    grid->addWidget(label(QStringLiteral("Date:")), 0, 0);
    grid->addWidget(date, 0, 1);
    grid->addWidget(label(QStringLiteral("Time")), 0, 2);
    grid->addWidget(time, 0, 3);
    grid->addWidget(label(QStringLiteral("From Account")), 1, 0);
    grid->addWidget(from, 1, 1);
    grid->addWidget(fromFile, 1, 2);
    grid->addWidget(fromHolding, 1, 3);
    grid->addWidget(label(QStringLiteral("To Account")), 2, 0);
    grid->addWidget(to, 2, 1);
    grid->addWidget(toFile, 2, 2);
    grid->addWidget(toHolding, 2, 3);
    grid->addWidget(label(QStringLiteral("Description")), 3, 0);
    // Spans one row and three columns (1 to 3), so the description is as wide as the date, time
    // and buttons above it.
    grid->addWidget(description, 3, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Amount")), 4, 0);
    grid->addWidget(amount, 4, 1);
}

QString pickLedgerAccount(QWidget* parent, bool holdingAccount)
{
    int result = ui::mrCancel;
    // The wait cursor stays on while the dialog is constructed. If construction throws, the
    // destructor still restores the cursor.
    BusyCursor cursor;
    cursor.set(true);
    if (holdingAccount) {
        TDlg_HoldAccList picker(parent);
        // Turned off before exec, otherwise the wait cursor would stay over the modal dialog for
        // its whole run.
        cursor.set(false);
        result = Prompter::instance().execDialog(picker);
    } else {
        TDlg_SearchFile picker(parent);
        picker.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
        cursor.set(false);
        result = Prompter::instance().execDialog(picker);
    }
    // Any result other than OK, such as a cancel or a closed dialog, gives an empty string. On OK
    // the global is trimmed, so " 1234 " becomes "1234".
    return result == ui::mrOk ? globals::SelectedNumber.trimmed() : QString();
}

QList<ui::DataSetModel::Column> journalGridColumns()
{
    // If the short format were dd/MM/yyyy, this gives "dd/MM/yyyy hh:mm:ss".
    const QString dateTime = text::shortDateFormat() + QStringLiteral(" hh:mm:ss");
    return {{QStringLiteral("JOURNALNO"), QStringLiteral("Ref."), {}, false, false},
            {QStringLiteral("GDATETIME"), QStringLiteral("Date Time"), dateTime, false, false},
            {QStringLiteral("GUSER"), QStringLiteral("User"), {}, false, false},
            {QStringLiteral("DESCRIPTION"), QStringLiteral("Description"), {}, false, false},
            {QStringLiteral("DB_AMOUNT"), QStringLiteral("Debit"), {}, false, false},
            {QStringLiteral("CR_AMOUNT"), QStringLiteral("Credit"), {}, false, false}};
}

bool showDecision(const Decision& d)
{
    Prompter& prompter = Prompter::instance();
    switch (d.kind) {
    case Decision::Kind::Done:
        if (!d.text.isEmpty())
            prompter.information(d.text);
        return true;
    case Decision::Kind::Refused:
        if (!d.text.isEmpty())
            prompter.warning(d.text);
        return false;
    case Decision::Kind::Failed:
        // Unlike Done and Refused, Failed is shown even when its text is empty.
        prompter.error(d.text);
        return false;
    case Decision::Kind::Ask:
        break;
    }
    // An Ask passed here shows nothing and returns false; settleDecisions never passes one.
    return false;
}

bool settleDecisions(const std::function<Decision()>& next, const std::function<void(bool)>& answer,
                     const std::function<bool()>& isConfirmation)
{
    Prompter& prompter = Prompter::instance();
    for (;;) {
        const Decision d = next();
        if (d.kind != Decision::Kind::Ask)
            return showDecision(d);
        // isConfirmation is called again for each question, so the style can change between
        // questions. Any button other than Yes counts as false.
        answer(isConfirmation() ? prompter.confirm(d.text)
                                : prompter.message(d.text, MsgType::Warning, BtnYes | BtnNo) == BtnYes);
    }
}

} // namespace qm::trust
