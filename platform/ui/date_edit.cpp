/*
 * Gives every window a QDateEdit that takes whole typed dates in the short date format. It is
 * lenient while a date is typed and judges it only when the field is left or Enter is pressed.
 * validate keeps half-typed text as Intermediate. On leaving, acceptTyped runs validate, then
 * fixup, then parse, and on refusal shows a Prompter error and puts back the previous date. A
 * field is optional exactly when it has a special value text; while empty it holds its minimum
 * date.
 */
#include "platform/ui/date_edit.h"

#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/dates.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace qm::ui {

// This only becomes the minimum through setOptional(true); a required field's minimum is 1 January
// of kFirstYear.
const QDate DateEdit::kNoDate(1899, 12, 30);

DateEdit::DateEdit(QWidget* parent) : QDateEdit(Clock::instance().now().date(), parent) { init(); }

DateEdit::DateEdit(const QDate& date, QWidget* parent) : QDateEdit(date, parent) { init(); }

void DateEdit::init()
{
    setDisplayFormat(text::shortDateFormat());
    setCalendarPopup(true);
    // With keyboard tracking off, the date changes only when editing is finished, never on each
    // keystroke of a half-typed date.
    setKeyboardTracking(false);
    // An optional field lowers the minimum afterwards to kNoDate; the maximum stays at the end of
    // kLastYear.
    setDateRange(QDate(kFirstYear, 1, 1), QDate(kLastYear, 12, 31));
    // An empty field's calendar opens at today's month.
    calendarWidget()->installEventFilter(this);
}

// Optional sets the minimum before the blank text, so the empty date kNoDate is in range. Required
// clears the text, then raises the minimum, and QDateEdit moves a date below it up to 1 January of
// kFirstYear.
void DateEdit::setOptional(bool optional)
{
    if (optional) {
        setMinimumDate(kNoDate);
        setSpecialValueText(QStringLiteral(" "));
    } else {
        setSpecialValueText(QString());
        setMinimumDate(QDate(kFirstYear, 1, 1));
    }
}

void DateEdit::clear()
{
    // For an optional field, the minimum date is the empty state and shows as the blank special
    // text.
    if (isOptional())
        setDate(minimumDate());
    else
        QDateEdit::clear();
}

QString DateEdit::notADateText(const QString& typed)
{
    // For example, " 31/13 " gives "'31/13' is not a valid date"; acceptTyped uses this and
    // yearOutOfRangeText.
    return QStringLiteral("'") + typed.trimmed() + QStringLiteral("' is not a valid date");
}

QString DateEdit::yearOutOfRangeText(const QString& typed)
{
    return QStringLiteral("'") + typed.trimmed() + QStringLiteral("' is not a valid date: the year must be from ") +
           QString::number(kFirstYear) + QStringLiteral(" to ") + QString::number(kLastYear);
}

bool DateEdit::blank(const QString& text) const { return text.trimmed().isEmpty(); }

QDate DateEdit::parse(const QString& typed) const { return text::parseTypedDate(typed, displayFormat()); }

QValidator::State DateEdit::validate(QString& input, int& pos) const
{
    // A blank field is Intermediate for a required field, so Qt never commits it as a date.
    if (blank(input) || input == specialValueText())
        return isOptional() ? QValidator::Acceptable : QValidator::Intermediate;
    const QString t = input.trimmed();
    if (displayFormat().contains(QLatin1String("MMM")))
        return QDateEdit::validate(input, pos); // a format with month names
    const QDate d = parse(t);
    // kFirstYear is checked on its own because an optional field's minimum sits below it; a typed
    // date before kFirstYear is never Acceptable.
    if (d.isValid() && d >= QDate(kFirstYear, 1, 1) && d <= maximumDate() && d >= minimumDate())
        return QValidator::Acceptable;
    // Not (yet) a whole date: kept as typed, however long, and judged with a
    // message when the field is left; a keystroke refused here would be lost
    // without a word and leave the old date standing.
    return QValidator::Intermediate;
}

