/*
 * Registers every window factory of the program in one fixed order: core, trust, administration,
 * then the notes editor.
 */
#include "admin/register_program_windows.h"

#include "admin/register_administration_windows.h"
#include "core/register_core_windows.h"
#include "files/register_file_windows.h"
#include "trust/register_trust_windows.h"

namespace qm {

void registerProgramWindows()
{
    registerCoreWindows();
    registerTrustWindows();
    registerAdministrationWindows();
    registerNotesEditor();
}

} // namespace qm
