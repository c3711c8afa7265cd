#pragma once
// What the file window asks of the main window. The main window fills these
// in when it starts; each one left empty is skipped, so the file window also
// works on its own (tests, tools).
#include <QString>

#include <functional>

namespace qm::trust {

struct FileWindowHost {
    // Status panel 0 reads "File: [" + prefix + number + "] " + description.
    std::function<void(const QString& prefix, const QString& number, const QString& description)>
        ShowFileInStatusBar;
    // Panel 0 and 2 empty, main caption "Quillmar for Windows".
    std::function<void()> ClearFileStatus;
    // Enables or disables panel 0 of the status bar.
    std::function<void(bool)> setFilePanelEnabled;
    // The toolbar's "Close" button (TB97Close) and "&Close Current File" (FileSaveItem).
    std::function<void(bool)> setCloseEnabled;
    std::function<void(bool)> setFileSaveEnabled;
    // The main window's caption.
    std::function<void(const QString&)> setCaption;

    static FileWindowHost& instance();
};

} // namespace qm::trust
