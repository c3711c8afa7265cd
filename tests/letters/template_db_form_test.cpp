// Template Maintenance driven through its controls on a real database: the
// letter wizard over a temporary folder of templates, the group and
// precedent tabs, the printed field list and the import audit's Save.
#include "core/data_module.h"
#include "core/globals.h"
#include "platform/db/firebird.h"
#include "platform/ui/modal_result.h"
#include "support/docx_fixture.h"
#include "support/fake_office_print_services.h"
#include "support/memory_print_sink.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "letters/template_audit_dialog.h"
#include "letters/template_db_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;
using letters::WizardPage;

namespace {

// Each test gets its own ini folder, temporary database, data module and scripted prompter.
// Members are built in declaration order, so the prompter exists before scope installs it, and
// sink exists before services is built on it.
struct TemplateDBTest : ::testing::Test {
    QTemporaryDir iniDir;
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices services{sink};
    QString templates;
    // Holds the form so the destructor can reset it while the module and globals are still set up.
    std::unique_ptr<Tfrm_TemplateDB> w;

    TemplateDBTest()
    {
        // The ini folder is pointed at this test's empty temporary directory before the globals
        // are reset.
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        // Ends in a slash so tests can add a relative path with plain concatenation, as in
        // templates + "Import".
        templates = services.dir.filePath("templates") + "/";
        globals::TemplateDir = templates;
        // Seeds the one group the tests use. Its subfolder is also "Clients", so a precedent
        // linked into it is expected as a copy under templates + "Clients/".
        sql("INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY) VALUES ('Clients', 'Clients')");
    }
    ~TemplateDBTest() override
    {
        // Fails the test when the form raised any prompt that no test had scripted, and joins
        // their texts into the message.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        // The form is destroyed before dm is cleared and the globals are reset.
        w.reset();
        dm = nullptr;
        globals::resetGlobals();
        qunsetenv("QUILLMAR_INI_DIR");
    }
    // Commits the statement at once on the same connection the form is given.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        db::exec(tx, text, params);
        tx.commit();
    }
    // A fresh read-committed transaction, so rows the form has committed are seen.
    QList<QVariantList> rows(const QString& text)
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        return db::queryRows(tx, text);
    }
    // Writes a docx whose body is the given fragment to the template folder, making any missing
    // parent folders. A failed open ends only this helper, not the test.
    void writeTemplate(const QString& relative, const QString& body)
    {
        const QString path = templates + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::makeDocx(test::paragraph(body), true));
    }
    Tfrm_TemplateDB& open()
    {
        w = std::make_unique<Tfrm_TemplateDB>(db.conn(), services.office, sink);
        // With delete-on-close off, closing the form never deletes the widget the unique_ptr still
        // owns.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return *w;
    }
    // Qt emits activated only for user picks, not for setCurrentIndex, so it is emitted here to
    // run the form's handler as a click would. For a text not in the box, findText gives -1 and
    // the box is left empty.
    static void choose(QComboBox* box, const QString& text)
    {
        box->setCurrentIndex(box->findText(text));
        emit box->activated(box->currentIndex());
    }
    // Builds a handler for the prompter's next dialog. The dynamic_cast on a reference throws if
    // some other dialog shows up. The optional checks run first, then Save is clicked and the
    // dialog's result is returned.
    static std::function<int(QDialog&)> saveAudit(std::function<void(TDlg_TemplateAudit&)> check = {})
    {
        return [check](QDialog& d) {
            auto& audit = dynamic_cast<TDlg_TemplateAudit&>(d);
            if (check)
                check(audit);
            audit.btn_AcceptSave->click();
            return d.result();
        };
    }
};

} // namespace

