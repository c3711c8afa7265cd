// The database maintenance window driven through its controls: the three
// lookup pages' edit cycles on rows chosen by place, the postcode captions
// and the postcode import.
#include "core/data_module.h"
#include "admin/db_maint_form.h"
#include "core/globals.h"
#include "engine/postcode_import.h"
#include "support/key_input.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/write_file.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Each test gets a temporary database, a data module attached to it and published through dm, and
// a scripted prompter in scope. The window exists only after open(); the QPointer goes null if it
// is deleted, so the destructor deletes it only if it is still there.
struct DBMaintWindow : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    QTemporaryDir dir;
    QPointer<Tfrm_DBMaint> window;

    DBMaintWindow()
    {
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
    }
    ~DBMaintWindow() override
    {
        // The window is deleted while dm still points at the module.
        delete window.data();
        dm = nullptr;
        globals::resetGlobals();
    }
    void open() { window = new Tfrm_DBMaint; }
    // Each statement is committed at once, so a window opened afterwards reads it.
    void sql(const QString& statement)
    {
        db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
        db::exec(t, statement);
        t.commit();
    }
    // Returns every row of the query as a list of column values, the form the tests compare
    // against.
    QList<QVariantList> stored(const QString& query)
    {
        db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
        return db::queryRows(t, query);
    }
    // A real press and release at the tab's centre, so the page change runs as a user's click
    // would, not through setCurrentIndex.
    void clickTab(int index)
    {
        QTabBar* bar = window->PageControl1->tabBar();
        const QPoint at = bar->tabRect(index).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(bar, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(bar, &release);
    }
    // Selects all, deletes with a key press and types the new text, so the edit receives keyboard
    // input rather than setText.
    void retype(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        test::pressKey(edit, Qt::Key_Delete);
        test::typeText(edit, text);
    }
    // Writes the bytes to postcodes.csv in the temporary folder; the returned string is what the
    // tests put in the file edit.
    QString file(const QByteArray& bytes)
    {
        return test::writeFile(dir.filePath(QStringLiteral("postcodes.csv")), bytes);
    }
};

} // namespace

// Choosing the page in code leaves the default captions. Only after the user clicks away and back
// does the page take the office's names from CONTROL.
TEST_F(DBMaintWindow, PostcodeCaptionsFollowTheOfficeOnceTheUserChoosesThePage)
{
    sql("UPDATE CONTROL SET POSTCODENAME = 'Zip', SUBURBNAME = 'Town', STATENAME = 'County'");
    open();
    window->selectPage("ts_Postcodes");
    EXPECT_EQ(window->PageControl1->currentWidget(), window->ts_Postcodes);
    EXPECT_EQ(window->btn_BeginPostcodeUpdate->text(), "Begin Postcode Update");
    // Clicking tab 2 first makes the click on tab 1, the postcodes page, a real change of page.
    clickTab(2);
    clickTab(1);
    EXPECT_EQ(window->btn_BeginPostcodeUpdate->text(), "Begin Zip Update");
    EXPECT_EQ(window->lbl_APU->text(), "Automatic Zip Update");
    EXPECT_EQ(window->lbl_Suburb->text(), "Town");
    EXPECT_EQ(window->lbl_State->text(), "County");
}

