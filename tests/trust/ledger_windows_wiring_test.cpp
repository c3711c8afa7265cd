// The program as started: bulk journals, the ledger enquiry and the holding
// accounts reached from the main window's menu and used once each.
#include "core/globals.h"
#include "core/window_registry.h"
#include "platform/ui/money_edit.h"
#include "support/account_pickers.h"
#include "support/main_form_fixture.h"
#include "trust/accounting_maint_window.h"
#include "trust/bulk_journals_window.h"
#include "trust/hold_acc_list_dialog.h"
#include "trust/ledger_balance_model.h"
#include "trust/ledger_enquiry_window.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qm;

namespace {
// Runs on top of the main window fixture, with every program window registered so the menu
// commands can open them.
struct LedgerWindowsWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        // Registration happens after the base SetUp, so the main window fixture already exists
        // when the windows are added.
        registerProgramWindows();
    }
    void TearDown() override
    {
        // The registry is emptied before the base teardown so no factory or file-window hook
        // carries into the next test.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
    // Triggers the menu command and returns the window it opened.
    template <typename W>
    W* open(const char* action)
    {
        QAction* a = w->command(action);
        EXPECT_NE(a, nullptr) << action;
        if (!a)
            return nullptr;
        EXPECT_TRUE(a->isEnabled()) << action;
        a->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow* sub = w->mdiArea()->currentSubWindow();
        if (!sub && !w->mdiArea()->subWindowList().isEmpty())
            sub = w->mdiArea()->subWindowList().last();
        return sub ? qobject_cast<W*>(sub->widget()) : nullptr;
    }
    void pickHoldingAccount(const QString& account) { test::pickHoldingAccount(prompter, account); }
};
} // namespace

TEST_F(LedgerWindowsWiring, HoldingAccountsJournalsAndEnquiryFromTheMenu)
{
    // The reports folder is pointed at the source tree so the ledger print below finds its report
    // definition.
    writeIni(QStringLiteral("[Directories]\r\nReportsDir=%1/reports/\r\n").arg(QStringLiteral(QUILLMAR_SOURCE_DIR)));
    start();
    logOn();

    auto* accounts = open<trust::Tfrm_AccountingMaint>("HoldingAccounts1");
    ASSERT_NE(accounts, nullptr);
    // The two accounts saved here take the numbers H001 and H002, which the journal picks below
    // rely on.
    for (const char* name : {"Rent", "Bond"}) {
        accounts->btn_Add->click();
        accounts->dbed_ShortName->setText(name);
        accounts->btn_Save->click();
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM HLDACC").toInt(), 2);
    accounts->btn_Exit->click();
    QCoreApplication::processEvents();

    auto* journals = open<trust::Tfrm_BulkJournals>("BulkJournals1");
    ASSERT_NE(journals, nullptr);
    // Overdrawing is allowed because H001 has no balance when 25 is journalled out of it.
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    pickHoldingAccount("H001");
    journals->btn_JFAHoldAccSearch->click();
    pickHoldingAccount("H002");
    journals->btn_JTAHoldAccSearch->click();
    journals->btn_JournalNew->click();
    journals->ed_JnlDescription->setText("Bond lodged");
    journals->ced_JnlAmount->setText("25");
    prompter.clear();
    for (int i = 0; i < 3; ++i) // overdraw, confirmation, overdraw again
        prompter.answer(BtnYes);
    journals->btn_JournalSave->click();
    EXPECT_EQ(prompter.lastText(), "This journal posted successfully!");
    journals->btn_JournalExit->click();
    QCoreApplication::processEvents();

    auto* enquiry = open<trust::Tfrm_LedgerEnquiry>("LedgerEnquiry1");
    ASSERT_NE(enquiry, nullptr);
    enquiry->ed_LENQNumber->setText("H002");
    enquiry->ed_LENQNumberEnter();
    ASSERT_EQ(enquiry->ledgerModel->rowCount(), 1);
    // The 25 journalled into H002 is its only row, a credit, so the running balance is 25.
    EXPECT_EQ(enquiry->ledgerModel->balance(0), Money::fromDouble(25));
    EXPECT_EQ(enquiry->lbl_LedgerEnqTitle->text(), "Bond");
    enquiry->btn_PrintLedger->click();
    // The report must exist and carry no error; it is then closed before the window exits.
    ASSERT_NE(enquiry->lastReport(), nullptr);
    EXPECT_TRUE(enquiry->lastReport()->lastError().isEmpty()) << enquiry->lastReport()->lastError().toStdString();
    enquiry->lastReport()->close();
    enquiry->btn_Exit->click();
    QCoreApplication::processEvents();
    // Any prompt that had no scripted answer fails the test.
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
}
