#pragma once

namespace qm {

// Hooks the document windows into the main window: notes editors become MDI
// children and the main toolbar hides while one is open.
void registerDocumentWindows();

} // namespace qm
