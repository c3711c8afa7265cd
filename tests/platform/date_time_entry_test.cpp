// The date and time dialog: today by the program's clock, and no OK without a date.
#include "platform/ui/date_time_entry_dialog.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::ui;

TEST(DateTimeEntry, TodayByDefaultAndNoOkWithoutADate)
{
    // The fixed clock makes "now" a leap day with seconds, so the dialog's starting date and time
    // can only have come from it; because it is installed for the whole program, the test removes
    // it before ending.
    FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(9, 30, 15)));
    Clock::install(&clock);
    ScriptedPrompter prompter;
    // The scripted prompter records what the dialog would ask or tell, so a refusal is checked
    // without a modal box stopping the test.
    ScopedPrompter scope(&prompter);

    TDlg_DateTimeEntry dlg;
    EXPECT_EQ(dlg.windowTitle(), "Date Time Entry");
    EXPECT_EQ(dlg.date(), QDate(2024, 2, 29));
    EXPECT_EQ(dlg.time(), QTime(9, 30, 15));

    dlg.setWindowTitle("Enter Start Date of reconciliation period");
    dlg.setDate(QDate()); // the caller clears it
    dlg.show();
    EXPECT_FALSE(dlg.date().isValid());
    EXPECT_FALSE(dlg.dateTime().isValid());
    // OK with an empty date is refused, so the dialog stays open and the prompter receives the
    // no-date text.
    dlg.BitBtn1->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompter.lastText(), TDlg_DateTimeEntry::kNoDateText);

    dlg.dte_TranDate->setDate(QDate(2024, 3, 1));
    dlg.tme_TranTime->setTime(QTime(14, 5));
    dlg.BitBtn1->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The edited date and time join into one value: 1 March 2024 at 14:05.
    EXPECT_EQ(dlg.dateTime(), QDateTime(QDate(2024, 3, 1), QTime(14, 5)));

    // Cancel needs no date.
    TDlg_DateTimeEntry cancelled;
    cancelled.setDate(QDate());
    cancelled.show();
    cancelled.BitBtn2->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    // One prompt in all: only the refused OK produced it, and Cancel with an empty date adds none.
    EXPECT_EQ(prompter.prompts.size(), 1u);
    Clock::install(nullptr);
}
