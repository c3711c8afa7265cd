#pragma once
// Connects the maintenance window's commands to the dialogs and services
// that carry them out: the Database Utility (the fix dialog), the server log
// and the support password's masked entry.
#include <memory>

namespace qm::maint {

class Tdm;
class Tfrm_Main;

void connectMaintenanceCommands(Tfrm_Main& window, Tdm& dm);

// The maintenance window as the program starts it: the start-up run on `dm`
// (which outlives the window), its commands connected, and closing in order
// when the program is told to end from outside.
std::unique_ptr<Tfrm_Main> startMaintenanceWindow(Tdm& dm);

} // namespace qm::maint
