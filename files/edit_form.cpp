/*
 * A rich-text editor window with a menu, a toolbar, an indent ruler, a text box and a status
 * read-out, for opening, saving, printing and formatting RTF text. The constructor wires actions
 * and toolbar widgets to the handler methods. SelectionChange copies the caret's format back into
 * the toolbar and ruler with m_updating set, so the handlers that push formats into the text skip
 * those updates. Formatting goes through editable() checks, so a read-only text is not altered.
 * Text enters through openFile, loadBytes or a file drop and leaves through richText or FileSave;
 * m_closeStep can veto closing.
 */
#include "files/edit_form.h"

#include "files/edit_ruler.h"
#include "platform/print/print_job_sink.h"
#include "platform/ui/rtf/rtf_reader.h"
#include "platform/ui/rtf/rtf_writer.h"
#include "platform/text/format.h"
#include "platform/seams/prompter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kUntitled = QStringLiteral("Untitled");

// One printer function is shared by every editor window and set with setRichPrinter. The
// function-local static is created on first use, and while it is empty FilePrint uses the folder
// sink or the print dialog.
Tfrm_EditForm::RichPrinter& richPrinter()
{
    static Tfrm_EditForm::RichPrinter printer;
    return printer;
}

// The font of new text: the class library's default.
QFont defaultEditorFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    return f;
}

// The local files among dropped data.
QStringList droppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    // Non-local URLs are skipped, so a drop that holds only such URLs gives an empty list and
    // falls through to the default drop handling.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

} // namespace

