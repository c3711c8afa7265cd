// The file search against a real database: which files it lists, the
// incremental search, what Enter and the buttons return, and the grid
// layout of each user.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/text/format.h"
#include "platform/ui/modal_result.h"
#include "support/scripted_prompter.h"
#include "support/key_input.h"
#include "support/temp_database.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace qm;
using namespace qm::db;

namespace {

// Six files: four Open or On Hold and two Closed or Archived, each with its own client. Some
// client names are lower case, and 120 shares its leading digits with 1 and 12, so whole-number
// matching and case folding both show.
struct SearchFileFixture : ::testing::Test {
    QTemporaryDir iniDir;
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};

    SearchFileFixture()
    {
        // QUILLMAR_INI_DIR points at a temporary directory while the fixture lives, so saved grid
        // layouts start empty in each test. The destructor unsets it.
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        globals::CurrentUser = "alice";
        module.connectTo(db.conn());
        dm = &module;
        Transaction t(db.conn(), TxKind::ReadCommitted);
        const struct {
            int number;
            const char* status;
            const char* client;
            const char* identity;
        } files[] = {
            {1, "Open", "Brown", "M-1"},     {2, "On Hold", "adams", "M-2"}, {12, "Open", "Clark", "M-12"},
            {120, "Open", "brownlow", "M-120"}, {7, "Closed", "Young", "C-7"}, {8, "Archived", "Zed", "A-8"},
        };
        for (const auto& f : files) {
            const QString number = text::fileNumber(QString::number(f.number));
            exec(t, "INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, ?)", {number, QString(f.client)});
            exec(t,
                 "INSERT INTO TFILE (FILENUMBER, FILEPREFIX, MAINVCLIENT, STATUS, IDENTITYNO, REFERENCE, "
                 "OPENEDBY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {number, "P", number, QString(f.status), QString(f.identity), "Ref " + QString::number(f.number),
                  "alice"});
        }
        t.commit();
    }
    ~SearchFileFixture() override
    {
        dm = nullptr;
        globals::resetGlobals();
        qunsetenv("QUILLMAR_INI_DIR");
    }

    // CONTROL.IDENTITYNONAME supplies the caption of the identity column, and a blank name removes
    // that column.
    void setIdentityName(const QString& name)
    {
        Transaction t(db.conn(), TxKind::ReadCommitted);
        exec(t, "UPDATE CONTROL SET IDENTITYNONAME = ?", {name});
        t.commit();
    }

    // Reads from whichever column fileNumberColumn reports, so it still works after columns are
    // moved. The padding is trimmed so "12" compares equal.
    static std::set<QString> listed(const TDlg_SearchFile& dlg)
    {
        std::set<QString> numbers;
        const int col = dlg.fileNumberColumn();
        for (int r = 0; r < dlg.dxDBGrid1->model()->rowCount(); ++r)
            numbers.insert(dlg.dxDBGrid1->displayText(r, col).trimmed());
        return numbers;
    }
};

QString fileNo(int n) { return text::fileNumber(QString::number(n)); }

} // namespace

