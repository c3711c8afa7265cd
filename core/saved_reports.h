#pragma once
// The fee and interest runs save their reports as text files in the site's
// folder ServerHome + "SavedReports\": fees "TF*.TXT", interest "TI*.TXT".
#include <QString>

class QWidget;

namespace qm {

// "TF*.TXT" -> "[Tt][Ff]*.[Tt][Xx][Tt]": a file-dialog pattern that matches
// without regard to case.
QString caseInsensitivePattern(const QString& mask);
// "Quillmar Fees Report|TF*.TXT" -> "Quillmar Fees Report ([Tt][Ff]*.[Tt][Xx][Tt])".
QString savedReportFilter(const QString& oldFilter);
// The local folder of the saved reports (ServerHome + "SavedReports\",
// mapped), as an absolute path.
QString savedReportsFolder();
// Opens a saved report with the desktop's program for it, by its absolute
// path. When the desktop cannot open it (now or, its opener failing, later
// from the event loop) the report is shown in the program's own report
// window beside `from`, where one is registered; otherwise the failure is
// reported naming the file.
void openSavedReport(const QString& path, QWidget* from);
// Whether a file name fits a mask without regard to case ("tf12.txt", "TF*.TXT").
bool matchesSavedReportMask(const QString& fileName, const QString& mask);

} // namespace qm