// With a parent the form is still its own top-level window (Qt::Window). WA_DeleteOnClose deletes
// it once closed, so no pointer to it may be used after close.
Tfrm_EditForm::Tfrm_EditForm(QWidget* parent)
    : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags())
{
    setObjectName(QStringLiteral("frm_EditForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Commands.
    auto command = [this](QAction*& action, const char* name, const QString& caption, const QKeySequence& key,
                          const QString& hint, const QString& icon, std::function<void()> fn) {
        // Each action is added to the form itself with a WidgetWithChildrenShortcut context, so
        // its key works while focus is anywhere in this window. The tooltip falls back to the
        // caption without '&', e.g. "&Font..." becomes "Font...".
        action = new QAction(QIcon::fromTheme(icon), caption, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        action->setStatusTip(hint);
        connect(action, &QAction::triggered, this, std::move(fn));
        addAction(action);
    };
    command(FileNewCmd, "FileNewCmd", tr("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), tr("Create a new file"),
            QStringLiteral("document-new"), [this] { FileNew(); });
    command(FileOpenCmd, "FileOpenCmd", tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
            tr("Open an existing file"), QStringLiteral("document-open"), [this] { FileOpen(); });
    command(FileSaveCmd, "FileSaveCmd", tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), tr("Save current file"),
            QStringLiteral("document-save"), [this] { FileSave(); });
    command(FileSaveAsCmd, "FileSaveAsCmd", tr("Save &As..."), QKeySequence(),
            tr("Save current file under a new name"), QStringLiteral("document-save-as"), [this] { FileSaveAs(); });
    command(FilePrintCmd, "FilePrintCmd", tr("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), tr("Print current file"),
            QStringLiteral("document-print"), [this] { FilePrint(); });
    // Exit uses Alt+X because Ctrl+X is taken by Cut.
    command(FileExitCmd, "FileExitCmd", tr("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X), tr("Exit this application"),
            QStringLiteral("application-exit"), [this] { FileExit(); });
    command(EditUndoCmd, "EditUndoCmd", tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), tr("Undo the last action"),
            QStringLiteral("edit-undo"), [this] { EditUndo(); });
    command(EditCutCmd, "EditCutCmd", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), tr("Delete selected item"),
            QStringLiteral("edit-cut"), [this] { EditCut(); });
    command(EditCopyCmd, "EditCopyCmd", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
            tr("Copy selected item to clipboard"), QStringLiteral("edit-copy"), [this] { EditCopy(); });
    command(EditPasteCmd, "EditPasteCmd", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
            tr("Paste contents of clipboard"), QStringLiteral("edit-paste"), [this] { EditPaste(); });
    command(EditFontCmd, "EditFontCmd", tr("&Font..."), QKeySequence(), QString(),
            QStringLiteral("preferences-desktop-font"), [this] { SelectFont(); });

    // Menu.
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    FileMenu = MainMenu->addMenu(tr("&File"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    // The File menu offers only Print and Exit. New, Open, Save and Save As are reached by their
    // shortcuts, which work because every action was added to the form.
    FileMenu->addAction(FilePrintCmd);
    FileMenu->addSeparator();
    FileMenu->addAction(FileExitCmd);
    EditMenu = MainMenu->addMenu(tr("&Edit"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    EditMenu->addAction(EditUndoCmd);
    EditMenu->addSeparator();
    EditMenu->addAction(EditCutCmd);
    EditMenu->addAction(EditCopyCmd);
    EditMenu->addAction(EditPasteCmd);
    EditMenu->addSeparator();
    EditMenu->addAction(EditFontCmd);
    layout->setMenuBar(MainMenu);

    // Toolbar.
    StandardToolBar = new QToolBar(this);
    StandardToolBar->setObjectName(QStringLiteral("StandardToolBar"));
    StandardToolBar->setIconSize(QSize(16, 16));
    StandardToolBar->addAction(FilePrintCmd);
    StandardToolBar->addSeparator();
    StandardToolBar->addAction(EditCutCmd);
    StandardToolBar->addAction(EditCopyCmd);
    StandardToolBar->addAction(EditPasteCmd);
    StandardToolBar->addAction(EditUndoCmd);
    StandardToolBar->addSeparator();

    FontName = new QComboBox(StandardToolBar);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setEditable(true);
    // NoInsert keeps typed names out of the list; FontNameChange applies the name when the text is
    // activated.
    FontName->setInsertPolicy(QComboBox::NoInsert);
    FontName->setMinimumContentsLength(18);
    FontName->setToolTip(tr("Font Name"));
    FontName->setStatusTip(tr("Select font name"));
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    FontName->addItems(families);
    StandardToolBar->addWidget(FontName);

    FontSize = new QSpinBox(StandardToolBar);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    // The range starts at 0 so that a size SelectionChange cannot resolve (e.g. pixelSize -1 gives
    // qRound(-0.75) = -1) is clamped to 0, which FontSizeChange ignores.
    FontSize->setRange(0, 100);
    FontSize->setToolTip(tr("Font Size"));
    FontSize->setStatusTip(tr("Select font size"));
    StandardToolBar->addWidget(FontSize);
    StandardToolBar->addSeparator();

    auto toolButton = [this](const char* name, const QString& text, const QString& hint, const QString& icon) {
        auto* b = new QToolButton(StandardToolBar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setIcon(QIcon::fromTheme(icon));
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setCheckable(true);
        b->setAutoRaise(true);
        StandardToolBar->addWidget(b);
        return b;
    };
    BoldButton = toolButton("BoldButton", tr("B"), tr("Bold"), QStringLiteral("format-text-bold"));
    ItalicButton = toolButton("ItalicButton", tr("I"), tr("Italic"), QStringLiteral("format-text-italic"));
    UnderlineButton =
        toolButton("UnderlineButton", tr("U"), tr("Underline"), QStringLiteral("format-text-underline"));
    StandardToolBar->addSeparator();
    LeftAlign = toolButton("LeftAlign", tr("Left"), tr("Align Left"), QStringLiteral("format-justify-left"));
    CenterAlign = toolButton("CenterAlign", tr("Center"), tr("Center"), QStringLiteral("format-justify-center"));
    RightAlign = toolButton("RightAlign", tr("Right"), tr("Align Right"), QStringLiteral("format-justify-right"));
    // The exclusive group unchecks the other alignment buttons. Its ids (0 left, 1 right, 2
    // center) are the tags AlignButtonClick maps back to alignments.
    auto* alignGroup = new QButtonGroup(this);
    alignGroup->setExclusive(true);
    alignGroup->addButton(LeftAlign, 0);
    alignGroup->addButton(RightAlign, 1);
    alignGroup->addButton(CenterAlign, 2);
    layout->addWidget(StandardToolBar);

    // Ruler, editor, status bar.
    Ruler = new EditRuler(this);
    layout->addWidget(Ruler);

    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setAcceptRichText(true);
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The text is set 6 pixels in from the box's edges.
    Editor->document()->setDocumentMargin(6);
    Editor->document()->setDefaultFont(defaultEditorFont());
    Editor->setCurrentFont(defaultEditorFont());
    // The filter sits on the viewport because the text box takes drag and drop events there;
    // eventFilter catches file drops before the box inserts them as content.
    Editor->viewport()->installEventFilter(this);
    layout->addWidget(Editor, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 receives the line and column read-out from updateCursorPos; panel 1 is centred.
    const int widths[3] = {120, 60, 50};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(StatusBar);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        if (i == 1)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        StatusBar->addWidget(m_panels[i]);
    }
    layout->addWidget(StatusBar);

    // Toolbar handlers.
    connect(BoldButton, &QToolButton::clicked, this, [this] { BoldButtonClick(); });
    connect(ItalicButton, &QToolButton::clicked, this, [this] { ItalicButtonClick(); });
    connect(UnderlineButton, &QToolButton::clicked, this, [this] { UnderlineButtonClick(); });
    connect(alignGroup, &QButtonGroup::idClicked, this, [this](int tag) { AlignButtonClick(tag); });
    // valueChanged fires on every step and typed digit, and each one applies a size straight away
    // (e.g. typing 12 first applies 1, then 12).
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { FontSizeChange(); });
    connect(FontName, &QComboBox::textActivated, this, [this] { FontNameChange(); });
    // Indents dragged on the ruler are applied to the paragraphs at the caret or selection.
    connect(Ruler, &EditRuler::firstAndLeftDropped, this, &Tfrm_EditForm::applyIndents);
    connect(Ruler, &EditRuler::rightDropped, this, &Tfrm_EditForm::applyRightIndent);

    // The toolbar, the ruler and the read-out follow the caret.
    connect(Editor, &QTextEdit::cursorPositionChanged, this, [this] { SelectionChange(); });
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [this] { SelectionChange(); });
    // Command states.
    connect(Editor, &QTextEdit::copyAvailable, this, [this] { ActionList2Update(); });
    connect(Editor, &QTextEdit::undoAvailable, this, [this] { ActionList2Update(); });
    connect(Editor, &QTextEdit::selectionChanged, this, [this] { ActionList2Update(); });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ActionList2Update(); });
    // Only changes made after a load count. loadBytes sets m_loading around its read so that the
    // reader's own insertions do not mark the text as changed.
    connect(Editor->document(), &QTextDocument::contentsChange, this, [this] {
        if (!m_loading)
            m_changedSinceLoad = true;
    });

    setAcceptDrops(true);
    // The text starts as "Untitled", which FileSave treats as having no file yet.
    setFileName(kUntitled);
    SelectionChange();
    ActionList2Update();
}

Tfrm_EditForm::~Tfrm_EditForm() = default;

// Opens the file named by arguments[1], arguments[0] being the program. It returns nullptr without
// showing anything when that argument is missing or is not an existing regular file, or when
// openFile fails; in that last case openFile has already reported the error and the form is
// deleted. On success the caller gets a form that has not been shown.
Tfrm_EditForm* Tfrm_EditForm::openProgramArgument(const QStringList& arguments, QWidget* parent)
{
    if (arguments.size() < 2 || !QFileInfo(arguments.at(1)).isFile())
        return nullptr;
    auto* form = new Tfrm_EditForm(parent);
    if (!form->openFile(arguments.at(1))) {
        delete form;
        return nullptr;
    }
    return form;
}

void Tfrm_EditForm::setRichPrinter(RichPrinter printer) { richPrinter() = std::move(printer); }

// ------------------------------------------------------------------ content

void Tfrm_EditForm::loadBytes(const QByteArray& bytes)
{
    // m_loading silences the contentsChange handler during the read. Afterwards the text is
    // unmodified, counts as unchanged since load, and has its caret at the start.
    m_loading = true;
    rtf::readRtf(bytes, *Editor->document());
    m_loading = false;
    Editor->moveCursor(QTextCursor::Start);
    Editor->document()->setModified(false);
    m_changedSinceLoad = false;
    SelectionChange();
}

QByteArray Tfrm_EditForm::richText() const { return rtf::writeRtf(*Editor->document()); }

// The readOnly flag disables the text box and the formatting controls, and it sends a later Save
// through Save As, so the opened file is not overwritten. An open failure reports the
// native-separator path and the system's reason, then returns false with the current text
// untouched.
bool Tfrm_EditForm::openFile(const QString& path, bool readOnly)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompter::instance().error(tr("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path),
                                                                         file.errorString()));
        return false;
    }
    // The reader takes no more than its input limit; don't read beyond it.
    const QByteArray bytes = file.read(rtf::ReadLimits{}.maxInputBytes);
    rtf::readRtf(bytes, *Editor->document());
    setEditable(!readOnly);
    m_openedReadOnly = readOnly;
    Editor->moveCursor(QTextCursor::Start);
    setFileName(QFileInfo(path).absoluteFilePath());
    Editor->setFocus();
    Editor->document()->setModified(false);
    m_changedSinceLoad = true;
    SelectionChange();
    return true;
}

void Tfrm_EditForm::setFileName(const QString& name)
{
    m_fileName = name;
    // The title is the base file name plus the display name, e.g. "notes.rtf - App" for a path
    // ending in /notes.rtf; "Untitled" shows as "Untitled - App".
    const QString title = QGuiApplication::applicationDisplayName();
    setWindowTitle(QFileInfo(name).fileName() + QStringLiteral(" - ") + title);
}

QString Tfrm_EditForm::fileFilter()
{
    return tr("Rich Text Files (*.RTF *.rtf);;Text Files (*.TXT *.txt)");
}

// Uses the home folder when the documents location is empty or is not an existing folder.
QString Tfrm_EditForm::dialogFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

// ------------------------------------------------------------------ file commands

void Tfrm_EditForm::FileNew()
{
    // Replaces the text without asking about unsaved changes. The new text is editable, starts in
    // the default font and has no file.
    setFileName(kUntitled);
    Editor->clear();
    setEditable(true);
    m_openedReadOnly = false;
    Editor->setCurrentFont(defaultEditorFont());
    Editor->document()->setModified(false);
    m_changedSinceLoad = true;
    SelectionChange();
}

void Tfrm_EditForm::FileOpen()
{
    bool readOnly = false;
    // The prompt returns the chosen path and sets readOnly when the user picked a read-only open;
    // an empty path means the user cancelled.
    const QString path = Prompter::instance().openFileNameReadOnly(tr("Open"), dialogFolder(), fileFilter(), readOnly);
    if (!path.isEmpty())
        openFile(path, readOnly);
}

bool Tfrm_EditForm::FileSave()
{
    // Untitled text, and text opened read-only, are saved under a new name instead. QSaveFile
    // writes to a temporary file and replaces the target only on commit, so a failed write leaves
    // the old file intact. The output is always RTF, whatever the extension.
    if (m_fileName == kUntitled || m_openedReadOnly)
        return FileSaveAs();
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(richText()) < 0 || !file.commit()) {
        Prompter::instance().error(tr("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(m_fileName),
                                                                           file.errorString()));
        return false;
    }
    Editor->document()->setModified(false);
    return true;
}

bool Tfrm_EditForm::FileSaveAs()
{
    const QString path = Prompter::instance().saveFileName(tr("Save As"), dialogFolder(), fileFilter());
    if (path.isEmpty())
        return false;
    // Any answer but Yes (No, Cancel or closing the message) abandons the save.
    if (QFileInfo::exists(path) &&
        Prompter::instance().message(text::Format(QStringLiteral("OK to overwrite %s"), {path}),
                                     MsgType::Confirmation, BtnYes | BtnNo | BtnCancel) != BtnYes)
        return false;
    // FileSave does the write, so the name and the read-only flag are switched first and restored
    // if it fails. A failed write to a new path leaves m_fileName and the title on the previous
    // file.
    const QString previous = m_fileName;
    const bool wasReadOnly = m_openedReadOnly;
    m_fileName = path;
    m_openedReadOnly = false;
    if (!FileSave()) {
        m_fileName = previous;
        m_openedReadOnly = wasReadOnly;
        return false;
    }
    // The copy is the user's own file.
    setEditable(true);
    setFileName(QFileInfo(path).absoluteFilePath());
    return true;
}

void Tfrm_EditForm::FilePrint()
{
    // An installed printer function takes priority over both other ways of printing.
    if (richPrinter()) {
        richPrinter()(*Editor, windowTitle());
        return;
    }
    // A workstation that prints to a folder (QUILLMAR_RAW_PRINT_DIR) gets
    // the text there as one PDF job, without a printer dialog.
    if (const std::unique_ptr<print::PrintJobSink> sink = print::makeLocalPrintSink(); sink->writesToFolder()) {
        // The writer lives in its own block so that it is finished with before the buffer's bytes
        // are handed to the sink.
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&pdf);
            writer.setTitle(windowTitle());
            Editor->document()->print(&writer);
        }
        // printDocument returns an error text, which is empty on success.
        const QString failed =
            print::printDocument(*sink, QString(), windowTitle(), print::JobFormat::Pdf, pdf.data());
        if (!failed.isEmpty())
            Prompter::instance().error(failed);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    if (Prompter::instance().execDialog(dialog) == QDialog::Accepted)
        Editor->print(&printer);
}

