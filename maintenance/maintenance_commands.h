#pragma once
// Connects the maintenance window's commands to the dialogs and services
// that carry them out: the Database Utility (the fix dialog), the server log
// and the support password's masked entry.

namespace qm::maint {

class Tdm;
class Tfrm_Main;

void connectMaintenanceCommands(Tfrm_Main& window, Tdm& dm);

} // namespace qm::maint
