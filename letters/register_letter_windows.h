#pragma once

namespace qm {

// Registers Template Maintenance (the letter wizard, letter groups,
// precedents and the fields authors may use) with the main window's
// registry (core/window_registry.h).
void registerLetterWindows();

} // namespace qm
