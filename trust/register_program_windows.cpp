/*
 * Registers all of the main program's window factories by running the core, trust and document
 * registrations in turn.
 */
#include "trust/register_program_windows.h"

#include "core/register_core_windows.h"
#include "documents/register_document_windows.h"
#include "trust/register_trust_windows.h"

namespace qm {

void registerProgramWindows()
{
    registerCoreWindows();
    // This also registers the file, letter and office windows before the trust windows themselves.
    registerTrustWindows();
    registerDocumentWindows();
}

} // namespace qm
