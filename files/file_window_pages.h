#pragma once
// How the pages of the file window get their contents.
//
// The file window (Tfrm_Transaction) builds its four pages as empty
// containers, plus its own fields on the "Client" page. Everything else on a
// page is a part: a FileWindowPart made by a builder that another unit
// registers here, before the window is created, e.g.
//
//   FileWindowPages::instance().add(FilePage::Trust, "trust-accounting",
//       [](Tfrm_Transaction& w, QWidget* area) { return new TrustAccountingPart(w, area); });
//
// The window calls the builders in its constructor, in the order they were
// added, each with its page's content area (a widget with a QVBoxLayout that
// the part fills). The window owns the parts and calls their hooks below.
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace qm::trust {

class Tfrm_Transaction;

// The pages of PageControl1, in their order.
enum class FilePage { Client = 0, Notes = 1, Letters = 2, Trust = 3 };

// Why the file cannot be changed.
enum class FileReadOnly {
    None,
    Closed,   // STATUS "Closed": postings, letters, notes and client links off; the status stays editable
    Archived, // STATUS "Archived": as Closed, and the status list is off too
    Unlocked  // the file's lock was lost (another workstation took the row): nothing can be written
};

class FileWindowPart : public QObject {
    Q_OBJECT
public:
    FileWindowPart(Tfrm_Transaction& window, QWidget* area);
    ~FileWindowPart() override;

    Tfrm_Transaction& window() const { return m_window; }
    QWidget* area() const { return m_area; }

    // Hooks, in the order the window calls them; the defaults do nothing.
    // An exception thrown by a hook is handled as a failure of the step
    // that called it.

    // Build: the file row is found (or created) and locked, the user is
    // known, tblVFXref is restricted to the file and tblVClient stands on the
    // main client when there is one (window().clientTabs(),
    // window().mainClientFound()). FileWindowBusy is still set.
    virtual void fileOpened() {}
    // Build finished: FileWindowReady is set; clear change flags, apply
    // window().addressCaptions(), show the page in front of inner pages.
    virtual void ready() {}
    // Its page is shown and the window found the page's data sets closed
    // (first showing): after the window's own loader (FilterFileNotes,
    // OpenTrustTables), fill grids and trees (LoadLetterTrees ...).
    virtual void load() {}
    // Its page is shown (every time, after load()).
    virtual void shown() {}
    // Another page is about to be shown, or the window commits: end the
    // part's edits (post pending rows, disable edit boxes).
    virtual void endEdits() {}
    // The file cannot be changed: disable the part's commands.
    virtual void setReadOnly(FileReadOnly mode) {}
    // Close, before the window posts and commits: post pending rows. Throw
    // to keep the window open (the window shows the error).
    virtual void closing() {}
    // Close, after the commit: close the part's own data sets.
    virtual void closed() {}

private:
    Tfrm_Transaction& m_window;
    QWidget* m_area;
};

using FilePartBuilder = std::function<FileWindowPart*(Tfrm_Transaction& window, QWidget* area)>;

class FileWindowPages {
public:
    struct Entry {
        FilePage page;
        QString name;
        FilePartBuilder build;
    };

    static FileWindowPages& instance();

    // Adds a builder; one with the same name is replaced (keeping its place).
    void add(FilePage page, const QString& name, FilePartBuilder build);
    void remove(const QString& name);
    void clear();
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace qm::trust