// The three top-level templates differ only in the case of their extension. All three are listed,
// so the match ignores case. d.dot sits one folder down and is left out.
TEST_F(TemplateDBTest, TheWizardLinksTheTickedTemplatesOfAFolder)
{
    writeTemplate("Import/a.dot", test::formTextField("f", "(Client Lastname)"));
    writeTemplate("Import/B.DOT", test::textRun("No fields"));
    writeTemplate("Import/c.Dot", test::formTextField("f", "(I/We)"));
    writeTemplate("Import/sub/d.dot", test::formTextField("f", "(Client Lastname)"));
    Tfrm_TemplateDB& t = open();
    // On the first page there is nothing to go back to or repeat, so Exit reads Cancel.
    EXPECT_FALSE(t.btn_Back->isEnabled());
    EXPECT_FALSE(t.btn_Again->isEnabled());
    EXPECT_TRUE(t.btn_Next->isEnabled());
    EXPECT_EQ(t.btn_Exit->text(), "Cancel");

    t.btn_Next->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::DriveScan);
    // Next stays disabled on the scan page until a folder or template is chosen.
    EXPECT_FALSE(t.btn_Next->isEnabled());
    t.btn_SelectDirectory->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::SelectDrives);
    // The folder box starts at the global template folder.
    EXPECT_EQ(QDir(t.DirectoryListBox1->text()), QDir(templates));
    t.DirectoryListBox1->setText(templates + "Import");
    t.btn_SelectAll->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::SelectDatabases);
    ASSERT_EQ(t.GFXListBox3->count(), 3); // the sub-folder is not searched
    t.GFXListBox3->item(2)->setCheckState(Qt::Unchecked); // c.Dot

    t.btn_Next->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::GroupSelection);
    choose(t.cbo_WizardGroup, "Clients");
    t.btn_Next->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::BeginUpdate);
    EXPECT_FALSE(t.btn_Next->isEnabled());
    // One dialog is scripted per ticked template, and they are answered in order. B comes first,
    // with no fields, then a with its one field, matching the LETTERNUMBER order checked below.
    prompter.dialog(saveAudit([](TDlg_TemplateAudit& a) {
        EXPECT_EQ(a.edt_LetterName->text(), "B");
        EXPECT_EQ(a.mem_Errors->toPlainText(), "No errors detected");
        EXPECT_EQ(a.edt_FieldsFound->text(), "0");
        EXPECT_EQ(a.sg_Audit->rowCount(), 0);
        EXPECT_EQ(a.dbl_Group->currentText(), "Clients");
    }));
    prompter.dialog(saveAudit([](TDlg_TemplateAudit& a) { EXPECT_EQ(a.sg_Audit->rowCount(), 1); }));
    t.btn_BeginImport->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::Completed);
    // NOVARS counts the merged fields. a has one form field, "(Client Lastname)", which is stored
    // in LVARS as LASTNAME. B has none.
    EXPECT_EQ(rows("SELECT LETTERNAME, LETTERTEMPLATENAME, LETTERGROUP, NOVARS, NOSKIPS FROM LETTER ORDER BY LETTERNUMBER"),
              (QList<QVariantList>{{"B", "B", "Clients", 0, 0}, {"a", "a", "Clients", 1, 0}}));
    EXPECT_EQ(rows("SELECT L.LETTERNAME, V.FIELDDESCRIPTION FROM LVARS V JOIN LETTER L ON L.LETTERNUMBER = "
                   "V.LETTERNUMBER"),
              (QList<QVariantList>{{"a", "LASTNAME"}}));
    // Letter creation looks in the group's folder.
    EXPECT_TRUE(QFile::exists(templates + "Clients/B.dot"));
    EXPECT_TRUE(QFile::exists(templates + "Clients/a.dot"));
    // The precedent list now shows the two letters just linked.
    EXPECT_EQ(t.DBLookupList1->count(), 2);

    EXPECT_TRUE(t.btn_Again->isEnabled());
    // Again goes back to the scan page with the list of found templates emptied.
    t.btn_Again->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::DriveScan);
    EXPECT_EQ(t.GFXListBox3->count(), 0);
}

// The two templates are picked one at a time through file prompts, using the first and second
// select buttons.
TEST_F(TemplateDBTest, StopLinkingAsksBeforeTheNextTemplate)
{
    writeTemplate("one.dot", test::textRun("x"));
    writeTemplate("two.dot", test::textRun("y"));
    Tfrm_TemplateDB& t = open();
    t.btn_Next->click();
    prompter.file(templates + "one.dot");
    t.btn_SelectTemplate->click();
    EXPECT_EQ(t.wizardPage(), WizardPage::SelectDatabases);
    EXPECT_FALSE(t.btn_SelectTemplate2->isHidden());
    prompter.file(templates + "two.dot");
    t.btn_SelectTemplate2->click();
    ASSERT_EQ(t.GFXListBox3->count(), 2);
    t.btn_Next->click();
    choose(t.cbo_WizardGroup, "Clients");
    t.btn_Next->click();
    // Runs while the first audit is open: Stop is clicked, then that audit is rejected, so nothing
    // is saved for it.
    prompter.dialog([&t](QDialog& d) {
        EXPECT_FALSE(t.btn_StopImport->isHidden());
        t.btn_StopImport->click();
        d.reject();
        return d.result();
    });
    // Answers the "stop now?" question the form asks before the next template. Yes ends the import
    // at Completed with no letters saved.
    prompter.answer(BtnYes);
    t.btn_BeginImport->click();
    EXPECT_EQ(prompter.lastText(), "Importing Templates!, stop now?");
    EXPECT_EQ(t.wizardPage(), WizardPage::Completed);
    EXPECT_TRUE(rows("SELECT LETTERNAME FROM LETTER").isEmpty());
}