void Tfrm_EditForm::FileExit() { close(); }

// ------------------------------------------------------------------ edit commands

void Tfrm_EditForm::EditUndo()
{
    // The text box refuses typing, cut and paste when read-only, but not undo.
    if (editable())
        Editor->undo();
}
void Tfrm_EditForm::EditCut() { Editor->cut(); }
void Tfrm_EditForm::EditCopy() { Editor->copy(); }
void Tfrm_EditForm::EditPaste() { Editor->paste(); }

void Tfrm_EditForm::SelectFont()
{
    // The dialog starts from the caret format resolved against the document default, so any
    // property the text leaves unset shows the default's value.
    QFontDialog dialog(Editor->currentCharFormat().font().resolve(Editor->document()->defaultFont()), this);
    if (Prompter::instance().execDialog(dialog) == QDialog::Accepted) {
        QTextCharFormat format;
        format.setFont(dialog.currentFont());
        mergeFormat(format);
    }
    SelectionChange();
    Editor->setFocus();
}

void Tfrm_EditForm::ActionList2Update()
{
    // Cut and Paste need an editable text. Copy needs only a selection, so it stays available in
    // read-only text.
    const bool selected = Editor->textCursor().hasSelection();
    EditCutCmd->setEnabled(selected && editable());
    EditCopyCmd->setEnabled(selected);
    EditUndoCmd->setEnabled(editable() && Editor->document()->isUndoAvailable());
    EditPasteCmd->setEnabled(editable() && Editor->canPaste());
}

