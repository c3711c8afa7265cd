#pragma once

namespace qm {

// Hooks the core library's own pickers into the main window: the file search
// and the open-file dialog.
void registerCoreWindows();

} // namespace qm