// Two postcodes share a suburb and two documents share a name; each edit and delete must reach
// only the row chosen in the list.
TEST_F(DBMaintWindow, ARepeatedSuburbOrNameIsEditedAndDeletedByItsOwnRow)
{
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('2042', 'Newtown', 'NSW')");
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('3220', 'Newtown', 'VIC')");
    sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Deed')");
    sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Deed')");
    open();
    const auto postcodes = [&] {
        return stored("SELECT POSTCODE, STATE FROM POSTCODE ORDER BY POSTCODE");
    };

    // Nothing chosen: the empty text on yellow; a chosen row on the usual colour.
    const auto mostlyYellow = [](QComboBox* box) {
        const QImage image = box->grab().toImage();
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                yellow += image.pixelColor(x, y).blue() < 100 && image.pixelColor(x, y).green() > 200;
        return yellow * 2 > image.width() * image.height();
    };
    EXPECT_EQ(window->dbcbo_Postcode->currentIndex(), -1);
    EXPECT_TRUE(mostlyYellow(window->dbcbo_Postcode));
    window->dbcbo_Postcode->setCurrentIndex(0);
    EXPECT_FALSE(mostlyYellow(window->dbcbo_Postcode));

    // The second Newtown, whichever the list shows second.
    const int second = window->dbcbo_Postcode->findText("Newtown  VIC  3220");
    ASSERT_GE(second, 0);
    window->dbcbo_Postcode->setCurrentIndex(second);
    window->btnPCodesEdit->click();
    ASSERT_TRUE(window->dbedState->isEnabled());
    retype(window->dbedState, "Vic.");
    window->btnPCodesSave->click();
    // Only the VIC row changed; the NSW Newtown kept its state.
    EXPECT_EQ(postcodes(), (QList<QVariantList>{{"2042", "NSW"}, {"3220", "Vic."}}));
    EXPECT_FALSE(window->dbedState->isEnabled());

    window->dbcbo_Postcode->setCurrentIndex(window->dbcbo_Postcode->findText("Newtown  Vic.  3220"));
    window->btnPCodesDelete->click(); // at once, no question
    EXPECT_EQ(postcodes(), (QList<QVariantList>{{"2042", "NSW"}}));
    EXPECT_EQ(window->dbcbo_Postcode->count(), 1);

    // Index 1 is one of the two equal Deed rows; only that row is renamed.
    window->dbcbo_Document->setCurrentIndex(1);
    window->btn_DocEdit->click();
    retype(window->dbed_DocDescription, "Deed of Trust");
    window->btn_DocSave->click();
    EXPECT_EQ(stored("SELECT DOCUMENT FROM DOCTYPE ORDER BY DOCUMENT"),
              (QList<QVariantList>{{"Deed"}, {"Deed of Trust"}}));
    window->dbcbo_Document->setCurrentIndex(window->dbcbo_Document->findText("Deed of Trust"));
    prompter.answer(BtnYes);
    window->btn_DocDelete->click();
    // Unlike a postcode, a document is deleted only after a question, answered by the Yes queued
    // above.
    EXPECT_EQ(prompter.texts(), QStringList{"Delete document Deed of Trust! are you sure ?"});
    EXPECT_EQ(stored("SELECT DOCUMENT FROM DOCTYPE"), (QList<QVariantList>{{"Deed"}}));
}

TEST_F(DBMaintWindow, EditCycleMessages)
{
    sql("INSERT INTO FILETYPE (FILETYPE) VALUES ('Conveyance')");
    sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Will')");
    open();
    // Each button is found again by its object name, so code that looks buttons up by name reaches
    // these same widgets.
    for (QPushButton* b : {window->btn_DocSave, window->btnPCodesDelete, window->btn_FileTypeHelp})
        EXPECT_EQ(window->findChild<QPushButton*>(b->objectName()), b);
    EXPECT_EQ(window->btnPCodesDelete->objectName(), "btnPCodesDelete");
    // Edit with nothing chosen; the file-types page edits its current row.
    window->btn_DocEdit->click();
    window->btnPCodesEdit->click();
    window->btn_FileTypeEdit->click();
    EXPECT_EQ(prompter.texts(), (QStringList{kSelectDocumentType, kSelectPostcode}));
    EXPECT_FALSE(window->dbed_DocDescription->isEnabled());
    EXPECT_TRUE(window->dbed_TypeDescription->isEnabled());
    window->btn_FileTypeCancel->click();
    EXPECT_FALSE(window->dbed_TypeDescription->isEnabled());

    // Save checks.
    prompter.clear();
    window->btn_DocAdd->click();
    // An empty document, then an empty postcode, then a postcode without a suburb each give one
    // message, and nothing is stored.
    window->btn_DocSave->click();
    window->btn_DocCancel->click();
    window->btnPCodesAdd->click();
    window->btnPCodesSave->click();
    test::typeText(window->dbedPostcode, "2000");
    window->btnPCodesSave->click();
    window->btnPCodesCancel->click();
    EXPECT_EQ(prompter.texts(), (QStringList{kEnterDocumentName, kEnterPostcode, kEnterSuburb}));
    // The one stored Will is still the only document, and no postcode was added.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCTYPE"), (QList<QVariantList>{{1}}));
    EXPECT_EQ(stored("SELECT COUNT(*) FROM POSTCODE"), (QList<QVariantList>{{0}}));

    // A row another workstation holds.
    prompter.clear();
    db::ConnectionPtr other = db.attachAnother();
    // The other connection's uncommitted update holds every DOCTYPE row, so the window's edit
    // finds its row busy.
    db::Transaction theirs(other, db::TxKind::ReadCommitted);
    db::exec(theirs, "UPDATE DOCTYPE SET DOCUMENT = DOCUMENT");
    window->dbcbo_Document->setCurrentIndex(0);
    window->btn_DocEdit->click();
    EXPECT_EQ(prompter.texts(), QStringList{kDocumentTypeBusy});
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Information);
    EXPECT_FALSE(window->dbed_DocDescription->isEnabled());
    theirs.rollback();
}

