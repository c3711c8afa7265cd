#include "trust/register_trust_windows.h"

#include "core/window_registry.h"
#include "files/client_page.h"
#include "files/letters_page.h"
#include "files/notes_page.h"
#include "files/register_file_windows.h"
#include "letters/register_letter_windows.h"
#include "office/register_office_windows.h"
#include "platform/seams/prompter.h"
#include "trust/accounting_maint_window.h"
#include "trust/bulk_cheques.h"
#include "trust/bulk_journals_window.h"
#include "trust/bulk_receipts.h"
#include "trust/fee_wizard.h"
#include "trust/interest_wizard.h"
#include "trust/ledger_enquiry_window.h"
#include "trust/reconcile_window.h"
#include "trust/statement_run_window.h"
#include "trust/trust_page.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace qm {

void registerTrustWindows()
{
    registerFileWindows();
    registerLetterWindows();
    registerOfficeWindows();
    // The parts of the file window's pages.
    trust::registerClientPage();
    trust::TrustPage::registerPart();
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
    // The "Notes - Agenda" page of the file window.
    trust::NotesPage::registerPart();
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
}

} // namespace qm
