#pragma once
// The print services of the cheque and receipt prints over a given sink, with
// a fake LibreOffice and a private work folder; template paths are used as
// they are.
#include "platform/office/office_service.h"
#include "platform/ui/pdf_previewer.h"
#include "support/fake_process_runner.h"
#include "printing/template_print_setup.h"

#include <QTemporaryDir>

namespace qm::test {

struct FakeOfficePrintServices {
    explicit FakeOfficePrintServices(print::PrintJobSink& sink)
        : office(runner, sink, work, previewer), services{sink, office, [](const QString& p) { return p; }}
    {
    }

    QTemporaryDir dir; // for the test's templates
    FakeProcessRunner runner;
    office::WorkFolder work{dir.path()};
    WindowPdfPreviewer previewer;
    office::OfficeService office;
    trust::TemplatePrintServices services;
};

} // namespace qm::test