void DateEdit::fixup(QString& input) const
{
    // A day and month alone: this year.
    const QString t = input.trimmed();
    // One or two digits, a separator (slash, dot, hyphen or space), one or two digits, and an
    // optional trailing separator.
    static const QRegularExpression dayMonth(QStringLiteral("^[0-9]{1,2}[/.\\- ][0-9]{1,2}[/.\\- ]?$"));
    if (!dayMonth.match(t).hasMatch())
        return;
    const QString order = text::dateFieldOrder(displayFormat());
    // Only day-month-year and month-day-year orders get a year; a year-first order is left as
    // typed. For example, "31/1" becomes "31/1/" plus the current year, and "31.1." keeps its dot
    // and gets just the year.
    if (order.endsWith(QLatin1Char('y'))) {
        QString withYear = t;
        if (!text::isDateSeparator(withYear.back()))
            withYear += QLatin1Char('/');
        input = withYear + QString::number(Clock::instance().now().date().year());
    }
}

QDateTime DateEdit::dateTimeFromText(const QString& text) const
{
    // An empty text maps to the minimum date, so an optional field's date becomes kNoDate.
    if (blank(text) || text == specialValueText())
        return QDateTime(minimumDate(), QTime(0, 0));
    const QDate d = parse(text);
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    // Month-name formats and anything parse rejects fall back to QDateEdit's section parsing.
    return QDateEdit::dateTimeFromText(text);
}

bool DateEdit::acceptTyped()
{
    // m_checking is true while the error message is up; a focus change caused by that message
    // would otherwise judge the text again and show a second message.
    if (m_checking || isReadOnly())
        return true;
    QString typed = lineEdit()->text();
    int pos = lineEdit()->cursorPosition();
    if (validate(typed, pos) == QValidator::Acceptable)
        return true;
    QString fixed = typed;
    fixup(fixed);
    // The fixed text is taken only when fixup changed it and the result is now Acceptable.
    if (fixed != typed && validate(fixed, pos) == QValidator::Acceptable) {
        lineEdit()->setText(fixed);
        return true;
    }
    if (blank(typed))
        return true; // a required field left blank keeps its date
    const QDate d = parse(fixed);
    // If the date is unreadable, the year message still applies when the text ends in a separator
    // and a year of 3 digits, or of 5 or more digits (for example "1/2/20265"), since no 2- or
    // 4-digit year can match.
    const bool badYear = d.isValid() ? (d.year() < kFirstYear || d.year() > kLastYear)
                                     : QRegularExpression(QStringLiteral("[/.\\- ]([0-9]{3}|[0-9]{5,})$"))
                                           .match(typed.trimmed())
                                           .hasMatch();
    m_checking = true;
    Prompter::instance().error(badYear ? yearOutOfRangeText(typed) : notADateText(typed));
    m_checking = false;
    // The field keeps its date and the user another try.
    lineEdit()->setText(textFromDateTime(dateTime()));
    // An empty optional field shows its blank text rather than the minimum date.
    if (date() == minimumDate() && !specialValueText().isEmpty())
        lineEdit()->setText(specialValueText());
    lineEdit()->selectAll();
    return false;
}

bool DateEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the field: the date's parts are not stops of their own.
    return QWidget::focusNextPrevChild(next);
}

void DateEdit::focusInEvent(QFocusEvent* event)
{
    QDateEdit::focusInEvent(event);
    // A mouse click keeps the caret where it landed.
    if (event->reason() != Qt::MouseFocusReason)
        lineEdit()->selectAll(); // typing replaces the whole date
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    if (!acceptTyped())
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            lineEdit()->selectAll();
        });
    QDateEdit::focusOutEvent(event);
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!acceptTyped()) {
            // The refused Enter is accepted so it goes no further, for example to a dialog's
            // default button.
            event->accept();
            return;
        }
        QDateEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // As in every text box: the whole date, so that typing replaces it.
        lineEdit()->selectAll();
        event->accept();
        return;
    }
    const QString t = event->text();
    // Printable text with no modifier except Shift or keypad, or an editing or caret key.
    const bool typing = (!t.isEmpty() && t.at(0).isPrint() &&
                         !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) ||
                        key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left ||
                        key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    if (typing && !isReadOnly()) {
        // Typed text goes into the field as it is: no jumping between the date's parts.
        if (lineEdit()->text() == specialValueText() && !specialValueText().isEmpty() && !t.isEmpty() &&
            t.at(0).isPrint())
            lineEdit()->selectAll();
        lineEdit()->event(event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // An empty field holds kNoDate, so its calendar would open at that month; it opens at today's
    // month instead. The event still goes on to the base filter.
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty()) {
        const QDate today = Clock::instance().now().date();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace qm::ui
