// The client search, the open-file dialog and the progress window's run
// registry, against a real database.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/open_file_dialog.h"
#include "core/progress_dialog.h"
#include "core/search_client_dialog.h"
#include "platform/text/format.h"
#include "platform/ui/modal_result.h"
#include "support/scripted_prompter.h"
#include "support/key_input.h"
#include "support/temp_database.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace qm;
using namespace qm::db;

namespace {

// Client numbers are stored in the padded form text::fileNumber gives, so expected values are
// built the same way.
QString clientNo(int n) { return text::fileNumber(QString::number(n)); }

// Inserts four clients out of number order, with two spellings of Smith that differ only in case,
// so both the search order and case folding show. dm points at this module while the test runs and
// is cleared afterwards.
struct ClientFixture : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};

    ClientFixture()
    {
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        Transaction t(db.conn(), TxKind::ReadCommitted);
        const struct {
            int number;
            const char* last;
            const char* first;
        } clients[] = {
            {4, "Smith", "Anne"}, {2, "Smithers", "Bob"}, {7, "smith", "Carl"}, {1, "Adams", "John"},
        };
        for (const auto& c : clients)
            exec(t, "INSERT INTO CLIENT (NUMBER, LASTNAME, FIRSTNAME) VALUES (?, ?, ?)",
                 {clientNo(c.number), QString(c.last), QString(c.first)});
        t.commit();
    }
    ~ClientFixture() override
    {
        dm = nullptr;
        globals::resetGlobals();
    }
};

} // namespace

TEST_F(ClientFixture, TypingFindsTheLowestNumberAmongMatches)
{
    globals::SelectedNumber = "V"; // as callers set it
    Tfrm_SearchClient dlg;
    // Listed by last name; the search looks through the clients in number order.
    EXPECT_EQ(dlg.dxDBGrid1->displayText(0, 1), "Adams");
    const struct {
        QString typed;
        QString expected;
    } cases[] = {
        {"smith", clientNo(2)}, // Smithers (2) before Smith (4) and smith (7)
        {"SMITH", clientNo(2)},
        {"ad", clientNo(1)},
        {"zz", clientNo(1)},    // nothing matches: the row stays
    };
    // Each case clears the edit before typing. "zz" therefore starts from client 1, where "ad"
    // left the row, and the row stays there.
    for (const auto& c : cases) {
        dlg.srch_FileSearch->clear();
        test::typeText(dlg.srch_FileSearch, c.typed);
        EXPECT_EQ(dlg.chosenClientNumber(), c.expected) << c.typed.toStdString();
        EXPECT_EQ(dlg.srch_FileSearch->text(), c.typed); // the typed text is left alone
    }

    // A header click searches that column.
    dlg.dxDBGrid1->headerClick(dlg.dxDBGrid1->columnOf("FIRSTNAME"));
    EXPECT_EQ(dlg.GroupBox1->title(), "Enter Firstname to search by");
    dlg.srch_FileSearch->clear();
    test::typeText(dlg.srch_FileSearch, "car");
    test::pressEnter(dlg.srch_FileSearch);
    EXPECT_EQ(dlg.result(), ui::mrOk);
    EXPECT_EQ(globals::SelectedNumber, clientNo(7));
}

TEST_F(ClientFixture, ClientsAddedElsewhereAreListed)
{
    // The table is already open when another attachment commits client 9. A dialog created
    // afterwards still finds that client.
    module.tblNewClient->open();
    {
        Transaction t(db.attachAnother(), TxKind::ReadCommitted);
        exec(t, "INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, 'Newman')", {clientNo(9)});
        t.commit();
    }
    Tfrm_SearchClient dlg;
    test::typeText(dlg.srch_FileSearch, "newm");
    dlg.btnSearchOk->click();
    EXPECT_EQ(globals::SelectedNumber, clientNo(9));
}

