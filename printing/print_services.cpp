/*
 * Hands out one set of print services for the run. It is built lazily on the first call unless a
 * test has installed its own, and kept in one static object so the references between sink,
 * previewer and office stay valid.
 */
#include "printing/print_services.h"

#include "core/globals.h"
#include "engine/template_opening.h"
#include "platform/office/process_runner.h"
#include "platform/office/work_folder.h"
#include "platform/ui/pdf_previewer.h"

#include <memory>

namespace qm::trust {

namespace {

TemplatePrintServices* g_installed = nullptr;

struct ProgramServices {
    // Members are built in declaration order, so the sink must come before the office service and
    // the services, which take `*sink` as a reference.
    std::unique_ptr<print::PrintJobSink> sink = print::makeLocalPrintSink();
    WindowPdfPreviewer previewer;
    office::OfficeService office{office::ProcessRunner::instance(), *sink, office::WorkFolder::instance(), previewer};
    TemplatePrintServices services{*sink, office, &mapTemplatePath};
};

} // namespace

QString mapTemplatePath(const QString& stored) { return localTemplateFile(stored, globals::TemplateDir); }

TemplatePrintServices& programPrintServices()
{
    if (g_installed)
        return *g_installed;
    static ProgramServices program;
    return program.services;
}

void installProgramPrintServices(TemplatePrintServices* services) { g_installed = services; }

} // namespace qm::trust
