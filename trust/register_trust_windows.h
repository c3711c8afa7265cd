#pragma once
// Registers the trust library's windows with the main window's registry
// (core/window_registry.h). Called once at start-up.

namespace qm {

void registerTrustWindows();

} // namespace qm
