#pragma once
// Windows of the libraries above the core that the main window opens. Each
// library registers its openers at start-up (see registerProgramWindows in
// admin/register_program_windows.h); an opener that is not registered leaves
// its command disabled.
#include <QString>

#include <functional>
#include <map>

class QMdiArea;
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
    // Shows a report saved as a text file in the program's own report window,
    // beside `from` (the window that asked; null when it has closed), for a
    // report the desktop could not open.
    std::function<void(QWidget* from, const QString& path)> showTextReport;

    static WindowRegistry& instance();
};

// The MDI area that an opener's `mdiParent` is or holds (nullptr without one).
QMdiArea* mdiAreaOf(QWidget* w);
// Shows `window` as a maximised MDI child of `mdiParent`'s area (a window of
// its own without one), freed when it closes.
QWidget* showMaximised(QWidget* window, QWidget* mdiParent);

} // namespace qm
