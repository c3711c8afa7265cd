#pragma once
// Printing a cheque from the site's cheque template: a text template sent raw
// to a dot-matrix printer, or a Word template printed on a laser or ink-jet
// printer. The setup assistant's test print and a payment's cheque use it.
#include "engine/cheque_template_fill.h"
#include "printing/template_print_setup.h"

namespace qm::trust {

// The steps, each stopping with its message: a printer must be named; a kind
// of template chosen; its template named; a text template read; the user
// confirms the stationery; a Word document made from the Word template; the
// values filled (refused when they do not fit); the document printed.
PrintOutcome printCheque(const TemplatePrintSetup& setup, const ChequeValues& cheque, TemplatePrintServices& services);

} // namespace qm::trust
