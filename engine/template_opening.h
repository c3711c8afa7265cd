#pragma once
// "Modify Template" hands a stored template name to the desktop to open. The
// name comes from the shared CONTROL row, so only an existing document is
// handed over: never a program, a folder or a name that finds nothing.
#include "engine/decision.h"

namespace qm::trust {

struct TemplateToOpen {
    Decision decision; // Done with an empty path: no name, nothing to open
    QString path;      // the local file to open
};

// The stored name as a local file (through the drive mapping; a name no
// mapping covers is tried as it stands), refused when it does not exist or is
// not a document (text, rich text, Word or OpenDocument file).
TemplateToOpen templateToOpen(const QString& stored);

} // namespace qm::trust
