/*
 * Registers one factory in the window registry under the key Tfrm_TemplateDB. The factory builds
 * the Template Maintenance window on the program's database connection and print services, and
 * opens it at the requested tab.
 */
#include "letters/register_letter_windows.h"

#include "core/data_module.h"
#include "core/window_registry.h"
#include "letters/template_db_form.h"
#include "printing/print_services.h"

namespace qm {

void registerLetterWindows()
{
    WindowRegistry::instance().windows[QStringLiteral("Tfrm_TemplateDB")] = [](QWidget*,
                                                                              const QString& page) -> QWidget* {
        // There is no window while the data module is absent or disconnected, because the form
        // opens a transaction on the connection as soon as it is built.
        if (!dm || !dm->connected())
            return nullptr;
        trust::TemplatePrintServices& services = trust::programPrintServices();
        auto* window = new trust::Tfrm_TemplateDB(dm->dbQuillMar, services.office, services.sink);
        window->showPage(page);
        return window;
    };
}

} // namespace qm
