#pragma once

namespace qm {

// Every window factory of the main program, registered as `quillmar` runs
// them: the core pickers, the trust windows (with the file, letter and
// office windows), the administration windows and the notes editor. The
// administration library is the one that sees them all, so the list lives
// here and the program and its tests share it.
void registerProgramWindows();

} // namespace qm
