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

// A stored cheque or receipt template name as a local file, through the
// drive mapping (a name no mapping covers is tried as it stands). A relative
// name is looked for in the templates folder `templateDir`, never in the
// working folder: "ChqPrtTxtTemplate.txt", or "Templates\ChqPrtTxtTemplate.txt"
// (what the assistant proposes on a site without a home folder) when the
// templates folder has no "Templates" folder of its own. Without a templates
// folder a relative name stays as it is.
QString localTemplateFile(const QString& stored, const QString& templateDir);

// The stored name as a local file (localTemplateFile), refused when it does
// not exist or is not a document (text, rich text, Word or OpenDocument file).
TemplateToOpen templateToOpen(const QString& stored, const QString& templateDir = {});

} // namespace qm::trust
