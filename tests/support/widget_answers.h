#pragma once
// Answers a test gives through widgets as a user would: an item of a
// drop-down chosen by the start of its text, and the date-and-time entry
// dialog filled in and closed with OK or Cancel.
#include "platform/ui/date_time_entry_dialog.h"
#include "support/scripted_prompter.h"

#include <QComboBox>
#include <QDateTime>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm::test {

inline void chooseStartingWith(QComboBox* box, const QString& text)
{
    const int at = box->findText(text, Qt::MatchStartsWith);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
}

// The next date-and-time dialog: `at` typed, then OK (or Cancel); a
// non-empty `caption` is the title the dialog must have.
inline void answerDateTimeEntry(ScriptedPrompter& prompter, const QDateTime& at, bool ok = true,
                                const QString& caption = {})
{
    prompter.dialog([at, ok, caption](QDialog& d) {
        auto& dialog = dynamic_cast<ui::TDlg_DateTimeEntry&>(d);
        if (!caption.isEmpty())
            EXPECT_EQ(dialog.windowTitle(), caption);
        dialog.setDate(at.date());
        dialog.setTime(at.time());
        (ok ? dialog.BitBtn1 : dialog.BitBtn2)->click();
        return dialog.result();
    });
}

} // namespace qm::test
