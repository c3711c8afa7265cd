/*
 * The file window's notes page: a grid over the data module's file note table, a text box holding
 * the current row's NOTES field, and buttons to add, edit, save, cancel, delete and print the
 * list. The page is either browsing, with the grid read-only and the text box disabled, or
 * entering, with cells and text editable and only Save and Cancel on; enter() and browse() switch
 * between the two and m_entering records which applies. Typed text goes straight into the pending
 * row, Save posts it, relocks the file through the window and refreshes. The endEdits and closing
 * hooks post any pending row so leaving does not drop it.
 */
#include "files/notes_page.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "office/note_grid.h"
#include "engine/file_notes.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/data_grid.h"
#include "files/file_window.h"
#include "office/report_launchers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

using db::DataSet;
using transaction::CurrentFileNo;

const QString NotesPage::kPartName = QStringLiteral("notes-agenda");

namespace {

const QString kDeleteText = QStringLiteral("Delete selected File Note!, are you sure ?");

// Sets the object name and returns the same pointer, so a widget is created and named in one
// expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// True only while the set holds an unposted edited or inserted row; a null set gives false.
bool pending(const DataSet* ds)
{
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

// Null when there is no data module, so callers check the result before use.
DataSet* notesSet() { return dm ? dm->tbl_FileNote : nullptr; }

} // namespace

NotesPage::NotesPage(Tfrm_Transaction& window, QWidget* area) : FileWindowPart(window, area)
{
    setObjectName(kPartName);
    buildUi();
}

NotesPage::~NotesPage() = default;

void NotesPage::registerPart()
{
    // The window calls this factory for its Notes page area.
    FileWindowPages::instance().add(FilePage::Notes, kPartName, [](Tfrm_Transaction& w, QWidget* area) {
        return new NotesPage(w, area);
    });
}

NotesPage* NotesPage::of(const Tfrm_Transaction& window)
{
    // Returns the first NotesPage among the window's Notes parts, or nullptr when none is found.
    for (FileWindowPart* p : window.parts(FilePage::Notes))
        if (auto* page = qobject_cast<NotesPage*>(p))
            return page;
    return nullptr;
}

void NotesPage::buildUi()
{
    QWidget* a = area();
    // The static_cast relies on the area already having a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(a->layout());

    auto* history = named(new QGroupBox(QStringLiteral(" History of file notes"), a), "pnl_FileNotes");
    auto* historyLayout = new QVBoxLayout(history);
    cbx_PreviewFileNotes = named(new QCheckBox(QStringLiteral("Preview Notes"), history), "cbx_PreviewFileNotes");
    historyLayout->addWidget(cbx_PreviewFileNotes);

    dbgrd_FileNotes = named(new ui::DataGrid(history), "dbgrd_FileNotes");
    notesModel = new notes::NoteGridModel(notesSet(), this);
    // The same display format is used for NDATE and ACTIONBY.
    const QString date = QStringLiteral("dd/MM/yyyy");
    notesModel->setColumns({{QStringLiteral("NDATE"), QStringLiteral("Date"), date, false, false},
                            {QStringLiteral("NTYPE"), QStringLiteral("Type"), {}, true, false},
                            {QStringLiteral("AUTHOR"), QStringLiteral("Author"), {}, true, false},
                            {QStringLiteral("STATUS"), QStringLiteral("Status"), {}, true, false},
                            {QStringLiteral("PRIORITY"), QStringLiteral("Priority"), {}, true, false},
                            {QStringLiteral("PERCENTCOMPLETE"), QStringLiteral("% Complete"), {}, true, false},
                            {QStringLiteral("ACTIONBY"), QStringLiteral("Action By When"), date, true, false},
                            {QStringLiteral("COMPLETED"), QStringLiteral("Completed"), {}, true, true},
                            {QStringLiteral("SUBJECT"), QStringLiteral("Subject"), {}, true, false}});
    notesModel->setPicture(QStringLiteral("NTYPE"), filenotes::noteTypes());
    notesModel->setPicture(QStringLiteral("PRIORITY"), filenotes::priorities(), true);
    notesModel->setPickList(QStringLiteral("STATUS"), filenotes::statuses());
    notesModel->setAutoPost(false); // Save posts the row
    // The grid starts read-only; enter() turns cell editing and edit triggers on.
    notesModel->setCellsEditable(false);
    dbgrd_FileNotes->setDataSetModel(notesModel);
    notesDelegate = new notes::NoteGridDelegate(dbgrd_FileNotes, notesModel);
    dbgrd_FileNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    historyLayout->addWidget(dbgrd_FileNotes, 1);
    // Stretch 2 against the note box's 1 gives the history two thirds of the spare height.
    layout->addWidget(history, 2);

    dbre_NoteEdit = named(new QPlainTextEdit(a), "dbre_NoteEdit");
    dbre_NoteEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    dbre_NoteEdit->setEnabled(false);
    layout->addWidget(dbre_NoteEdit, 1);

    auto button = [a](const QString& caption, const char* name) { return named(new QPushButton(caption, a), name); };
    btn_FileNotesAdd = button(QStringLiteral("&Add"), "btn_FileNotesAdd");
    btn_FileNotesEdit = button(QStringLiteral("&Edit"), "btn_FileNotesEdit");
    btn_FileNotesSave = button(QStringLiteral("&Save"), "btn_FileNotesSave");
    btn_FileNotesCancel = button(QStringLiteral("&Cancel"), "btn_FileNotesCancel");
    btn_FileNotesDelete = button(QStringLiteral("&Delete"), "btn_FileNotesDelete");
    BitBtn2 = button(QStringLiteral("&Print List"), "BitBtn2");
    btn_FileNotesSave->setEnabled(false);
    btn_FileNotesCancel->setEnabled(false);
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {btn_FileNotesAdd, btn_FileNotesEdit, btn_FileNotesSave, btn_FileNotesCancel,
                           btn_FileNotesDelete, BitBtn2})
        row->addWidget(b);
    row->addStretch();
    layout->addLayout(row);

