// The program as started: Template Maintenance opened from the main window's
// menu on the tab the command names, and a group added there.
#include "support/office_program_fixture.h"
#include "letters/template_db_form.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

using namespace qm;

namespace {
struct TemplateMaintenanceWiring : test::OfficeProgramFixture {};
} // namespace

TEST_F(TemplateMaintenanceWiring, TheMenuOpensTheNamedTabAndAGroupIsAdded)
{
    const QString templates = services->dir.filePath("Templates");
    writeIni("[Directories]\nTemplateDir=" + templates + "\n");
    start();
    markOfficeSetUp();
    logOn();
    QAction* command = w->command("TemplateGroups1");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    auto* window = qobject_cast<trust::Tfrm_TemplateDB*>(w->mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Template Maintenance");
    EXPECT_EQ(window->PageControl1->currentWidget()->objectName(), "TemplateGroups");

    window->btn_GroupAdd->click();
    window->DBEdit2->setText("Wills");
    window->dbedGroupSubDir->setText("Wills");
    window->btn_GroupSave->click();
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
    EXPECT_EQ(value("SELECT TEMPLATESUBDIRECTORY FROM LGROUP WHERE GROUPDESCRIPTION = 'Wills'").toString(), "Wills");
    EXPECT_TRUE(QDir(templates + "/Wills").exists());

    // Another of its commands closes the open windows first (when the user
    // agrees) and opens it on that tab, with the group just added.
    prompter.answer(BtnYes);
    w->command("Templates1")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    window = qobject_cast<trust::Tfrm_TemplateDB*>(w->mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PageControl1->currentWidget()->objectName(), "Templates");
    EXPECT_NE(window->dbcbo_TemplateGroups->findText("Wills"), -1);
}
