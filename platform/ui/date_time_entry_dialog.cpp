/*
 * Builds the "Date Time Entry" dialog: a DateEdit, a QTimeEdit and OK and Cancel buttons in a
 * grid. The date box is made optional by giving it a minimum of this file's kNoDate and a blank
 * special text. setDate and date() translate between a null QDate and that minimum. accept refuses
 * to close while no date is set.
 */
#include "platform/ui/date_time_entry_dialog.h"

#include "platform/text/dates.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/title_width.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace qm::ui {

namespace {
// The date box's minimum stands for "no date" and shows as a blank.
const QDate kNoDate(1753, 1, 1);
} // namespace

// Public, so callers can show or match the same message.
const QString TDlg_DateTimeEntry::kNoDateText = QStringLiteral("Please enter a date.");

TDlg_DateTimeEntry::TDlg_DateTimeEntry(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_DateTimeEntry"));
    setWindowTitle(QStringLiteral("Date Time Entry"));

    Label1 = new QLabel(QStringLiteral("Date:"), this);
    keepTitleWhole(this); // callers give it long titles
    dte_TranDate = new DateEdit(this);
    dte_TranDate->setObjectName(QStringLiteral("dte_TranDate"));
    dte_TranDate->setCalendarPopup(true);
    dte_TranDate->setDisplayFormat(text::shortDateFormat());
    dte_TranDate->setMinimumDate(kNoDate);
    // A non-empty special value text is what makes DateEdit treat the box as optional and shown
    // blank while it holds the minimum.
    dte_TranDate->setSpecialValueText(QStringLiteral(" "));
    Label1->setBuddy(dte_TranDate);

    Label2 = new QLabel(QStringLiteral("Time"), this);
    tme_TranTime = new QTimeEdit(this);
    tme_TranTime->setObjectName(QStringLiteral("tme_TranTime"));
    tme_TranTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    Label2->setBuddy(tme_TranTime);

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Enter presses OK, but DateEdit first judges a typed date on Enter and swallows the key if it
    // refuses it.
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &TDlg_DateTimeEntry::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &TDlg_DateTimeEntry::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(dte_TranDate, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(tme_TranTime, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // A single clock read, so the date and time come from the same moment.
    const QDateTime now = Clock::instance().now();
    setDate(now.date());
    setTime(now.time());
}

void TDlg_DateTimeEntry::setDate(const QDate& date)
{
    // A null date, or any date on or before kNoDate, puts the box at its minimum, which shows as
    // blank.
    dte_TranDate->setDate(date.isValid() && date > kNoDate ? date : kNoDate);
}

QDate TDlg_DateTimeEntry::date() const
{
    const QDate d = dte_TranDate->date();
    // The inverse of setDate: the minimum, and anything at or below it, reads back as a null date.
    return d <= kNoDate ? QDate() : d;
}

// An invalid time becomes midnight.
void TDlg_DateTimeEntry::setTime(const QTime& time) { tme_TranTime->setTime(time.isValid() ? time : QTime(0, 0)); }

QTime TDlg_DateTimeEntry::time() const { return tme_TranTime->time(); }

QDateTime TDlg_DateTimeEntry::dateTime() const
{
    const QDate d = date();
    return d.isValid() ? QDateTime(d, time()) : QDateTime();
}

void TDlg_DateTimeEntry::accept()
{
    // The dialog stays open and the date box gets focus for another try.
    if (!date().isValid()) {
        Prompter::instance().error(kNoDateText);
        dte_TranDate->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace qm::ui
