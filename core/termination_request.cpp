/*
 * Turns SIGTERM, SIGINT and SIGHUP into the exit request by setting CurrentUser to kExitRequest.
 * It also closes the active modal dialog, so the main window can shut down in order.
 */
#include "core/termination_request.h"

#include "core/globals.h"
#include "platform/ui/termination_signals.h"

#include <QApplication>
#include <QWidget>

namespace qm {

void installTerminationHandler(QObject* parent)
{
    installTerminationSignals(parent, [] {
        globals::CurrentUser = globals::kExitRequest;
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

} // namespace qm
