/*
 * Each helper queues a handler on a ScriptedPrompter for the next dialog it shows. The handler
 * makes the choice as a user would, clicks the dialog's OK button and returns the dialog's result
 * as the answer.
 */
#pragma once
// Scripted answers for the account pickers: the holding-account list and
// the open-file search, each choosing the account given.
#include "core/search_file_dialog.h"
#include "support/scripted_prompter.h"
#include "trust/hold_acc_list_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qm::test {

inline void pickHoldingAccount(ScriptedPrompter& prompter, const QString& account)
{
    prompter.dialog([account](QDialog& d) {
        // A dynamic_cast to a reference throws std::bad_cast if some other dialog comes up, so the
        // wrong dialog fails the test rather than being answered.
        auto& list = dynamic_cast<trust::TDlg_HoldAccList&>(d);
        // EXPECT rather than ASSERT: a missing account is recorded, but the click still goes ahead
        // on whatever row is current.
        EXPECT_TRUE(list.dbgrd_HoldAcc->dataSet()->locate("ACCOUNTNUMBER", account));
        list.btn_SearchOk->click();
        return list.result();
    });
}

inline void pickOpenFile(ScriptedPrompter& prompter, const QString& typed)
{
    prompter.dialog([typed](QDialog& d) {
        auto& search = dynamic_cast<TDlg_SearchFile&>(d);
        EXPECT_EQ(search.windowTitle(), TDlg_SearchFile::kOpenFilesCaption);
        search.show();
        search.srch_FileSearch->setText(typed);
        search.btnSearchOk->click();
        return search.result();
    });
}

} // namespace qm::test