// ------------------------------------------------------------------ toolbar

void Tfrm_EditForm::SelectionChange()
{
    // While m_updating is set, the toolbar controls are being set from the text, so their change
    // handlers return without writing a format back.
    m_updating = true;
    const QTextCursor cursor = Editor->textCursor();
    Ruler->placeMarkers(ruler::indentsOf(cursor.blockFormat()));
    const QFont font = Editor->currentCharFormat().font().resolve(Editor->document()->defaultFont());
    BoldButton->setChecked(font.bold());
    ItalicButton->setChecked(font.italic());
    UnderlineButton->setChecked(font.underline());
    // A pixel-sized font is shown in points at 0.75 pt per pixel (72/96), so 16 px shows as 12.
    FontSize->setValue(qRound(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75));
    FontName->setCurrentText(font.family());
    // Center is tested first, then right or trailing; anything else, justify included, checks
    // Left.
    const Qt::Alignment align = Editor->alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        CenterAlign->setChecked(true);
    else if (align & (Qt::AlignRight | Qt::AlignTrailing))
        RightAlign->setChecked(true);
    else
        LeftAlign->setChecked(true);
    updateCursorPos();
    m_updating = false;
}

void Tfrm_EditForm::updateCursorPos()
{
    // Lines as the box shows them: a wrapped paragraph has several.
    const QTextCursor cursor = Editor->textCursor();
    const QTextBlock current = cursor.block();
    int line = 0;
    for (QTextBlock b = Editor->document()->firstBlock(); b.isValid() && b != current; b = b.next())
        line += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
    int column = cursor.positionInBlock();
    if (const QTextLayout* layout = current.layout()) {
        const QTextLine l = layout->lineForTextPosition(column);
        if (l.isValid()) {
            line += l.lineNumber();
            column -= l.textStart();
        }
    }
    // %3d pads each number to three places so the read-out keeps its width.
    m_panels[0]->setText(text::Format(QStringLiteral("Line: %3d   Col: %3d"), {line + 1, column + 1}));
}

