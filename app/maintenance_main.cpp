// maintenance: the maintenance program for the office database.
#include "maintenance/main_window.h"
#include "maintenance/maintenance_commands.h"
#include "maintenance/maintenance_data_module.h"
#include "platform/db/classic_engine.h"
#include "platform/seams/prompter.h"
#include "platform/ui/widget_prompter.h"

#include <QApplication>
#include <QPointer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmar Maintenance"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmar Maintenance"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
    // The main window's close ends the program, whatever else is still shown
    // (the help viewer, for one).
    QApplication::setQuitOnLastWindowClosed(false);
    qm::useScreenPrompter();
    QString engineError;
    if (!qm::db::startEmbeddedEngine(&engineError)) {
        qm::Prompter::instance().error(engineError);
        return 1;
    }

    // Before the window's start-up can show a box (a database that cannot be
    // reached): SIGTERM, SIGINT and SIGHUP end the program from the first
    // moment, the box closed first, then the window once it stands.
    QPointer<QWidget> window;
    qm::maint::closeOnTerminationSignal(&app, [&window] { return window.data(); });

    qm::maint::Tdm dm;
    auto* main = qm::maint::startMaintenanceWindow(dm).release();
    window = main;
    main->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(main, &QObject::destroyed, &app, &QCoreApplication::quit);
    main->show();
    return app.exec();
}
