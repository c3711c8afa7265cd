#pragma once
// The rich-text editor window: a general editor of rich text (ruler with
// paragraph indents, font name and size, bold, italic, underline, alignment,
// clipboard, undo, printing, opening and saving files, dropped files, a line
// and column read-out). It works as an MDI child or as a window of its own.
// The notes of a client are edited in it through notes_protocol.h.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QSpinBox;
class QStatusBar;
class QTextCharFormat;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace qm {

class EditRuler;

class Tfrm_EditForm : public QWidget {
    Q_OBJECT
public:
    // With a parent the editor is still a window of its own (or an MDI child
    // once added to an MDI area). It deletes itself when closed.
    explicit Tfrm_EditForm(QWidget* parent = nullptr);
    ~Tfrm_EditForm() override;

    // The main program's start: when the first program argument names an
    // existing file, a new editor (not yet shown) holding that file; else nullptr.
    static Tfrm_EditForm* openProgramArgument(const QStringList& arguments, QWidget* parent = nullptr);

    // Printing of the editor's text; the main window installs its rich-text
    // printer. Without one the print dialog is shown and the text printed.
    using RichPrinter = std::function<void(QTextEdit& editor, const QString& title)>;
    static void setRichPrinter(RichPrinter printer);

    // Controls, named as their object names.
    QMenuBar* MainMenu;
    QMenu* FileMenu;
    QMenu* EditMenu;
    QAction* FileNewCmd;
    QAction* FileOpenCmd;
    QAction* FileSaveCmd;
    QAction* FileSaveAsCmd;
    QAction* FilePrintCmd;
    QAction* FileExitCmd;
    QAction* EditUndoCmd;
    QAction* EditCutCmd;
    QAction* EditCopyCmd;
    QAction* EditPasteCmd;
    QAction* EditFontCmd;
    QToolBar* StandardToolBar;
    QComboBox* FontName;
    QSpinBox* FontSize;
    QToolButton* BoldButton;
    QToolButton* ItalicButton;
    QToolButton* UnderlineButton;
    QToolButton* LeftAlign;
    QToolButton* CenterAlign;
    QToolButton* RightAlign;
    EditRuler* Ruler;
    QTextEdit* Editor;
    QStatusBar* StatusBar;

    // The name of the file being edited ("Untitled" when none).
    const QString& fileName() const { return m_fileName; }
    // Panel 0, 1 or 2 of the status bar.
    QLabel* statusPanel(int index) const { return m_panels[index]; }

    // Replaces the text with rich text (or plain text when the bytes are not
    // RTF), marked as not changed; the file name stays.
    void loadBytes(const QByteArray& bytes);
    // The text as rich text.
    QByteArray richText() const;
    // True when the text differs from what loadBytes() put there: typed,
    // formatted, cleared, or replaced by an opened or dropped file.
    bool changedSinceLoad() const { return m_changedSinceLoad; }

    // The open routine of FileOpen, dropped files and the program argument.
    // False after the failure has been reported. A file opened read-only
    // cannot be changed in the editor nor saved over (Save asks for a new name).
    bool openFile(const QString& path, bool readOnly = false);
    bool openedReadOnly() const { return m_openedReadOnly; }

    // Run by the close. Returning false keeps the window open (the step has
    // reported why); a later close runs it again.
    void setCloseStep(std::function<bool()> step) { m_closeStep = std::move(step); }

    // Handlers.
    void FileNew();
    void FileOpen();
    bool FileSave();
    bool FileSaveAs();
    void FilePrint();
    void FileExit();
    void EditUndo();
    void EditCut();
    void EditCopy();
    void EditPaste();
    void SelectFont();
    void SelectionChange();
    void ShowHint(const QString& hint);
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void FontSizeChange();
    void FontNameChange();
    void AlignButtonClick(int tag);
    void ActionList2Update();
    // Dropped files: the first one is opened.
    void WMDropFiles(const QStringList& paths);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void setFileName(const QString& name);
    void setEditable(bool editable);
    bool editable() const;
    void mergeFormat(const QTextCharFormat& format);
    void updateCursorPos();
    void applyIndents(int first, int left);
    void applyRightIndent(int right);
    static QString fileFilter();
    static QString dialogFolder();

    QString m_fileName;
    QLabel* m_panels[3] = {};
    bool m_updating = false;
    bool m_changedSinceLoad = false;
    bool m_loading = false;
    bool m_openedReadOnly = false;
    std::function<bool()> m_closeStep;
};

} // namespace qm