    connect(btn_FileNotesAdd, &QPushButton::clicked, this, &NotesPage::btn_FileNotesAddClick);
    connect(btn_FileNotesEdit, &QPushButton::clicked, this, &NotesPage::btn_FileNotesEditClick);
    connect(btn_FileNotesSave, &QPushButton::clicked, this, &NotesPage::btn_FileNotesSaveClick);
    connect(btn_FileNotesCancel, &QPushButton::clicked, this, &NotesPage::btn_FileNotesCancelClick);
    connect(btn_FileNotesDelete, &QPushButton::clicked, this, &NotesPage::btn_FileNotesDeleteClick);
    connect(BitBtn2, &QPushButton::clicked, this, &NotesPage::btn_FileNotesPrintClick);
    connect(cbx_PreviewFileNotes, &QCheckBox::toggled, this, &NotesPage::cbx_PreviewFileNotesClick);
    connect(notesModel, &ui::DataSetModel::editFailed, this,
            [](const QString& message, bool) { Prompter::instance().error(message); });
    // Both signals reload the text box, so it follows the grid's current row and any requery.
    if (DataSet* ds = notesSet()) {
        connect(ds, &DataSet::currentChanged, this, &NotesPage::showNoteText);
        connect(ds, &DataSet::reloaded, this, &NotesPage::showNoteText);
    }
    // Text is written back only while entering a pending row and not while showNoteText itself
    // fills the box; otherwise merely showing a note would write into the row. NOTES is stored as
    // UTF-8 bytes.
    connect(dbre_NoteEdit, &QPlainTextEdit::textChanged, this, [this] {
        DataSet* ds = notesSet();
        if (m_showingText || !m_entering || !pending(ds))
            return;
        ds->setValue(QStringLiteral("NOTES"), dbre_NoteEdit->toPlainText().toUtf8());
    });
}

// ---------------------------------------------------------------- hooks

void NotesPage::load() { showNoteText(); }

void NotesPage::endEdits() { postPending(); }

void NotesPage::closing() { postPending(); }

void NotesPage::setReadOnly(FileReadOnly mode)
{
    // Any mode other than None counts as read-only.
    m_readOnly = mode != FileReadOnly::None;
    // While entering, these stay off even when read-only is lifted; browse() restores them.
    for (QPushButton* b : {btn_FileNotesAdd, btn_FileNotesEdit, btn_FileNotesDelete})
        b->setEnabled(!m_readOnly && !m_entering);
}

// ---------------------------------------------------------------- states

void NotesPage::enter()
{
    m_entering = true;
    notesModel->setCellsEditable(true);
    dbgrd_FileNotes->setEditTriggers(QAbstractItemView::AllEditTriggers);
    notesDelegate->setButtonsShown(true);
    dbre_NoteEdit->setEnabled(true);
    for (QPushButton* b : {btn_FileNotesAdd, btn_FileNotesEdit, btn_FileNotesDelete})
        b->setEnabled(false);
    btn_FileNotesSave->setEnabled(true);
    btn_FileNotesCancel->setEnabled(true);
}