// The audit is built straight over a template outside the group folder, with an empty scan. A
// different file already sits at Clients/Deed.dot.
TEST_F(TemplateDBTest, SaveNeedsAGroupAndAsksBeforeReplacingAnotherTemplate)
{
    writeTemplate("elsewhere/Deed.dot", test::formTextField("f", "(Client Lastname)"));
    writeTemplate("Clients/Deed.dot", test::textRun("someone else's"));
    letters::TemplateScan scan;
    TDlg_TemplateAudit audit(db.conn(), scan, templates + "elsewhere/Deed.dot", {});
    // The name comes from the file name without its extension and cannot be edited.
    EXPECT_EQ(audit.edt_TemplateName->text(), "Deed");
    EXPECT_TRUE(audit.edt_TemplateName->isReadOnly());
    audit.btn_AcceptSave->click();
    // Save with no group chosen gives a warning.
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
    audit.dbl_Group->setCurrentIndex(audit.dbl_Group->findText("Clients"));
    // A precedent of the same name already exists in Clients, with NOVARS 9.
    sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, NOVARS) VALUES (5, 'Clients', 'Deed', 9)");
    // First pass: No to "already exists" returns to the dialog. Then Yes, and No to "Replace it",
    // leaves the result 0 and NOVARS 9. Second pass: Yes to both gives mrYes, and NOVARS becomes 0
    // because the scan holds no entries.
    for (Btn replaceFile : {BtnNo, BtnYes}) {
        prompter.answer(BtnNo); // keep the precedent of that name: back to the dialog
        audit.btn_AcceptSave->click();
        EXPECT_TRUE(prompter.lastText().contains("already exists"));
        prompter.answer(BtnYes).answer(replaceFile);
        audit.btn_AcceptSave->click();
        EXPECT_TRUE(prompter.lastText().contains("Replace it"));
        EXPECT_EQ(audit.result(), replaceFile == BtnYes ? int(ui::mrYes) : 0);
        EXPECT_EQ(rows("SELECT NOVARS FROM LETTER"), (QList<QVariantList>{{replaceFile == BtnYes ? 0 : 9}}));
    }
    // The saved precedent keeps the number of the row it replaced.
    EXPECT_EQ(audit.savedLetterNumber(), 5);
    QFile copied(templates + "Clients/Deed.dot");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    QFile source(templates + "elsewhere/Deed.dot");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The group's file now holds the source template's exact bytes.
    EXPECT_EQ(copied.readAll(), source.readAll());
}

// One merged entry and one field that is not merged give two rows. Only the merged one counts as
// found.
TEST_F(TemplateDBTest, TheAuditListsTheFieldsThatAreNotMerged)
{
    letters::TemplateScan scan;
    scan.entries.append({"Client", "CLIENT", "ClientLastname", "LASTNAME", "OK", {}, {}});
    scan.notMerged = QStringList{"(Company Name)"};
    TDlg_TemplateAudit audit(db.conn(), scan, templates + "Clients/Head.dot", {});
    ASSERT_EQ(audit.sg_Audit->rowCount(), 2);
    EXPECT_EQ(audit.sg_Audit->item(0, 2)->text(), "LASTNAME");
    EXPECT_EQ(audit.sg_Audit->item(1, 0)->text().trimmed(), "(Company Name)");
    EXPECT_EQ(audit.sg_Audit->item(1, 2)->text(), "Not merged: header/footer/text box");
    EXPECT_EQ(audit.edt_FieldsFound->text(), "1"); // only the merged fields get rows
}