void Tfrm_EditForm::BoldButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat format;
    format.setFontWeight(BoldButton->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
}

void Tfrm_EditForm::ItalicButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat format;
    format.setFontItalic(ItalicButton->isChecked());
    mergeFormat(format);
}

void Tfrm_EditForm::UnderlineButtonClick()
{
    if (m_updating)
        return;
    QTextCharFormat format;
    format.setFontUnderline(UnderlineButton->isChecked());
    mergeFormat(format);
}

void Tfrm_EditForm::FontSizeChange()
{
    if (m_updating || FontSize->value() <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(FontSize->value());
    mergeFormat(format);
}

void Tfrm_EditForm::FontNameChange()
{
    // Blank names are ignored. A typed name that is not among the listed families is still applied
    // as given.
    if (m_updating || FontName->currentText().trimmed().isEmpty())
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{FontName->currentText()});
    mergeFormat(format);
}

void Tfrm_EditForm::AlignButtonClick(int tag)
{
    if (m_updating || !editable())
        return;
    // The button tags map 1 to right, 2 to centre and anything else to left.
    Editor->setAlignment(tag == 1 ? Qt::AlignRight : (tag == 2 ? Qt::AlignHCenter : Qt::AlignLeft));
}

// The format is merged onto every paragraph the selection touches. SelectionChange runs even when
// the text is read-only, so the ruler markers return to the text's real indents.
void Tfrm_EditForm::applyIndents(int first, int left)
{
    QTextBlockFormat format;
    ruler::setFirstAndLeft(format, first, left);
    if (editable())
        Editor->textCursor().mergeBlockFormat(format);
    SelectionChange();
}

