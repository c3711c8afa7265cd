#pragma once
// Registers the trust library's windows with the main window's registry
// (core/window_registry.h), with the file, letter and office windows below
// it, and the parts of the file window's pages in their order
// (file_window_pages.h). Called once at start-up.

namespace qm {

void registerTrustWindows();

} // namespace qm
