#pragma once
// Ending the program from outside (kill, logout, Ctrl+C): SIGTERM, SIGINT and
// SIGHUP become the exit request, so the main window closes in order (open
// windows, tables, the database) instead of the process dying or ignoring
// the signal. The embedded database engine installs handlers of its own for
// these signals at its first attach: installing this one has it do so
// first, so this one stands. Install it before any dialog can show.
class QObject;

namespace qm {

// Installs the handlers once; `parent` owns the watcher. While the request
// stands, open modal dialogs are closed (answered with Cancel) until the main
// window has gone.
void installTerminationHandler(QObject* parent);

} // namespace qm