TEST_F(SearchFileFixture, OnlyTheExactOpenCaptionListsOpenFiles)
{
    // Open and On Hold files make up the open list; Closed and Archived files make up the other.
    const std::set<QString> open = {"1", "2", "12", "120"}, closed = {"7", "8"};
    const struct {
        QString caption;
        std::set<QString> files;
        QString help;
    } cases[] = {
        {"Search For Open Files", open, "Quillmar.chm::/chap02_6.htm"},
        {"Search for Open Files", closed, "Quillmar.chm::/SearchArchivedFiles.htm"}, // the design caption
        {"Search For Closed or Archived Files", closed, "Quillmar.chm::/SearchArchivedFiles.htm"},
        {"", closed, "Quillmar.chm::/SearchArchivedFiles.htm"},
    };
    // The caption is read again at each showing, so one instance can switch between the lists.
    // Exit closes it before the next show.
    TDlg_SearchFile kept; // one instance, caption changed between showings
    for (const auto& c : cases) {
        kept.setWindowTitle(c.caption);
        kept.show();
        EXPECT_EQ(listed(kept), c.files) << c.caption.toStdString();
        EXPECT_EQ(kept.helpTopic(), c.help) << c.caption.toStdString();
        kept.btn_SearchExit->click();
    }
    // None of these showings prompts.
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(SearchFileFixture, IncrementalSearchInTheSearchColumn)
{
    TDlg_SearchFile dlg;
    dlg.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    dlg.show();
    // First showing: the highest number first, its number in the edit.
    EXPECT_EQ(dlg.chosenFileNumber(), fileNo(120));
    EXPECT_EQ(dlg.srch_FileSearch->text(), "120");

    const struct {
        QString column; // header clicked first; empty = none
        QString typed;
        QString expected; // focused file number
    } cases[] = {
        {"", "1", fileNo(1)},            // not 12 or 120: the whole number
        {"", "12", fileNo(12)},
        {"", " 2 ", fileNo(2)},          // trimmed
        {"", "99", fileNo(2)},           // no such file: the focus stays
        {"Client", "bro", fileNo(1)},    // Brown before brownlow in name order
        {"Client", "BROWNL", fileNo(120)},
        {"Client", "AD", fileNo(2)},     // stored lower case
        {"Client", "x", fileNo(2)},      // stays
        {"File Number", "12", fileNo(12)},
    };
    // A column is found by its caption and clicked again for every case that names one. Cases
    // without a column use the number column, which is the default.
    for (const auto& c : cases) {
        if (!c.column.isEmpty()) {
            for (int col = 0; col < dlg.gridModel->columnCount(); ++col)
                if (dlg.dxDBGrid1->captionOf(col) == c.column)
                    dlg.dxDBGrid1->headerClick(col);
        }
        dlg.srch_FileSearch->clear();
        test::typeText(dlg.srch_FileSearch, c.typed);
        EXPECT_EQ(dlg.chosenFileNumber(), c.expected) << c.column.toStdString() << " " << c.typed.toStdString();
        EXPECT_EQ(module.qry_File->asString("FILENUMBER"), c.expected); // the data set follows the grid
    }
    // After the File Number header is clicked, the group box title is the file-number one again.
    EXPECT_EQ(dlg.GroupBox1->title(), " Enter File Number to search by ");
}

TEST_F(SearchFileFixture, EnterInTheEdit)
{
    // Setting an identity name adds the Matter ID column used by the identity cases.
    setIdentityName("Matter ID");
    // Both texts are compared word for word with the prompter's last text.
    const QString noFile = "This File Number does not exit";
    const QString mismatch = "The File Selected does not match the Number Entered?, open anyway";
    const struct {
        QString column;
        QString typed;
        Btn answer; // to the mismatch question; BtnNone = none asked
        bool closes;
        QString selected;
        QString message;
    } cases[] = {
        {"", "12", BtnNone, true, fileNo(12), ""},
        {"", "99", BtnNone, false, fileNo(120), noFile}, // nothing found: the focused file is not the number typed
        {"Client", "adams", BtnNone, true, fileNo(2), ""},
        {"Client", "nobody", BtnNone, true, fileNo(120), ""}, // no check on other columns
        {"Matter ID", "M-12", BtnNone, true, fileNo(12), ""},
        {"Matter ID", "m-12", BtnNo, false, fileNo(12), mismatch}, // found without regard to case, compared with
        {"Matter ID", "M-9", BtnNo, false, fileNo(1), mismatch},   // "M" found M-1; "M-9" nothing more
        {"Matter ID", "M-9", BtnYes, true, fileNo(1), mismatch},
        {"File Number", "1", BtnNone, true, fileNo(1), ""}, // the number check again
    };
    for (const auto& c : cases) {
        const std::string what = (c.column + " " + c.typed).toStdString();
        module.qry_File->close(); // each case starts as a first showing
        globals::SelectedNumber.clear();
        TDlg_SearchFile dlg;
        dlg.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
        dlg.show();
        if (!c.column.isEmpty())
            for (int col = 0; col < dlg.gridModel->columnCount(); ++col)
                if (dlg.dxDBGrid1->captionOf(col) == c.column)
                    dlg.dxDBGrid1->headerClick(col);
        dlg.srch_FileSearch->clear();
        test::typeText(dlg.srch_FileSearch, c.typed);
        // Each case starts with no prompts recorded and at most one scripted answer. Any prompt
        // without an answer lands in unexpected.
        prompter.clear();
        if (c.answer != BtnNone)
            prompter.answer(c.answer);
        test::pressEnter(dlg.srch_FileSearch);
        // A dialog that stays open still leaves the focused file in SelectedNumber; for "99" that
        // is 120, the first-showing focus.
        EXPECT_EQ(!dlg.isVisible(), c.closes) << what;
        if (c.closes) {
            EXPECT_EQ(dlg.result(), ui::mrOk) << what;
        }
        EXPECT_EQ(globals::SelectedNumber, c.selected) << what;
        EXPECT_EQ(prompter.lastText(), c.message) << what;
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << what;
    }
}

TEST_F(SearchFileFixture, IdentityColumnIsThirdAndFixed)
{
    setIdentityName("Matter ID");
    TDlg_SearchFile dlg;
    // With an identity name the identity column sits at index 2, fixed at 60 pixels wide.
    EXPECT_EQ(dlg.identityColumn(), 2);
    EXPECT_EQ(dlg.dxDBGrid1->captionOf(2), "Matter ID");
    EXPECT_EQ(dlg.dxDBGrid1->horizontalHeader()->sectionResizeMode(2), QHeaderView::Fixed);
    EXPECT_EQ(dlg.dxDBGrid1->columnWidth(2), 60);

    // A name made only of spaces counts as none: identityColumn is -1 and Reference takes index 2.
    setIdentityName("   ");
    TDlg_SearchFile without;
    EXPECT_EQ(without.identityColumn(), -1);
    EXPECT_EQ(without.dxDBGrid1->captionOf(2), "Reference");
}

TEST_F(SearchFileFixture, ButtonsEscapeAndCloseBox)
{
    const struct {
        const char* what;
        std::function<void(TDlg_SearchFile&)> act;
        int result;
        bool empty;
    } cases[] = {
        {"Open Selected File", [](TDlg_SearchFile& d) { d.btnSearchOk->click(); }, ui::mrOk, false},
        {"Enter in the grid", [](TDlg_SearchFile& d) { test::pressEnter(d.dxDBGrid1); }, ui::mrOk, false},
        {"double-click", [](TDlg_SearchFile& d) { d.dxDBGrid1->doubleClicked(d.dxDBGrid1->currentIndex()); },
         ui::mrOk, false},
        {"Create a New File", [](TDlg_SearchFile& d) { d.Button1->click(); }, ui::mrYes, true},
        {"Exit", [](TDlg_SearchFile& d) { d.btn_SearchExit->click(); }, ui::mrCancel, true},
        {"Escape", [](TDlg_SearchFile& d) { test::pressEscape(d.srch_FileSearch); }, ui::mrCancel, true},
        {"close box", [](TDlg_SearchFile& d) { d.close(); }, ui::mrCancel, true},
    };
    // One dialog is reused across all cases. SelectedNumber is reset to 12 on each pass so that
    // any change to it is visible.
    TDlg_SearchFile dlg;
    dlg.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    for (const auto& c : cases) {
        globals::SelectedNumber = fileNo(12);
        dlg.show();
        // Setting the text alone runs the search, so file 2 is focused before each action.
        dlg.srch_FileSearch->setText("2");
        // The three OK actions return mrOk with file 2. Create a New File returns mrYes, and Exit,
        // Escape and the close box return mrCancel; these four empty SelectedNumber.
        c.act(dlg);
        EXPECT_FALSE(dlg.isVisible()) << c.what;
        EXPECT_EQ(dlg.result(), c.result) << c.what;
        EXPECT_EQ(globals::SelectedNumber, c.empty ? QString() : fileNo(2)) << c.what;
    }

    // Through the prompter, as callers run it.
    prompter.dialog([](QDialog& d) {
        static_cast<TDlg_SearchFile&>(d).Button1->click();
        return d.result();
    });
    EXPECT_EQ(Prompter::instance().execDialog(dlg), ui::mrYes);
}

TEST_F(SearchFileFixture, EachShowingListsAgainAndReturnsToTheLastChoice)
{
    TDlg_SearchFile dlg;
    dlg.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    dlg.show();
    dlg.srch_FileSearch->setText("12");
    dlg.btnSearchOk->click();
    ASSERT_EQ(globals::SelectedNumber, fileNo(12));

    // Another workstation opens file 55; this one has work of its own
    // pending in the posting transaction.
    db::ConnectionPtr other = db.attachAnother();
    {
        Transaction t(other, TxKind::ReadCommitted);
        exec(t, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')", {fileNo(55)});
        t.commit();
    }
    // This insert stays uncommitted in dbtr_QuillMar while the dialog is shown again.
    exec(*module.dbtr_QuillMar, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')", {fileNo(66)});

    // Showing again reloads the list, so file 55, committed elsewhere, appears. The focus returns
    // to the last chosen file, 12, with its number in the edit.
    dlg.show();
    EXPECT_TRUE(listed(dlg).count("55"));
    EXPECT_EQ(dlg.chosenFileNumber(), fileNo(12));
    EXPECT_EQ(dlg.srch_FileSearch->text(), "12");
    // Nothing of this workstation was committed by the showing.
    {
        // The other attachment sees only committed rows, so a count of 0 shows that the showing
        // did not commit file 66.
        Transaction t(other, TxKind::ReadCommitted);
        EXPECT_EQ(queryValue(t, "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {fileNo(66)}).toInt(), 0);
    }
    // The rollback drops the pending insert of file 66.
    module.dbtr_QuillMar->rollback();

    // After Exit, the highest number is focused and the edit is empty.
    dlg.btn_SearchExit->click();
    dlg.show();
    EXPECT_EQ(dlg.chosenFileNumber(), fileNo(120));
    EXPECT_EQ(dlg.srch_FileSearch->text(), "");
}

TEST_F(SearchFileFixture, AnEmptyListChoosesNothing)
{
    {
        Transaction t(db.conn(), TxKind::ReadCommitted);
        // With every file Open, the closed-files caption lists nothing.
        exec(t, "UPDATE TFILE SET STATUS = 'Open'");
        t.commit();
    }
    TDlg_SearchFile dlg;
    dlg.setWindowTitle(TDlg_SearchFile::kClosedFilesCaption);
    globals::SelectedNumber = fileNo(12);
    dlg.show();
    EXPECT_EQ(dlg.gridModel->rowCount(), 0);
    test::typeText(dlg.srch_FileSearch, "7");
    // Enter with "7" and no rows gives the not-found prompt and leaves the dialog open.
    test::pressEnter(dlg.srch_FileSearch);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompter.lastText(), "This File Number does not exit");
    // Open with nothing listed still closes with mrOk, but SelectedNumber is emptied.
    dlg.btnSearchOk->click();
    EXPECT_EQ(dlg.result(), ui::mrOk);
    EXPECT_EQ(globals::SelectedNumber, QString());
}

TEST_F(SearchFileFixture, MovedColumnsStillReturnTheFileNumber)
{
    TDlg_SearchFile dlg;
    dlg.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    ui::DataGrid* g = dlg.dxDBGrid1;
    // The client column moves to the front and the file number to the end, and alice saves this
    // layout.
    g->moveColumn(g->columnOf("LASTNAME"), 0);
    g->moveColumn(g->columnOf("FILENUMBER"), g->horizontalHeader()->count() - 1);
    dlg.btn_SearchSaveGrid->click();

    // A new instance gets the saved order when it is shown.
    TDlg_SearchFile again;
    again.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    again.show();
    ASSERT_EQ(again.dxDBGrid1->columnsInViewOrder().first(), again.dxDBGrid1->columnOf("LASTNAME"));
    ASSERT_EQ(again.dxDBGrid1->columnsInViewOrder().last(), again.fileNumberColumn());
    // The search runs in the client column, yet the result comes from the file number column, now
    // last: clark gives file 12.
    again.dxDBGrid1->headerClick(again.dxDBGrid1->columnOf("LASTNAME"));
    test::typeText(again.srch_FileSearch, "clark");
    test::pressEnter(again.srch_FileSearch);
    EXPECT_EQ(again.result(), ui::mrOk);
    EXPECT_EQ(globals::SelectedNumber, fileNo(12));
}

TEST_F(SearchFileFixture, EachUserHasTheirOwnLayout)
{
    // Logical column indices are captured before any move, so they name the same columns
    // throughout.
    TDlg_SearchFile kept;
    kept.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    ui::DataGrid* g = kept.dxDBGrid1;
    const int client = g->columnOf("LASTNAME"), status = g->columnOf("STATUS"), ref = g->columnOf("REFERENCE");
    const QList<int> defaultOrder = g->columnsInViewOrder();

    // alice: Client first, a wide Reference, sorted by Client.
    kept.show();
    // alice's layout: client column first, Reference 200 wide and sorted by client. It is saved,
    // then Exit.
    g->moveColumn(client, 0);
    g->setColumnWidth(ref, 200);
    g->headerClick(client);
    kept.btn_SearchSaveGrid->click();
    kept.btn_SearchExit->click();
    const QList<int> aliceOrder = g->columnsInViewOrder();

    // Log-off; bob has no layout yet and gets the design one.
    globals::CurrentUser = "bob";
    // Showing with a different CurrentUser reloads the layout for that user. bob has none saved,
    // so he gets the design order, Reference at 123 and the number sort with 120 first.
    kept.show();
    EXPECT_EQ(kept.layoutUser(), "bob");
    EXPECT_EQ(g->columnsInViewOrder(), defaultOrder);
    EXPECT_EQ(g->columnWidth(ref), 123);
    EXPECT_EQ(kept.chosenFileNumber(), fileNo(120)); // number order, highest first
    g->moveColumn(status, 0);
    // bob's move is saved under his own name.
    kept.btn_SearchSaveGrid->click();
    kept.btn_SearchExit->click();
    const QList<int> bobOrder = g->columnsInViewOrder();

    // alice again: her layout is back, sort included.
    globals::CurrentUser = "alice";
    kept.show();
    // alice's order, width and sort key come back on the next showing.
    EXPECT_EQ(g->columnsInViewOrder(), aliceOrder);
    EXPECT_EQ(g->columnWidth(ref), 200);
    ASSERT_EQ(g->sortKeys().size(), 1);
    EXPECT_EQ(g->sortKeys().first(), (ui::SortKey{client, Qt::AscendingOrder}));
    // Sorted by client, "adams" comes before Brown, brownlow and Clark, so the sort ignores case;
    // plain character codes would put "Brown" first.
    EXPECT_EQ(g->displayText(0, client), "adams");

    // A search created for bob loads bob's.
    globals::CurrentUser = "bob";
    // A dialog constructed while bob is the user loads bob's layout before it is ever shown.
    TDlg_SearchFile fresh;
    EXPECT_EQ(fresh.dxDBGrid1->columnsInViewOrder(), bobOrder);

    // Each user's layout is kept in its own INI section named SearchGrid- followed by the user
    // name.
    const IniFile ini(iniPath("C:\\MyINI.INI"));
    EXPECT_TRUE(ini.sectionExists("SearchGrid-alice"));
    EXPECT_TRUE(ini.sectionExists("SearchGrid-bob"));
}
