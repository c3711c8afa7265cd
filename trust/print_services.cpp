#include "trust/print_services.h"

#include "platform/ini/path_mapping.h"
#include "platform/office/process_runner.h"
#include "platform/office/work_folder.h"
#include "platform/ui/pdf_previewer.h"

#include <memory>

namespace qm::trust {

namespace {

TemplatePrintServices* g_installed = nullptr;

// A stored template path ("L:\Templates\Cheque.txt") as a local file; a path
// that no mapping covers is tried as it stands.
QString mapTemplatePath(const QString& stored)
{
    const QString local = localPath(stored);
    return local.isEmpty() ? stored : local;
}

struct ProgramServices {
    std::unique_ptr<print::PrintJobSink> sink = print::makeLocalPrintSink();
    WindowPdfPreviewer previewer;
    office::OfficeService office{office::ProcessRunner::instance(), *sink, office::WorkFolder::instance(), previewer};
    TemplatePrintServices services{*sink, office, &mapTemplatePath};
};

} // namespace

TemplatePrintServices& programPrintServices()
{
    if (g_installed)
        return *g_installed;
    static ProgramServices program;
    return program.services;
}

void installProgramPrintServices(TemplatePrintServices* services) { g_installed = services; }

} // namespace qm::trust
