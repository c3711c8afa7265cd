#pragma once

namespace qm {

// Registers the file window's opener with the main window's registry
// (core/window_registry.h) and what the file window asks of the main window
// (file_window_host.h). The parts of its pages are registered in their
// order by registerTrustWindows().
void registerFileWindows();

// Hooks the notes editor into the main window: editors become MDI children
// and the main toolbar hides while one is open.
void registerNotesEditor();

} // namespace qm
