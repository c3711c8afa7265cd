// quillmar: the main program.
#include "admin/register_program_windows.h"
#include "core/data_module.h"
#include "core/main_form.h"
#include "core/termination_request.h"
#include "files/edit_form.h"
#include "platform/db/classic_engine.h"
#include "platform/seams/prompter.h"
#include "platform/ui/widget_prompter.h"
#include "webview/webengine_view.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    qm::prepareWebEngine();
    QApplication app(argc, argv);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setApplicationName(QStringLiteral("Quillmar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmar"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMAR_VERSION));
    // The main window's close ends the program, whatever else is still shown
    // (the help viewer, for one).
    QApplication::setQuitOnLastWindowClosed(false);

    qm::useScreenPrompter();
    QString engineError;
    if (!qm::db::startEmbeddedEngine(&engineError)) {
        QApplication::restoreOverrideCursor();
        qm::Prompter::instance().error(engineError);
        return 1;
    }
    // Before any dialog (the connection dialog, a message about the
    // settings) can show: SIGTERM, SIGINT and SIGHUP end the program in order
    // from the first moment.
    qm::installTerminationHandler(&app);
    qm::registerProgramWindows();
    qm::installWebEngineBrowserView();

    qm::dm = new qm::Tdm;
    int rc = 0;
    {
        auto* main = new qm::Tfrm_MainForm;
        main->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(main, &QObject::destroyed, &app, &QCoreApplication::quit);
        // The whole screen even where no window manager maximises it.
        if (QScreen* screen = main->screen())
            main->setGeometry(screen->availableGeometry());
        main->showMaximized();
        QApplication::restoreOverrideCursor();
        // A file named on the command line opens in the rich-text editor.
        if (auto* editor = qm::Tfrm_EditForm::openProgramArgument(app.arguments()))
            main->addChildWindow(editor);
        rc = app.exec();
    }
    delete qm::dm;
    qm::dm = nullptr;
    return rc;
}
