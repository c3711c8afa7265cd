#include "office/register_office_windows.h"

#include "core/main_form.h"
#include "core/window_registry.h"
#include "office/area_calculator.h"
#include "office/browser_window.h"
#include "office/daily_agenda.h"
#include "office/day_calculator.h"
#include "office/document_register_window.h"
#include "office/length_calculator.h"
#include "office/report_window.h"
#include "platform/seams/prompter.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace qm {

namespace {
// The calculators: modal, created, shown and freed by the command.
template <class Dialog>
QWidget* runCalculator(QWidget* mdiParent, const QString&)
{
    Dialog dialog(mdiParent ? mdiParent->window() : nullptr);
    Prompter::instance().execDialog(dialog);
    return nullptr;
}
} // namespace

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

void registerOfficeWindows()
{
    auto& windows = WindowRegistry::instance().windows;
    windows[QStringLiteral("TDlg_DayCalculator")] = runCalculator<TDlg_DayCalculator>;
    windows[QStringLiteral("TDlg_LengthCalculator")] = runCalculator<TDlg_LengthCalculator>;
    windows[QStringLiteral("TDlg_AreaCalculator")] = runCalculator<TDlg_AreaCalculator>;
    windows[QStringLiteral("Tfrm_Browser")] = [](QWidget* mdiParent, const QString&) -> QWidget* {
        auto* area = qobject_cast<QMdiArea*>(mdiParent);
        if (!area && mdiParent)
            area = mdiParent->findChild<QMdiArea*>();
        return Tfrm_Browser::open(area);
    };
    // The main window's reporting commands.
    windows[QStringLiteral("Tfrm_Report")] = [](QWidget* parent, const QString& handler) {
        return static_cast<QWidget*>(trust::launchMainWindowReport(handler, parent));
    };
    // A saved report the desktop could not open: beside the window that
    // asked, or beside the others when that was the main window or closed.
    WindowRegistry::instance().showTextReport = [](QWidget* from, const QString& path) {
        trust::Tfrm_Report* r = trust::textReportWindow(path);
        if (!r)
            return;
        if (from && from != frm_MainForm)
            trust::presentAsMdiChild(from, r);
        else
            reportsBesideTheWindow().present(r);
    };
    // The daily agenda (one at a time).
    windows[QStringLiteral("Tfrm_DailyAgenda")] = [](QWidget* mdiParent, const QString&) -> QWidget* {
        if (QMdiArea* area = mdiAreaOf(mdiParent))
            for (QMdiSubWindow* sub : area->subWindowList())
                if (qobject_cast<trust::Tfrm_DailyAgenda*>(sub->widget())) {
                    area->setActiveSubWindow(sub);
                    return sub;
                }
        return new trust::Tfrm_DailyAgenda;
    };
    // The document tracking register: every other window closed first, then maximised.
    windows[QStringLiteral("Tfrm_DocumentRegister")] = [](QWidget* mdiParent, const QString&) {
        const trust::ReportContext reports = reportsBesideTheWindow();
        QMdiArea* area = mdiAreaOf(mdiParent);
        if (area)
            area->closeAllSubWindows();
        return showMaximised(new trust::Tfrm_DocumentRegister(reports), mdiParent);
    };
}

} // namespace qm