TEST_F(ClientFixture, ChoosingAndCancelling)
{
    const struct {
        const char* what;
        std::function<void(Tfrm_SearchClient&)> act;
        int result;
        QString selected;
    } cases[] = {
        {"Open", [](Tfrm_SearchClient& d) { d.btnSearchOk->click(); }, ui::mrOk, clientNo(4)},
        {"Enter in the grid", [](Tfrm_SearchClient& d) { test::pressEnter(d.dxDBGrid1); }, ui::mrOk, clientNo(4)},
        {"double-click", [](Tfrm_SearchClient& d) { d.dxDBGrid1->doubleClicked(d.dxDBGrid1->currentIndex()); },
         ui::mrOk, clientNo(4)},
        {"Cancel", [](Tfrm_SearchClient& d) { d.btn_Cancel->click(); }, ui::mrAbort, QString()},
        {"Escape", [](Tfrm_SearchClient& d) { test::pressEscape(d.srch_FileSearch); }, ui::mrAbort, QString()},
        {"close box", [](Tfrm_SearchClient& d) { d.close(); }, ui::mrAbort, QString()},
    };
    for (const auto& c : cases) {
        // SelectedNumber is set to "V" on every pass so that clearing it on cancel is visible.
        globals::SelectedNumber = "V";
        Tfrm_SearchClient dlg;
        dlg.show();
        // A click on a row chooses it without closing.
        const int smith = 1; // Adams, Smith (4), smith (7), Smithers (2)
        dlg.dxDBGrid1->setCurrentViewRow(smith);
        dlg.dxDBGrid1->clicked(dlg.dxDBGrid1->currentIndex());
        EXPECT_TRUE(dlg.isVisible()) << c.what;
        EXPECT_EQ(globals::SelectedNumber, clientNo(4)) << c.what;
        // The click also moves tblNewClient to the chosen client.
        EXPECT_EQ(module.tblNewClient->asString("NUMBER"), clientNo(4)) << c.what;
        // Open, Enter and double-click keep client 4 with mrOk. Cancel, Escape and the close box
        // give mrAbort and an empty SelectedNumber.
        c.act(dlg);
        EXPECT_FALSE(dlg.isVisible()) << c.what;
        EXPECT_EQ(dlg.result(), c.result) << c.what;
        EXPECT_EQ(globals::SelectedNumber, c.selected) << c.what;
    }
}

TEST_F(ClientFixture, AnEmptyListChoosesNothing)
{
    {
        Transaction t(db.conn(), TxKind::ReadCommitted);
        exec(t, "DELETE FROM CLIENT");
        t.commit();
    }
    globals::SelectedNumber = "V";
    Tfrm_SearchClient dlg;
    test::typeText(dlg.srch_FileSearch, "a");
    // Enter with no rows still closes with mrOk, but SelectedNumber is emptied instead of left as
    // "V".
    test::pressEnter(dlg.srch_FileSearch);
    EXPECT_EQ(dlg.result(), ui::mrOk);
    EXPECT_EQ(globals::SelectedNumber, QString());
}

TEST(OpenFileDialog, ProposesTheLastNumberAndReturnsTheText)
{
    globals::resetGlobals();
    // The stored number is padded to ten characters.
    globals::SelectedNumber = "        12";
    {
        TDlg_OpenFile dlg;
        EXPECT_EQ(dlg.windowTitle(), "Enter File Number to Open");
        // The edit shows the number trimmed and selected, so typing replaces it.
        EXPECT_EQ(dlg.ed_FileNumber->text(), "12");
        EXPECT_EQ(dlg.ed_FileNumber->selectedText(), "12");
        dlg.ed_FileNumber->setText(" 7 ");
        // Cancel leaves SelectedNumber as it was, even though the edit text was changed.
        dlg.btn_Cancel->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(globals::SelectedNumber, "        12");
    }
    TDlg_OpenFile dlg;
    dlg.ed_FileNumber->setText(" 7 ");
    dlg.btn_Ok->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(globals::SelectedNumber, " 7 "); // the caller pads it
    globals::resetGlobals();
}

TEST(ProgressDialog, RegistersItsRunAndRecordsTheStopRequest)
{
    // The run registry is static and is empty before any progress dialog exists.
    EXPECT_FALSE(TDlg_Progress::runInProgress());
    auto interest = std::make_unique<TDlg_Progress>(nullptr, "Ledger");
    auto movies = std::make_unique<TDlg_Progress>(nullptr, "Movies");
    EXPECT_TRUE(TDlg_Progress::runInProgress());
    // Lookup by name ignores case, so "ledger" finds the "Ledger" run.
    EXPECT_TRUE(TDlg_Progress::runInProgress("ledger"));
    EXPECT_EQ(TDlg_Progress::running().size(), 2);
    // Destroying a dialog removes its entry from the registry.
    movies.reset();
    EXPECT_FALSE(TDlg_Progress::runInProgress("Movies"));

    // A "Ledger" run shows a non-modal window whose labels read ledgers checked and interest paid.
    EXPECT_FALSE(interest->isModal());
    EXPECT_EQ(interest->Label1->text(), "Ledgers Checked:");
    EXPECT_EQ(interest->Label2->text(), "Interest Paid:");
    EXPECT_FALSE(interest->stopRequested());
    EXPECT_EQ(interest->Label5->text(), "0");
    // A click on BitBtn1 raises the count in Label5 from 0 to 1 and sets stopRequested.
    interest->BitBtn1->click();
    EXPECT_EQ(interest->Label5->text(), "1");
    EXPECT_TRUE(interest->stopRequested());
    interest.reset();
    // Destroying the last dialog leaves the registry empty, both by name and overall.
    EXPECT_FALSE(TDlg_Progress::runInProgress("Ledger"));
    EXPECT_FALSE(TDlg_Progress::runInProgress());
}