void Tfrm_EditForm::applyRightIndent(int right)
{
    QTextBlockFormat format;
    // A negative right indent from the ruler is clamped to 0.
    ruler::setRight(format, std::max(0, right));
    if (editable())
        Editor->textCursor().mergeBlockFormat(format);
    SelectionChange();
}

// Formatting goes through here so that a read-only text is never changed.
void Tfrm_EditForm::mergeFormat(const QTextCharFormat& format)
{
    if (editable())
        Editor->mergeCurrentCharFormat(format);
}

bool Tfrm_EditForm::editable() const { return !Editor->isReadOnly(); }

// Switches the text box, every formatting control and the Font command together, then refreshes
// the command states, so the toolbar's state matches whether the text can be changed.
void Tfrm_EditForm::setEditable(bool editable)
{
    Editor->setReadOnly(!editable);
    for (QWidget* w : std::initializer_list<QWidget*>{FontName, FontSize, BoldButton, ItalicButton, UnderlineButton,
                                                      LeftAlign, CenterAlign, RightAlign, Ruler})
        w->setEnabled(editable);
    EditFontCmd->setEnabled(editable);
    ActionList2Update();
}

// ------------------------------------------------------------------ window

void Tfrm_EditForm::ShowHint(const QString& hint)
{
    if (hint.isEmpty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(hint);
}

void Tfrm_EditForm::WMDropFiles(const QStringList& paths)
{
    if (!paths.isEmpty())
        openFile(paths.first());
}

// Status tips from the form's actions and tool buttons arrive as StatusTip events and are shown in
// the status bar's message area; an empty tip clears it.
bool Tfrm_EditForm::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QWidget::event(e);
}

bool Tfrm_EditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Files dropped on the text are opened; other drops are the box's own.
    if (watched == Editor->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            // Both DragEnter and DragMove have to be accepted or the drop is refused. Both are
            // handled as QDragMoveEvent, which QDragEnterEvent derives from.
            if (!droppedFiles(e->mimeData()).isEmpty()) {
                e->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            const QStringList files = droppedFiles(e->mimeData());
            if (!files.isEmpty()) {
                e->acceptProposedAction();
                WMDropFiles(files);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Drops on the rest of the window, such as the toolbar or the status bar, open files too.
void Tfrm_EditForm::dragEnterEvent(QDragEnterEvent* e)
{
    if (!droppedFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void Tfrm_EditForm::dropEvent(QDropEvent* e)
{
    const QStringList files = droppedFiles(e->mimeData());
    if (files.isEmpty())
        return;
    e->acceptProposedAction();
    // Only the first dropped file is opened.
    WMDropFiles(files);
}

void Tfrm_EditForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    updateCursorPos();
    Editor->setFocus();
}

void Tfrm_EditForm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Resizing rewraps paragraphs, which changes the visual line numbers, so the read-out and the
    // ruler are refreshed.
    SelectionChange();
}

void Tfrm_EditForm::closeEvent(QCloseEvent* e)
{
    // A close step that returns false keeps the window open and stays set for the next try. Once
    // it agrees, it is cleared before the close is accepted. Unsaved text is not asked about here.
    if (m_closeStep && !m_closeStep()) {
        e->ignore();
        return;
    }
    m_closeStep = nullptr;
    e->accept();
}

} // namespace qm