void NotesPage::browse()
{
    m_entering = false;
    notesModel->setCellsEditable(false);
    dbgrd_FileNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    notesDelegate->setButtonsShown(false);
    dbre_NoteEdit->setEnabled(false);
    for (QPushButton* b : {btn_FileNotesAdd, btn_FileNotesEdit, btn_FileNotesDelete})
        b->setEnabled(!m_readOnly);
    btn_FileNotesSave->setEnabled(false);
    btn_FileNotesCancel->setEnabled(false);
    // Reloading the text here discards anything typed that was not posted.
    showNoteText();
}

void NotesPage::showNoteText()
{
    const DataSet* ds = notesSet();
    // The flag brackets setPlainText so the textChanged handler ignores this change.
    m_showingText = true;
    // The box is emptied when the set is missing, closed or has no current row.
    dbre_NoteEdit->setPlainText(ds && ds->isOpen() && ds->currentRow() >= 0 ? ds->asString(QStringLiteral("NOTES"))
                                                                           : QString());
    m_showingText = false;
}

bool NotesPage::hasCurrentNote() const
{
    const DataSet* ds = notesSet();
    return ds && ds->isOpen() && !ds->isEmpty() && ds->currentRow() >= 0;
}

void NotesPage::postPending()
{
    DataSet* ds = notesSet();
    // An open cell editor is committed first so its value is in the row before post.
    dbgrd_FileNotes->commitOpenEditor();
    if (pending(ds))
        ds->post();
    // Only a page that was entering switches back; a browsing page is left as it is.
    if (m_entering)
        browse();
}

// ---------------------------------------------------------------- handlers

void NotesPage::btn_FileNotesAddClick()
{
    DataSet* ds = notesSet();
    if (m_readOnly || m_entering || !ds)
        return;
    try {
        // When the set is closed, the window's FilterFileNotes runs before the row is appended.
        if (!ds->isOpen())
            window().FilterFileNotes();
        ds->append();
        // The new row gets the current file number, the current user and the clock's time.
        filenotes::fillNewNote(*ds, CurrentFileNo, globals::CurrentUser, Clock::instance().now());
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        // On failure the page stays browsing, with no edit state entered.
        return;
    }
    // enter() enables the text box before it is filled and focused.
    enter();
    showNoteText();
    dbre_NoteEdit->setFocus();
}

void NotesPage::btn_FileNotesEditClick()
{
    // Without a note there is nothing to edit: no blank row is started.
    if (m_readOnly || m_entering || !hasCurrentNote())
        return;
    try {
        // hasCurrentNote() above guarantees the set is non-null, open and on a row.
        notesSet()->edit();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    enter();
}

void NotesPage::btn_FileNotesSaveClick()
{
    DataSet* ds = notesSet();
    try {
        dbgrd_FileNotes->commitOpenEditor();
        // Relock and refresh run only when a row was actually posted; with nothing pending, Save
        // just returns to browsing.
        if (pending(ds)) {
            ds->post();
            window().RelockFile();
            ds->refresh();
        }
    } catch (const std::exception& e) {
        // The row stays pending: the user corrects it or cancels.
        Prompter::instance().error(db::errorText(e));
        return;
    }
    browse();
}

void NotesPage::btn_FileNotesCancelClick()
{
    DataSet* ds = notesSet();
    try {
        // Cancel drops the pending row and the refresh reloads the rows; even when that fails the
        // page still returns to browsing.
        if (pending(ds))
            ds->cancel();
        if (ds && ds->isOpen())
            ds->refresh();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
    browse();
}

void NotesPage::btn_FileNotesDeleteClick()
{
    if (m_readOnly || m_entering || !hasCurrentNote())
        return;
    // Nothing is deleted unless the user confirms.
    if (!Prompter::instance().confirm(kDeleteText))
        return;
    try {
        DataSet* ds = notesSet();
        ds->deleteRecord();
        ds->refresh();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
    // Runs after success or failure, so the box shows whatever row is current after the refresh.
    showNoteText();
}

void NotesPage::btn_FileNotesPrintClick()
{
    ReportContext ctx = programReportContext(&window());
    // The report is shown as an MDI child of this file window.
    ctx.present = [this](Tfrm_Report* r) { presentAsMdiChild(&window(), r); };
    try {
        // The list covers the current file's notes; launch errors are shown instead of
        // propagating.
        launchFileNotesList(ctx, CurrentFileNo);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// The grid delegate takes the preview setting each time the box is toggled.
void NotesPage::cbx_PreviewFileNotesClick() { notesDelegate->setPreview(cbx_PreviewFileNotes->isChecked()); }

} // namespace qm::trust
