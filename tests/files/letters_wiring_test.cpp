// The program as started: a file opened from the main window, and a letter
// made on its "Forms && Letters" page and printed.
#include "core/globals.h"
#include "platform/db/firebird.h"
#include "support/docx_fixture.h"
#include "support/office_program_fixture.h"
#include "files/file_window.h"
#include "letters/letter_audit_dialog.h"
#include "files/letters_page.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>

using namespace qm;

namespace {
// The fixture adds nothing to OfficeProgramFixture; it only gives these tests their own name.
struct LettersWiring : test::OfficeProgramFixture {};
} // namespace

TEST_F(LettersWiring, ALetterIsMadeAndPrintedOnAFileOpenedFromTheMainWindow)
{
    // The group row below names the subfolder 'Sales' and the letter names its template
    // 'contract', so the file written here is the one the letter is built from.
    const QString templates = services->dir.filePath("Templates");
    QDir().mkpath(templates + "/Sales");
    QFile t(templates + "/Sales/contract.dot");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    // The template holds "File " followed by a field F whose shown result is "(File)", so making
    // the letter has a field to fill.
    t.write(test::makeDocx(test::paragraph(test::textRun("File ") + test::complexField(" F ", "(File)")), true));
    t.close();
    writeIni("[Directories]\nTemplateDir=" + templates + "\n");
    // The file number is stored padded to ten characters, while the search below is given "7"; the
    // LASSIGN count later uses the padded form.
    sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, OPENEDBY) VALUES (?, ?, ?, ?)",
        {"         7", "AB", "Open", "Administrator"});
    sql("INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY) VALUES ('Sale', 'Sales')");
    // NOVARS is 1 to match the single LVARS row inserted next.
    sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS) "
        "VALUES (1, 'Sale', 'Contract', 'contract', 1)");
    // Variable 1 of letter 1 takes FILENUMBER from the FILE table.
    sql("INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER, FIELDDESCRIPTION, TABLEDESC, TABLENAME, REFNO) "
        "VALUES (1, 1, 'FILENUMBER', 'File', 'FILE', 0)");
    // Starting, marking the office as set up and logging on all come before the search that opens
    // the file window.
    start();
    markOfficeSetUp();
    logOn();
    globals::SelectedNumber = "7";
    // With SelectedNumber set, a search from Caller opens the file as the one MDI subwindow.
    w->Search(Tfrm_MainForm::SearchFrom::Caller);
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
    ASSERT_NE(file, nullptr);
    file->PageControl1->setCurrentIndex(static_cast<int>(trust::FilePage::Letters));
    trust::LettersPage* page = trust::LettersPage::of(*file);
    ASSERT_NE(page, nullptr);

    // The search is recursive because the letter sits below its group in the tree; exactly one
    // item must match.
    const auto found = page->TV->findItems("Contract", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    page->TV->setCurrentItem(found.first());
    // The next dialog is scripted to be the letter audit dialog and is saved; the dynamic_cast to
    // a reference throws if any other dialog appears.
    prompter.dialog([](QDialog& d) {
        dynamic_cast<trust::TDlg_LetterAudit&>(d).btn_Save->click();
        return d.result();
    });
    page->btn_CreateLetter->click();
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
    // Making the letter adds one LASSIGN row for the padded file number and one child under the
    // first item of TV2.
    EXPECT_EQ(value("SELECT COUNT(*) FROM LASSIGN WHERE FILENO = '         7'").toInt(), 1);
    ASSERT_EQ(page->TV2->topLevelItem(0)->childCount(), 1);

    // The sink's default printer name is set before printing.
    sink.defaultName = "Office";
    page->btnLetterPrint->click();
    ASSERT_EQ(sink.jobs.size(), 1u);
    // The one print job takes its title from the letter's line in TV2, and printing stamps
    // DATELASTPRINT.
    EXPECT_EQ(sink.jobs[0].title, page->TV2->topLevelItem(0)->child(0)->text(0));
    EXPECT_FALSE(value("SELECT DATELASTPRINT FROM LASSIGN").isNull());
}
