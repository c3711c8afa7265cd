/*
 * Fills the window's three hooks with the fix dialog, a read-only server log viewer and the masked
 * password dialog. startMaintenanceWindow then builds the window, connects those hooks and
 * installs the handling of termination signals, in that order. The server log hook holds `dm` by
 * reference, so `dm` must outlive the window.
 */
#include "maintenance/maintenance_commands.h"

#include "maintenance/database_fix_dialog.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/password_dialog.h"
#include "platform/db/services.h"
#include "platform/seams/prompter.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace qm::maint {

namespace {

void showServerLog(QWidget* owner, Tdm& dm)
{
    db::ServiceTarget target;
    // A local profile gives the log service no server name; any other profile gives it the
    // profile's server.
    target.server = dm.protocol == ServerProtocolKind::Local ? QString() : dm.server;
    target.user = dm.user;
    target.password = dm.password;
    QStringList lines;
    try {
        lines = db::serverLog(target);
    } catch (const std::exception& e) {
        Prompter::instance().error(QStringLiteral("The server log could not be read: ") +
                                   QString::fromUtf8(e.what()));
        return;
    }
    QDialog viewer(owner);
    viewer.setObjectName(QStringLiteral("dlg_ServerLog"));
    viewer.setWindowTitle(QStringLiteral("Server Log"));
    auto* text = new QPlainTextEdit(&viewer);
    text->setObjectName(QStringLiteral("mem_ServerLog"));
    text->setReadOnly(true);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    auto* layout = new QVBoxLayout(&viewer);
    layout->addWidget(text);
    viewer.resize(720, 480);
    Prompter::instance().execDialog(viewer);
}

} // namespace

void connectMaintenanceCommands(Tfrm_Main& window, Tdm& dm)
{
    window.setDatabaseUtility([](QWidget* owner) {
        Tfrm_DatabaseFix fix(owner);
        Prompter::instance().execDialog(fix);
    });
    // Captures `dm` by reference, so the hook depends on `dm` outliving the window.
    window.setServerLogViewer([&dm](QWidget* owner) { showServerLog(owner, dm); });
    window.setPasswordPrompt([](QWidget* owner, QString& typed) {
        TDlg_Password entry(owner);
        // On Cancel `typed` is left as it was and false is returned.
        if (Prompter::instance().execDialog(entry) != QDialog::Accepted)
            return false;
        typed = entry.password();
        return true;
    });
}

std::unique_ptr<Tfrm_Main> startMaintenanceWindow(Tdm& dm)
{
    auto window = std::make_unique<Tfrm_Main>(dm);
    // The constructor has already run the start-up by now, so the hooks are set after it.
    connectMaintenanceCommands(*window, dm);
    window->closeOnTerminationSignal();
    return window;
}

} // namespace qm::maint
