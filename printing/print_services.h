#pragma once
// The services through which the program's windows print cheques and
// receipts: the workstation's print sink (the spooler, or a folder chosen by
// a local setting), the office service for Word templates and the mapping of
// stored template paths to local files. Made on first use and kept for the
// run; tests install their own (an in-memory sink).
#include "printing/template_print_setup.h"

namespace qm::trust {

TemplatePrintServices& programPrintServices();
// A stored cheque or receipt template path as the local file the program
// prints from: mapped, a relative path found in the templates folder.
QString mapTemplatePath(const QString& stored);
// nullptr restores the program's own.
void installProgramPrintServices(TemplatePrintServices* services);

} // namespace qm::trust
