#pragma once

namespace qm {

// Every window factory of the main program, registered as `quillmar` runs
// them: the core pickers, the trust windows and the document windows. The
// trust library is the one that sees all three, so the list lives here and
// the program and its tests share it.
void registerProgramWindows();

} // namespace qm
