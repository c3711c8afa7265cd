#pragma once
// Printing a receipt from the site's receipt template (text or Word), like
// the cheque print. The setup assistant's test print and a receipt's print use it.
#include "engine/receipt_template_fill.h"
#include "printing/template_print_setup.h"

namespace qm::trust {

PrintOutcome printReceipt(const TemplatePrintSetup& setup, const ReceiptValues& receipt, const ControlValues& control,
                          TemplatePrintServices& services);

} // namespace qm::trust
