// The date field as a user types into it: a whole date with its separators,
// Tab to the next control, an empty field's calendar at today, and a refused
// year or date with a message.
#include "platform/ui/date_edit.h"
#include "platform/ui/money_edit.h"
#include "support/key_input.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "admin/external_cheque_dialog.h"
#include "trust/run_wizard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::test;

namespace {

// A fixed "now", so default dates, a year left off and the calendar's opening month are all known
// in advance.
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30));

// Installs the fixed clock and the scripted prompter for each test and uninstalls both afterwards,
// so no later test sees them.
struct DateFields : ::testing::Test {
    FixedClock clock{kNow};
    ScriptedPrompter prompter;
    void SetUp() override
    {
        Clock::install(&clock);
        Prompter::install(&prompter);
    }
    void TearDown() override
    {
        Prompter::install(nullptr);
        Clock::install(nullptr);
    }
    // Shows and activates the window and gives the first control focus as if tabbed into; the
    // event pass settles focus before any key is sent.
    static void focus(QWidget* window, QWidget* first)
    {
        window->show();
        QApplication::setActiveWindow(window);
        first->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Keys as typed at the keyboard: each goes to the control that has the focus.
    static void type(const QString& keys)
    {
        // Space separates words, so a typed word can never hold a space; the word "Tab" becomes a
        // Tab key press and every other word is typed as text.
        for (const QString& word : keys.split(QLatin1Char(' '))) {
            if (word == QLatin1String("Tab"))
                pressKey(QApplication::focusWidget(), Qt::Key_Tab, QStringLiteral("\t"));
            else
                typeText(QApplication::focusWidget(), word);
            // Events are processed after each word so a focus change made by Tab takes effect
            // before the next word goes to the focus widget.
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

// The first Tab from the cheque number enters the date and the second must leave it for the
// amount, not step into the next part of the date; the date keeps its default of today.
TEST_F(DateFields, TheUnpresentedChequeDialogTakesTabToTheNextFieldNotTheNextPartOfTheDate)
{
    TempDatabase db;
    trust::TDlg_ExternalCheque dialog(db.conn());
    focus(&dialog, dialog.dbed_ChequeNo);
    ASSERT_EQ(QApplication::focusWidget(), dialog.dbed_ChequeNo);
    type(QStringLiteral("95 Tab Tab 250.00 Tab payee"));
    EXPECT_EQ(dialog.dted_ChequeDate->date(), kNow.date());
    EXPECT_DOUBLE_EQ(dialog.ced_ChequeAmount->value(), 250.0);
    EXPECT_EQ(dialog.dbed_ChequePayee->text(), "payee");

    // A date typed whole, slashes and all, then on to the amount.
    dialog.dted_ChequeDate->setFocus(Qt::TabFocusReason);
    // Typed whole, slashes included, the date must be taken as 31 January 2026, and one Tab must
    // reach the amount.
    type(QStringLiteral("31/01/2026 Tab"));
    EXPECT_EQ(dialog.dted_ChequeDate->date(), QDate(2026, 1, 31));
    EXPECT_EQ(QApplication::focusWidget(), dialog.ced_ChequeAmount);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
}

TEST_F(DateFields, TypedDatesInTheShortDateOrder)
{
    // badYear picks which refusal message a refused case expects.
    struct Case {
        const char* typed;
        QDate date; // null: refused
        bool badYear = false;
    };
    // Separators may be "/", "-", "." or none; "26" becomes 2026; "5/3" takes its year from the
    // fixed clock; years 5000, 1850 and 202 are refused as out of range, and 31/02 and 13/13 as
    // not dates.
    const Case cases[] = {
        {"31/01/2026", QDate(2026, 1, 31)},
        {"1/2/2026", QDate(2026, 2, 1)},
        {"31/1/26", QDate(2026, 1, 31)},
        {"31-01-2026", QDate(2026, 1, 31)},
        {"31.01.2026", QDate(2026, 1, 31)},
        {"31012026", QDate(2026, 1, 31)},
        {"5/3", QDate(2026, 3, 5)}, // this year
        {"13/02/5000", QDate(), true},
        {"13/02/1850", QDate(), true},
        {"13/02/202", QDate(), true},
        {"31/02/2026", QDate()},
        {"13/13/2026", QDate()},
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The field starts at 15 June 2026, the date a refused entry must leave in place.
    auto* edit = new ui::DateEdit(QDate(2026, 6, 15), &window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        // Each case starts from the same date and an empty prompter, so a refusal can be checked
        // against 15 June 2026 and exactly one message.
        edit->setDate(QDate(2026, 6, 15));
        focus(&window, edit);
        type(QString::fromLatin1(c.typed) + QStringLiteral(" Tab"));
        QCoreApplication::processEvents();
        if (c.date.isValid()) {
            EXPECT_EQ(edit->date(), c.date);
            EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
            EXPECT_EQ(QApplication::focusWidget(), next);
        } else {
            // Refused with a message; the field keeps its date and the focus.
            EXPECT_EQ(edit->date(), QDate(2026, 6, 15));
            ASSERT_EQ(prompter.texts().size(), 1);
            EXPECT_EQ(prompter.texts().front(), c.badYear ? ui::DateEdit::yearOutOfRangeText(QString::fromLatin1(c.typed))
                                                          : ui::DateEdit::notADateText(QString::fromLatin1(c.typed)));
            EXPECT_EQ(QApplication::focusWidget(), edit);
        }
    }
}

// A run wizard date field may stand empty: dateOf gives an invalid date and the text is blank.
TEST_F(DateFields, AnEmptyRunWizardDateTakesTypingAndItsCalendarOpensAtToday)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    QDateEdit* edit = trust::RunWizard::makeDateEdit(&window, QStringLiteral("dbdte_StartDate"));
    auto* next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    focus(&window, edit);
    EXPECT_FALSE(trust::RunWizard::dateOf(edit).isValid());
    EXPECT_EQ(edit->text().trimmed(), "");

    // The calendar of the empty field shows this month.
    {
        // A click on the field's drop-down arrow.
        const QPointF arrow(edit->width() - 6, edit->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, edit->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        QCoreApplication::processEvents();
    }
    ASSERT_NE(edit->calendarWidget(), nullptr);
    EXPECT_TRUE(edit->calendarWidget()->isVisible());
    // The empty field's calendar must open on the fixed clock's year and month.
    EXPECT_EQ(edit->calendarWidget()->yearShown(), kNow.date().year());
    EXPECT_EQ(edit->calendarWidget()->monthShown(), kNow.date().month());
    // Escape, then an explicit hide of the popup's window, and focus is given back to the field so
    // the typing below reaches it.
    pressKey(edit->calendarWidget(), Qt::Key_Escape);
    edit->calendarWidget()->window()->hide();
    focus(&window, edit);

    // Typed digits and slashes land, and Tab moves on.
    type(QStringLiteral("30/11/2026 Tab"));
    EXPECT_EQ(trust::RunWizard::dateOf(edit), QDate(2026, 11, 30));
    EXPECT_EQ(QApplication::focusWidget(), next);

    // Emptied again, it stays empty on leaving.
    edit->setFocus(Qt::TabFocusReason);
    // A single Backspace is expected to empty the field, and leaving it must not fill a date back
    // in.
    pressKey(edit, Qt::Key_Backspace);
    type(QStringLiteral("Tab"));
    EXPECT_FALSE(trust::RunWizard::dateOf(edit).isValid());
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
}

// Keys typed after the existing date must either make a valid date or be refused with a message,
// never discarded.
TEST_F(DateFields, CtrlASelectsTheWholeDateAndTypingPastADateIsNeverDroppedSilently)
{
    struct Case {
        const char* keys;   // after a click in the field (nothing selected), the caret at its end
        bool selectAll;     // Ctrl+A first
        QDate date;         // null: refused with a message when the field is left
        const char* refused = "";
        bool badYear = false;
    };
    // With Ctrl+A the new date replaces the whole text; without it "7" lands after 2026, giving
    // year 20267 and a year refusal, and "x" gives text that is not a date.
    const Case cases[] = {
        {"05/01/2027", true, QDate(2027, 1, 5)},
        {"7", false, QDate(), "15/06/20267", true},
        {"x", false, QDate(), "15/06/2026x"},
    };
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new ui::DateEdit(QDate(2026, 6, 15), &window);
    auto* next = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        prompter.clear();
        edit->setDate(QDate(2026, 6, 15));
        // Focus goes to the next field first so the date field then gets focus by a mouse reason,
        // as after a click, with nothing selected; End puts the caret after the last character.
        focus(&window, next);
        edit->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        pressKey(edit, Qt::Key_End);
        if (c.selectAll)
            pressKey(edit, Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier);
        type(QString::fromLatin1(c.keys));
        if (c.date.isValid()) {
            type(QStringLiteral("Tab"));
            EXPECT_EQ(edit->date(), c.date);
            EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
        } else {
            // Before the field is left, the rejected text stays in the box as typed.
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.refused)); // what was typed stands in the box
            type(QStringLiteral("Tab"));
            EXPECT_EQ(edit->date(), QDate(2026, 6, 15));
            const QString refused = QString::fromLatin1(c.refused);
            // Exactly one message, naming the whole refused text.
            EXPECT_EQ(prompter.texts(), QStringList{c.badYear ? ui::DateEdit::yearOutOfRangeText(refused)
                                                              : ui::DateEdit::notADateText(refused)});
        }
    }
}
