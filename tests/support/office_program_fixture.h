#pragma once
// The program as started (a main window with every window registered) whose
// Word templates and printing go to a fake office and an in-memory sink.
#include "core/window_registry.h"
#include "support/fake_office_print_services.h"
#include "support/main_form_fixture.h"
#include "support/memory_print_sink.h"
#include "printing/print_services.h"
#include "admin/register_program_windows.h"

#include <memory>

namespace qm::test {

struct OfficeProgramFixture : MainFormFixture {
    print::MemoryPrintSink sink;
    std::unique_ptr<FakeOfficePrintServices> services;
    void SetUp() override
    {
        MainFormFixture::SetUp();
        registerProgramWindows();
        services = std::make_unique<FakeOfficePrintServices>(sink);
        trust::installProgramPrintServices(&services->services);
    }
    void TearDown() override
    {
        trust::installProgramPrintServices(nullptr);
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        MainFormFixture::TearDown();
    }
};

} // namespace qm::test
