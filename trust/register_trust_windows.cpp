#include "trust/register_trust_windows.h"

#include "core/main_form.h"
#include "core/main_status_bar.h"
#include "core/register_administration_windows.h"
#include "core/window_registry.h"
#include "trust/client_page.h"
#include "trust/file_window.h"
#include "trust/fee_wizard.h"
#include "trust/file_window_host.h"
#include "trust/letters_page.h"
#include "trust/interest_wizard.h"
#include "trust/reconcile_window.h"
#include "trust/report_launchers.h"
#include "trust/setup_assistant.h"
#include "trust/trust_page.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace qm {

namespace {

QMdiArea* mdiAreaOf(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(w))
        return area;
    return w->findChild<QMdiArea*>();
}

QWidget* openFileWindow(QWidget* mdiParent, bool /*newFile: the window decides by the file's row*/)
{
    auto* window = new trust::Tfrm_Transaction;
    QPointer<trust::Tfrm_Transaction> alive(window);
    if (QMdiArea* area = mdiAreaOf(mdiParent)) {
        QMdiSubWindow* frame = area->addSubWindow(window);
        QObject::connect(area, &QMdiArea::subWindowActivated, window, [window, frame](QMdiSubWindow* active) {
            if (active == frame)
                window->FormActivate();
        });
        frame->showMaximized();
    } else {
        window->show();
    }
    if (window->FormCreate()) {
        // The frame was activated while the window was still being built.
        window->FormActivate();
        return window;
    }
    if (alive)
        alive->closeWindow(); // another build was running: this one never started
    return nullptr;
}

} // namespace

void registerTrustWindows()
{
    WindowRegistry::instance().openFileWindow = &openFileWindow;
    // What the file window asks of the main window.
    trust::FileWindowHost& host = trust::FileWindowHost::instance();
    host.ShowFileInStatusBar = [](const QString& prefix, const QString& number, const QString& description) {
        if (frm_MainForm)
            frm_MainForm->ShowFileInStatusBar(prefix, number, description);
    };
    host.ClearFileStatus = [] {
        if (frm_MainForm)
            frm_MainForm->ClearFileStatus();
    };
    host.setFilePanelEnabled = [](bool on) {
        if (frm_MainForm)
            frm_MainForm->statusPanels()->setPanel0Enabled(on);
    };
    host.setCloseEnabled = [](bool on) {
        if (frm_MainForm)
            frm_MainForm->setCloseFileEnabled(on);
    };
    host.setFileSaveEnabled = host.setCloseEnabled; // "&Close Current File" follows "Close"
    host.setCaption = [](const QString& caption) {
        if (frm_MainForm)
            frm_MainForm->setWindowTitle(caption);
    };
    // The main window's reporting commands.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_Report")] = [](QWidget* parent, const QString& handler) {
        return static_cast<QWidget*>(trust::launchMainWindowReport(handler, parent));
    };
    // The parts of the file window's pages.
    trust::registerClientPage();
    trust::TrustPage::registerPart();
    // Supervisor options, workstation options and About.
    registerAdministrationWindows();
    // The "Forms && Letters" page of the file window.
    trust::LettersPage::registerPart();
    // The interest and fee run wizards, on the page their menu item names.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_InterestWizard")] = [](QWidget* parent,
                                                                                   const QString& page) {
        return trust::RunWizard::openOnPage(new trust::Tfrm_InterestWizard, mdiAreaOf(parent), page);
    };
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_FeeWizard")] = [](QWidget* parent, const QString& page) {
        return trust::RunWizard::openOnPage(new trust::Tfrm_FeeWizard, mdiAreaOf(parent), page);
    };
    // Bank reconciliation: a maximised MDI child; its reports open beside it.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_Reconcile")] = [](QWidget* mdiParent, const QString&) {
        trust::ReportContext reports = trust::programReportContext(nullptr);
        reports.present = [](trust::Tfrm_Report* r) {
            if (frm_MainForm)
                frm_MainForm->addChildWindow(r);
            else
                r->show();
        };
        auto* window = new trust::Tfrm_Reconcile(reports);
        if (!window->FormCreate()) {
            delete window;
            return static_cast<QWidget*>(nullptr);
        }
        if (QMdiArea* area = mdiAreaOf(mdiParent)) {
            QMdiSubWindow* frame = area->addSubWindow(window);
            frame->setAttribute(Qt::WA_DeleteOnClose);
            frame->showMaximized();
        } else {
            window->setAttribute(Qt::WA_DeleteOnClose);
            window->show();
        }
        return static_cast<QWidget*>(window);
    };
    // The Easy Setup Assistant: an MDI child for supervisors, freed when closed.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_SetupAssistant")] = [](QWidget* mdiParent,
                                                                                     const QString&) {
        return trust::openSetupAssistant(mdiAreaOf(mdiParent));
    };
}

} // namespace qm
