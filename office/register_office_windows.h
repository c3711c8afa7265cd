#pragma once
#include "office/report_launchers.h"

namespace qm {

// Registers the office-wide windows with the main window's registry
// (core/window_registry.h): the calculators, the web browser, the daily
// agenda, the document register and the main window's reports.
void registerOfficeWindows();

// The program's report context, its reports shown as children of the main
// window (windows of their own without it).
trust::ReportContext reportsBesideTheWindow();

} // namespace qm