// The Clients group holds precedent 3, which has one field.
TEST_F(TemplateDBTest, GroupsAreAddedRenamedWithTheirPrecedentsAndKeptWhileTheyHoldAny)
{
    sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME) VALUES (3, 'Clients', 'Welcome', 'welcome')");
    sql("INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER, FIELDDESCRIPTION) VALUES (3, 1, 'LASTNAME')");
    Tfrm_TemplateDB& t = open();
    t.showPage("TemplateGroups");
    EXPECT_EQ(t.PageControl1->currentWidget()->objectName(), "TemplateGroups");
    // Save stays disabled until Add or Edit.
    EXPECT_FALSE(t.btn_GroupSave->isEnabled());

    t.btn_GroupAdd->click();
    EXPECT_TRUE(t.btn_GroupSave->isEnabled());
    t.DBEdit2->setText("clients");
    t.dbedGroupSubDir->setText("Other");
    // "clients" is refused as taken, though its case differs from "Clients".
    t.btn_GroupSave->click();
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning); // the name is taken
    // A name of only spaces counts as no name.
    t.DBEdit2->setText("   ");
    t.dbedGroupSubDir->setText("Blank");
    t.btn_GroupSave->click();
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning); // no name
    // Neither refused save made its subfolder.
    EXPECT_FALSE(QFileInfo::exists(templates + "Blank"));
    EXPECT_FALSE(QFileInfo::exists(templates + "Other"));
    t.DBEdit2->setText("Wills");
    t.dbedGroupSubDir->setText("Wills");
    t.dbcbx_LetterInvisible->setChecked(true);
    t.btn_GroupSave->click();
    EXPECT_FALSE(t.btn_GroupSave->isEnabled());
    // With the checkbox ticked, the group is stored with DISPLAYTOUSER "T", and its folder is made
    // under the template folder.
    EXPECT_EQ(rows("SELECT TEMPLATESUBDIRECTORY, DISPLAYTOUSER FROM LGROUP WHERE GROUPDESCRIPTION = 'Wills'"),
              (QList<QVariantList>{{"Wills", "T"}}));
    EXPECT_TRUE(QDir(templates + "Wills").exists());

    // Row 0 is Clients, which is listed before Wills.
    t.dblLGroup->setCurrentRow(0); // Clients
    t.btn_GroupEdit->click();
    t.DBEdit2->setText("Customers");
    t.btn_GroupSave->click();
    // Renaming a group moves its precedents to the new name.
    EXPECT_EQ(rows("SELECT LETTERGROUP FROM LETTER"), (QList<QVariantList>{{"Customers"}}));

    t.dblLGroup->setCurrentRow(0); // Customers
    // Yes confirms the delete. Ok dismisses the "still holds" message, and the group stays because
    // precedent 3 is still in it.
    prompter.answer(BtnYes);
    prompter.answer(BtnOk);
    t.btn_GroupDelete->click();
    EXPECT_TRUE(prompter.lastText().contains("still holds"));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LGROUP"), (QList<QVariantList>{{2}}));
}

// Empty has no precedents, and Clients has precedent 3 with one field.
TEST_F(TemplateDBTest, PrecedentsOfAGroupAreRenamedAndDeletedWithTheirFields)
{
    sql("INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY) VALUES ('Empty', 'Empty')");
    sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME) VALUES (3, 'Clients', 'Welcome', 'welcome')");
    sql("INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER, FIELDDESCRIPTION) VALUES (3, 1, 'LASTNAME')");
    Tfrm_TemplateDB& t = open();
    t.showPage("Templates");
    EXPECT_EQ(t.dbcbo_TemplateGroups->currentText(), "Clients");
    EXPECT_EQ(t.currentLetterNumber(), 3);
    choose(t.dbcbo_TemplateGroups, "Empty");
    EXPECT_EQ(t.DBLookupList1->count(), 0);
    // A group with no precedents leaves the current letter number at 0.
    EXPECT_EQ(t.currentLetterNumber(), 0);

    choose(t.dbcbo_TemplateGroups, "Clients");
    // The precedent fields stay read-only until Edit is clicked.
    EXPECT_FALSE(t.DBEdit3->isEnabled());
    t.btn_TemplEdit->click();
    t.DBEdit3->setText("Hello");
    // A template name that climbs out of the folder is refused with a warning, and nothing is
    // saved.
    t.DBEdit1->setText("../hello");
    t.btn_TemplSave->click();
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
    t.DBEdit1->setText("hello");
    t.btn_TemplSave->click();
    EXPECT_EQ(rows("SELECT LETTERNAME, LETTERTEMPLATENAME FROM LETTER"), (QList<QVariantList>{{"Hello", "hello"}}));
    // A successful save disables Save again.
    EXPECT_FALSE(t.btn_TemplSave->isEnabled());

    prompter.answer(BtnYes);
    // Yes confirms the delete. The precedent's LVARS rows go with it.
    t.btn_TemplDelete->click();
    EXPECT_TRUE(rows("SELECT * FROM LETTER").isEmpty());
    EXPECT_TRUE(rows("SELECT * FROM LVARS").isEmpty());
}

TEST_F(TemplateDBTest, PrintSelectedTableFieldsPrintsOneJob)
{
    // The sink's default printer is named "Office".
    sink.defaultName = "Office";
    Tfrm_TemplateDB& t = open();
    t.showPage("PrintTemplateFields");
    // The field list opens on the Client table.
    EXPECT_EQ(t.cbo_PrintTable->currentText(), "Client");
    t.cbo_PrintTable->setCurrentText("User");
    t.btn_PrintFields->click();
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].format, print::JobFormat::Pdf);
    EXPECT_EQ(sink.jobs[0].title, "Letter Template Fields - User");
    EXPECT_TRUE(sink.jobs[0].data.startsWith("%PDF"));
    // Printing to the default printer raises no prompt.
    EXPECT_TRUE(prompter.prompts.empty());
}
