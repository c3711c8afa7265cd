#include "trust/register_trust_windows.h"

#include "core/data_module.h"
#include "core/db_maint_form.h"
#include "core/main_form.h"
#include "core/main_status_bar.h"
#include "core/register_administration_windows.h"
#include "core/window_registry.h"
#include "platform/seams/prompter.h"
#include "trust/accounting_maint_window.h"
#include "trust/bulk_cheques.h"
#include "trust/bulk_journals_window.h"
#include "trust/bulk_receipts.h"
#include "trust/client_page.h"
#include "trust/daily_agenda.h"
#include "trust/document_register_window.h"
#include "trust/fee_wizard.h"
#include "trust/file_window.h"
#include "trust/file_window_host.h"
#include "trust/interest_wizard.h"
#include "trust/ledger_enquiry_window.h"
#include "trust/letters_page.h"
#include "trust/notes_page.h"
#include "trust/print_services.h"
#include "trust/reconcile_window.h"
#include "trust/report_launchers.h"
#include "trust/setup_assistant.h"
#include "trust/statement_run_window.h"
#include "trust/template_db_form.h"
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

// Shows `window` as a maximised MDI child of `mdiParent`'s area (a window of
// its own without one), freed when it closes.
QWidget* showMaximised(QWidget* window, QWidget* mdiParent)
{
    if (QMdiArea* area = mdiAreaOf(mdiParent)) {
        QMdiSubWindow* frame = area->addSubWindow(window);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->showMaximized();
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    return window;
}

// The program's report context, its reports shown as children of the main
// window (windows of their own without it).
trust::ReportContext reportsBesideTheWindow()
{
    trust::ReportContext reports = trust::programReportContext(nullptr);
    reports.present = [](trust::Tfrm_Report* r) {
        if (frm_MainForm)
            frm_MainForm->addChildWindow(r);
        else
            r->show();
    };
    return reports;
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
        const trust::ReportContext reports = reportsBesideTheWindow();
        auto* window = new trust::Tfrm_Reconcile(reports);
        if (!window->FormCreate()) {
            delete window;
            return static_cast<QWidget*>(nullptr);
        }
        return showMaximised(window, mdiParent);
    };
    // The "Notes - Agenda" page of the file window and the daily agenda (one at a time).
    trust::NotesPage::registerPart();
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_DailyAgenda")] = [](QWidget* mdiParent,
                                                                                const QString&) -> QWidget* {
        if (QMdiArea* area = mdiAreaOf(mdiParent))
            for (QMdiSubWindow* sub : area->subWindowList())
                if (qobject_cast<trust::Tfrm_DailyAgenda*>(sub->widget())) {
                    area->setActiveSubWindow(sub);
                    return sub;
                }
        return new trust::Tfrm_DailyAgenda;
    };
    // Bulk receipting and bulk payments: maximised MDI children.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_BulkReceipts")] = [](QWidget* parent, const QString&) {
        return showMaximised(new trust::Tfrm_BulkReceipts, parent);
    };
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_BulkCheques")] = [](QWidget* parent, const QString&) {
        return showMaximised(new trust::Tfrm_BulkCheques, parent);
    };
    // The statement run: an MDI child centred in the main window; its preview opens beside it.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_StatementRun")] = [](QWidget* mdiParent, const QString&) {
        const trust::ReportContext reports = reportsBesideTheWindow();
        auto* window = new trust::Tfrm_StatementRun(reports);
        try {
            window->FormCreate();
        } catch (const std::exception& e) {
            Prompter::instance().error(db::errorText(e));
            delete window;
            return static_cast<QWidget*>(nullptr);
        }
        QMdiArea* area = mdiAreaOf(mdiParent);
        QMdiSubWindow* frame = area ? area->addSubWindow(window) : nullptr;
        if (frame) {
            frame->show();
            const QRect free = area->viewport()->rect();
            frame->move(std::max(0, (free.width() - frame->width()) / 2),
                        std::max(0, (free.height() - frame->height()) / 2));
        } else {
            window->show();
        }
        return static_cast<QWidget*>(window);
    };
    // Bulk journals, the ledger enquiry and the holding accounts.
    auto& windows = WindowRegistry::instance().windows;
    windows[QStringLiteral("Tfrm_BulkJournals")] = [](QWidget*, const QString&) -> QWidget* {
        return new trust::Tfrm_BulkJournals;
    };
    windows[QStringLiteral("Tfrm_LedgerEnquiry")] = [](QWidget*, const QString&) -> QWidget* {
        return new trust::Tfrm_LedgerEnquiry;
    };
    windows[QStringLiteral("Tfrm_AccountingMaint")] = [](QWidget*, const QString& page) -> QWidget* {
        return new trust::Tfrm_AccountingMaint(nullptr, page);
    };
    // Template maintenance: the letter wizard, letter groups, precedents and the fields authors may use.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_TemplateDB")] = [](QWidget*,
                                                                              const QString& page) -> QWidget* {
        if (!dm || !dm->connected())
            return nullptr;
        trust::TemplatePrintServices& services = trust::programPrintServices();
        auto* window = new trust::Tfrm_TemplateDB(dm->dbQuillMar, services.office, services.sink);
        window->showPage(page);
        return window;
    };
    // The document tracking register (every other window closed first, then
    // maximised) and the database maintenance window on its menu's page.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_DocumentRegister")] = [](QWidget* mdiParent,
                                                                                      const QString&) {
        const trust::ReportContext reports = reportsBesideTheWindow();
        QMdiArea* area = mdiAreaOf(mdiParent);
        if (area)
            area->closeAllSubWindows();
        return showMaximised(new trust::Tfrm_DocumentRegister(reports), mdiParent);
    };
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_DBMaint")] = [](QWidget* mdiParent, const QString& page) {
        auto* window = new Tfrm_DBMaint(mdiParent ? mdiParent->window() : nullptr);
        window->selectPage(page);
        window->show();
        return static_cast<QWidget*>(nullptr); // a window of its own, not an MDI child
    };
    // The Easy Setup Assistant: an MDI child for supervisors, freed when closed.
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_SetupAssistant")] = [](QWidget* mdiParent,
                                                                                     const QString&) {
        return trust::openSetupAssistant(mdiAreaOf(mdiParent));
    };
}

} // namespace qm
