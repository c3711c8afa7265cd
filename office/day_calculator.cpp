/*
 * Builds the Day Calculator dialog: two date edits that start at today's date and two labels
 * showing the counts returned by calc::countDays. Both labels are refreshed whenever either date
 * changes. An edit set to its minimum date counts as empty and leaves both labels blank.
 */
#include "office/day_calculator.h"

#include "engine/calculators.h"
#include "platform/seams/seams.h"
#include "platform/ui/date_edit.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {
// A date edit cannot be empty: its lowest date stands for "no date" and
// shows the blank mask.
const QDate kNoDate(1752, 9, 14);
// Shown in place of the minimum date, so an empty date looks like a blank mask rather than a real
// date.
const QString kEmptyMask = QStringLiteral("  /  /    ");

// Maps the minimum date to a null QDate, the empty value passed to countDays; any other date
// passes through unchanged.
QDate dateOf(const QDateEdit* e)
{
    return e->date() == e->minimumDate() ? QDate() : e->date();
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* e = new ui::DateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    // Minimum first, then the text shown for it, then today's date, so each edit starts filled
    // rather than blank.
    e->setMinimumDate(kNoDate);
    e->setSpecialValueText(kEmptyMask);
    e->setDate(Clock::instance().now().date());
    return e;
}
} // namespace

TDlg_DayCalculator::TDlg_DayCalculator(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_DayCalculator"));
    setWindowTitle(QStringLiteral("Day Calculator"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    dte_Start = dateEdit(this, "dte_Start");
    dte_End = dateEdit(this, "dte_End");
    form->addRow(QStringLiteral("Start Date"), dte_Start);
    form->addRow(QStringLiteral("End Date"), dte_End);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label6 = new QLabel(this);
    Label6->setObjectName(QStringLiteral("Label6"));
    form->addRow(QStringLiteral("Total days inclusive of start date: "), Label4);
    form->addRow(QStringLiteral("Total days exclusive of start date: "), Label6);
    auto* box = new QDialogButtonBox(this);
    OKBtn = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    outer->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(dte_Start, &QDateEdit::dateChanged, this, &TDlg_DayCalculator::recalculate);
    connect(dte_End, &QDateEdit::dateChanged, this, &TDlg_DayCalculator::recalculate);
    // Fixed to the size the finished layout asks for, with the labels already in place.
    setFixedSize(sizeHint());
    // Fills the labels for the two starting dates before any change signal has fired.
    recalculate();
}

void TDlg_DayCalculator::clearDate(QDateEdit* edit)
{
    // The edit then shows the blank mask; when the date actually changes, dateChanged triggers
    // recalculate, which clears the labels.
    edit->setDate(edit->minimumDate());
}

void TDlg_DayCalculator::recalculate()
{
    // With either date empty nothing is shown.
    const auto n = calc::countDays(dateOf(dte_Start), dateOf(dte_End));
    // n is empty when countDays gives no result; the labels are then cleared rather than keeping
    // the previous counts.
    Label4->setText(n ? calc::daysText(n->inclusive) : QString());
    Label6->setText(n ? calc::daysText(n->exclusive) : QString());
}

} // namespace qm
