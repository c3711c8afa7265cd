#pragma once
// Windows of the trust and document libraries that the main window opens.
// Each library registers its opener at start-up (see registerTrustWindows /
// registerDocumentWindows); an opener that is not registered leaves its
// command disabled.
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace qm {

struct WindowRegistry {
    // Creates the file window for globals::SelectedNumber (a new file when
    // `newFile`); returns the window (an MDI child) or nullptr when its build
    // failed and it closed itself.
    std::function<QWidget*(QWidget* mdiParent, bool newFile)> openFileWindow;
    // Other windows by name ("Tfrm_DailyAgenda", "Tfrm_BulkReceipts", ...).
    // The string argument is a page name where the command names one.
    std::map<QString, std::function<QWidget*(QWidget* mdiParent, const QString& page)>> windows;

    static WindowRegistry& instance();
};

} // namespace qm
