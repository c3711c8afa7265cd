#pragma once
// The two file pickers of the main window's file commands, as hooks: the
// file search (a grid of open, or of closed and archived, files) and the
// open-file dialog (a typed number). The dialogs themselves register here;
// until they do, an input box through the Prompter stands in for each.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qm {

struct FileSearchOutcome {
    enum Result { Cancelled, Chosen, CreateNewFile };
    Result result = Cancelled;
    QString selectedNumber; // the chosen number as stored (10 characters); empty = nothing
};

// A file search that its owner keeps for the whole run and shows again and
// again with the caption of the command: "Search For Open Files" lists open
// files, "Search For Closed or Archived Files" closed and archived ones.
class FileSearch {
public:
    virtual ~FileSearch() = default;
    virtual FileSearchOutcome run(const QString& caption) = 0;
};

// A file search over a dialog that leaves its choice in globals::SelectedNumber
// and closes with `createNewResult` for "Create a New File": the caption is
// set, the dialog is shown through Prompter::execDialog with SelectedNumber
// as the last choice left it (the dialog returns to that file), and a number
// counts as chosen only when the dialog was accepted. The dialog belongs to
// the object.
class DialogFileSearch : public FileSearch {
public:
    DialogFileSearch(QDialog* dialog, int createNewResult);
    ~DialogFileSearch() override;
    FileSearchOutcome run(const QString& caption) override;
    QDialog* dialog() const { return m_dialog; }

private:
    QPointer<QDialog> m_dialog;
    int m_createNew;
};

// The input box used while no search dialog is registered: caption as
// given, prompt "Enter File Number"; the typed number comes back "%10s".
class InputBoxFileSearch : public FileSearch {
public:
    FileSearchOutcome run(const QString& caption) override;
};

struct FilePickers {
    // Creates the main window's own file search at start-up (hidden); it is
    // kept until the main window closes.
    std::function<std::unique_ptr<FileSearch>(QWidget* owner)> createFileSearch;
    // Shows the open-file dialog modally; the text typed, or nothing on Cancel.
    std::function<std::optional<QString>(QWidget* owner)> openFileNumber;

    static FilePickers& instance();
};

// The registered picker, else the input box.
std::unique_ptr<FileSearch> makeFileSearch(QWidget* owner);
std::optional<QString> askOpenFileNumber(QWidget* owner);

} // namespace qm