// The window lists the whole postcode table even when the shared query holds a narrower statement,
// and after each import it reloads the list and shows the counts.
TEST_F(DBMaintWindow, ImportListsTheWholeTableAndShowsItsCounts)
{
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('2000', 'Sydney', 'NSW')");
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('2600', 'Canberra', 'ACT')");
    // The postcode lookup leaves its own statement in the shared query.
    dm->qry_Postcode->setSql("SELECT * FROM POSTCODE WHERE POSTCODE = '2000'");
    open();
    EXPECT_EQ(window->dbcbo_Postcode->count(), 2);

    window->btn_BeginPostcodeUpdate->click();
    // The first click has no file and only asks for one; the second asks the update question,
    // answered No, so the list is unchanged.
    prompter.answer(BtnNo);
    window->ed_PostcodeFile->setText(file("Pcode,Suburb,State\n3000,Melbourne,VIC\n2000,Sydney,NSW\n"));
    window->btn_BeginPostcodeUpdate->click();
    EXPECT_EQ(prompter.texts(), (QStringList{kSelectPostcodeFile, kAboutToUpdatePostcodes}));
    EXPECT_EQ(window->dbcbo_Postcode->count(), 2);

    prompter.clear();
    prompter.answer(BtnYes);
    window->btn_BeginPostcodeUpdate->click();
    EXPECT_EQ(prompter.texts(), (QStringList{kAboutToUpdatePostcodes, trust::kPostcodeImportDone}));
    // The file's two lines after the header: 3000 is new, and 2000 matches a stored row exactly,
    // so 1 is new, 0 are updated, and the list grows from 2 to 3.
    EXPECT_EQ(window->lblPostCount->text(), "Record Count = 2");
    EXPECT_EQ(window->lblPostUpdate->text(), "Postcodes Updated = 0");
    EXPECT_EQ(window->lblPostNew->text(), "New Postcodes = 1");
    EXPECT_EQ(window->dbcbo_Postcode->count(), 3);

    // A short line stops the import with its number; the rows before it stay.
    prompter.clear();
    prompter.answer(BtnYes);
    window->ed_PostcodeFile->setText(file("4000,Brisbane,QLD\n5000,Adelaide\n6000,Perth,WA\n"));
    window->btn_BeginPostcodeUpdate->click();
    EXPECT_EQ(prompter.texts(),
              (QStringList{kAboutToUpdatePostcodes,
                           "Line 2 of the postcode file has fewer than three fields; the import stopped there."}));
    EXPECT_EQ(window->dbcbo_Postcode->count(), 4);

    // A missing file.
    prompter.clear();
    prompter.answer(BtnYes);
    const QString missing = dir.filePath("missing.csv");
    window->ed_PostcodeFile->setText(missing);
    window->btn_BeginPostcodeUpdate->click();
    // A missing file still ends with the done message, and both counts show zero.
    EXPECT_EQ(prompter.texts(), (QStringList{kAboutToUpdatePostcodes, "Error Accessing File " + missing + ", check the file!",
                                             trust::kPostcodeImportDone}));
    EXPECT_EQ(window->lblPostCount->text(), "Record Count = 0");
    EXPECT_EQ(window->lblPostNew->text(), "New Postcodes = 0");
}

// The window is shown and made active so focus moves take effect; Enter moves to the next control
// and Shift+Enter moves back.
TEST_F(DBMaintWindow, EnterMovesToTheNextControlAndShiftEnterBack)
{
    open();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    window->btn_DocAdd->click();
    window->dbed_DocDescription->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window->dbed_DocDescription);
    test::pressEnter(window->dbed_DocDescription);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, window->dbed_DocDescription);
    ASSERT_NE(next, nullptr);
    test::pressKey(next, Qt::Key_Return, QStringLiteral("\r"), Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window->dbed_DocDescription);
    // The add started above is cancelled before the window is deleted.
    window->btn_DocCancel->click();
}
