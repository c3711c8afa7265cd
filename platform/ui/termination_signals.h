#pragma once
// Ending a program from outside (kill, logout, Ctrl+C). The embedded
// database engine installs handlers of its own for SIGTERM, SIGINT and SIGHUP
// when it starts, and the process then ignores them; these handlers turn the
// signals into a request that the program's event loop carries out, so its
// windows close in order. Installing them lets the engine set its own first
// (platform/db/classic_engine.h), so these stand from then on, before the
// first connection and any dialog.
#include <functional>

class QObject;

namespace qm {

// Installs the handlers once (again only after `parent`, which owns the
// watcher, has gone). `request` runs on
// the event loop when a signal arrives and then every 250 ms, until the
// program has ended: a modal dialog may still be open the first time.
void installTerminationSignals(QObject* parent, std::function<void()> request);

} // namespace qm
