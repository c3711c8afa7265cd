#pragma once

namespace qm {

// The supervisor options, the workstation options and About, each run
// modally by its opener, which returns no window to add.
void registerAdministrationWindows();

} // namespace qm
