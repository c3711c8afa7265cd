#pragma once

namespace qm {

// The supervisor options, the workstation options, About and De-Archive,
// each run modally by its opener, which returns no window to add; the
// database maintenance window and the Easy Setup Assistant.
void registerAdministrationWindows();

} // namespace qm
