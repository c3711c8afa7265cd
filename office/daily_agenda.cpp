/*
 * Builds the Daily Agenda window: a data grid over the data module's agenda query, with buttons
 * that open, print, reconfigure or close it. BuildList reopens the query with SQL made from the
 * user's diary options. Every path that leaves or reloads the list first calls postPending, so a
 * typed change reaches the dataset before it is closed or before the main window searches.
 * Database errors on these paths are caught and shown through Prompter. In closeEvent an error
 * also keeps the window open. An event filter on the grid posts the row when focus leaves it and
 * handles Ctrl+Delete.
 */
#include "office/daily_agenda.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/main_form.h"
#include "core/user_options_dialog.h"
#include "office/note_grid.h"
#include "engine/file_notes.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "platform/seams/prompter.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/help/html_help_api.h"
#include "office/report_launchers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

using db::DataSet;

// Opened by the Help button through ShowHelpTopic.
const QString Tfrm_DailyAgenda::kHelpTopic = QStringLiteral("Quillmar.chm::/DailyAgenda.htm");
const QString Tfrm_DailyAgenda::kDeleteText = QStringLiteral("Delete record?");

namespace {

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Null when there is no data module; the methods below that use the dataset directly return or
// skip in that case.
DataSet* agendaSet() { return dm ? dm->qry_AgendaFileNote : nullptr; }

// Reads the saved user options again on every call, so changes made in the Options dialog apply to
// the next BuildList or print without restarting the window.
filenotes::AgendaFilter diaryFilter()
{
    const settings::UserOptions o = settings::readUserOptions();
    return {o.applyAgendaFilter, o.displayAllAgendaUsers, o.displayAgendaNotComplete, o.selectAgendaUser};
}

} // namespace

Tfrm_DailyAgenda::Tfrm_DailyAgenda(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_DailyAgenda"));
    setWindowTitle(QStringLiteral("Daily Agenda"));
    setMinimumWidth(602);
    // The grid and its model must exist before BuildList opens the query they display.
    buildUi();
    BuildList();
}

Tfrm_DailyAgenda::~Tfrm_DailyAgenda() = default;

void Tfrm_DailyAgenda::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    cbx_PreviewFileNotes = named(new QCheckBox(QStringLiteral("Preview File Notes"), this), "cbx_PreviewFileNotes");
    layout->addWidget(cbx_PreviewFileNotes);

    dbgrd_Agenda = named(new ui::DataGrid(this), "dbgrd_Agenda");
    // The model gets the dataset pointer once; BuildList later closes and reopens that same
    // dataset rather than replacing it.
    agendaModel = new notes::NoteGridModel(agendaSet(), this);
    // "File No" is shown, never edited: a typed number would be stored
    // unpadded and the item would no longer belong to its file.
    agendaModel->setColumns({{QStringLiteral("FILENO"), QStringLiteral("File No"), {}, false, false},
                             {QStringLiteral("ACTIONBY"), QStringLiteral("Due Date"), QStringLiteral("dd/MM/yyyy"),
                              true, false},
                             {QStringLiteral("AUTHOR"), QStringLiteral("Author"), {}, true, false},
                             {QStringLiteral("SUBJECT"), QStringLiteral("Subject"), {}, true, false},
                             {QStringLiteral("STATUS"), QStringLiteral("Status"), {}, true, false},
                             {QStringLiteral("PRIORITY"), QStringLiteral("Priority"), {}, true, false},
                             {QStringLiteral("COMPLETED"), QStringLiteral("Completed"), {}, true, false}});
    agendaModel->setPicture(QStringLiteral("PRIORITY"), filenotes::priorities(), true);
    agendaModel->setPickList(QStringLiteral("STATUS"), filenotes::statuses());
    // Shown as an image described "Incomplete" or "Completed", changed by
    // choosing one of the two in the cell.
    agendaModel->setPicture(QStringLiteral("COMPLETED"), filenotes::completions());
    agendaModel->setPictureShownAsImage(QStringLiteral("COMPLETED"));
    agendaModel->setAgendaColours(true);
    agendaModel->setAutoPost(false); // posted when the grid is left
    dbgrd_Agenda->setDataSetModel(agendaModel);
    agendaDelegate = new notes::NoteGridDelegate(dbgrd_Agenda, agendaModel);
    // A double click opens the file, so cells are edited by typing or a second click.
    dbgrd_Agenda->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                                  QAbstractItemView::SelectedClicked);
    dbgrd_Agenda->setTabKeyNavigation(true);
    // The window filters the grid's events so it can post the edited row when focus leaves the
    // grid and catch Ctrl+Delete; see eventFilter.
    dbgrd_Agenda->installEventFilter(this);
    layout->addWidget(dbgrd_Agenda, 1);

    btn_OpenFile = named(new QPushButton(QStringLiteral("Open Selected File"), this), "btn_OpenFile");
    btn_PrintAgenda = named(new QPushButton(QStringLiteral("Print Agenda"), this), "btn_PrintAgenda");
    btn_Options = named(new QPushButton(QStringLiteral("Options"), this), "btn_Options");
    btn_Help = named(new QPushButton(QStringLiteral("Help"), this), "btn_Help");
    btn_Close = named(new QPushButton(QStringLiteral("Close"), this), "btn_Close");
    auto* row = new QHBoxLayout;
    for (QPushButton* b : {btn_OpenFile, btn_PrintAgenda, btn_Options})
        row->addWidget(b);
    row->addStretch();
    row->addWidget(btn_Help);
    row->addWidget(btn_Close);
    layout->addLayout(row);

    connect(cbx_PreviewFileNotes, &QCheckBox::toggled, this, &Tfrm_DailyAgenda::cbx_PreviewFileNotesClick);
    // recordActivated carries a record index, which dbgrd_AgendaDblClick range-checks before use.
    connect(dbgrd_Agenda, &ui::DataGrid::recordActivated, this, &Tfrm_DailyAgenda::dbgrd_AgendaDblClick);
    connect(btn_OpenFile, &QPushButton::clicked, this, &Tfrm_DailyAgenda::btn_OpenFileClick);
    connect(btn_PrintAgenda, &QPushButton::clicked, this, &Tfrm_DailyAgenda::btn_PrintAgendaClick);
    connect(btn_Options, &QPushButton::clicked, this, &Tfrm_DailyAgenda::btn_OptionsClick);
    connect(btn_Help, &QPushButton::clicked, this, &Tfrm_DailyAgenda::btn_HelpClick);
    connect(btn_Close, &QPushButton::clicked, this, &Tfrm_DailyAgenda::btn_CloseClick);
    // Cell edits the model rejects are reported as an error message; the second argument is
    // ignored.
    connect(agendaModel, &ui::DataSetModel::editFailed, this,
            [](const QString& message, bool) { Prompter::instance().error(message); });
}

void Tfrm_DailyAgenda::BuildList()
{
    DataSet* ds = agendaSet();
    if (!ds)
        return;
    // The local struct's destructor restores the cursor when BuildList returns, including when
    // setSql or open throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // BuildList does not post pending edits itself, so callers that may have an edited row call
    // postPending before it.
    const filenotes::AgendaQuery q = filenotes::agendaQuery(diaryFilter());
    ds->close();
    ds->setSql(q.sql, q.params);
    // Edits and deletes made through this dataset are directed at FILENOTES.
    ds->setUpdateTable(QStringLiteral("FILENOTES"));
    ds->open();
}

// ---------------------------------------------------------------- editing

void Tfrm_DailyAgenda::postPending()
{
    // The open cell editor is committed first so the value still being typed reaches the dataset;
    // without it the last cell edited would be left out of the post.
    dbgrd_Agenda->commitOpenEditor();
    DataSet* ds = agendaSet();
    // Only Edit or Insert has anything to post; in Browse nothing happens. Errors from post
    // propagate to the caller, which decides whether to carry on.
    if (ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert))
        ds->post();
}

void Tfrm_DailyAgenda::dbgrd_AgendaExit()
{
    // The error is shown and not rethrown, so the focus change itself still goes ahead.
    try {
        postPending();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_DailyAgenda::deleteCurrentItem()
{
    DataSet* ds = agendaSet();
    // With no open dataset, no rows or no current row, nothing is deleted and the user is not
    // asked.
    if (!ds || !ds->isOpen() || ds->isEmpty() || ds->currentRow() < 0)
        return;
    if (!Prompter::instance().confirm(kDeleteText))
        return;
    try {
        // A failed delete is reported and the list is left as the dataset has it.
        ds->deleteRecord();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

bool Tfrm_DailyAgenda::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgrd_Agenda) {
        if (event->type() == QEvent::FocusOut) {
            // The grid's own cell editors take the focus without leaving it.
            QWidget* to = QApplication::focusWidget();
            // focusWidget can be null when focus leaves the application entirely, which also
            // counts as leaving the grid.
            if (!to || !dbgrd_Agenda->isAncestorOf(to))
                dbgrd_AgendaExit();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only Ctrl alone with Delete: plain Delete or Ctrl+Shift+Delete reach the grid
            // unchanged. Returning true stops the grid from also handling the key.
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
                deleteCurrentItem();
                return true;
            }
        }
    }
    // Every other event, and events of any other watched object, go to the base filter, which lets
    // them through.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- commands

void Tfrm_DailyAgenda::dbgrd_AgendaDblClick(int record)
{
    DataSet* ds = agendaSet();
    // The index may be -1 when nothing is selected (btn_OpenFileClick passes currentRecord), so it
    // is checked against the row count before any value is read.
    if (!ds || record < 0 || record >= ds->recordCount())
        return;
    // agendaFileToOpen turns the stored FILENO into the number to search for; an empty result
    // means there is no file to open and nothing happens.
    const QString fileNo = filenotes::agendaFileToOpen(ds->valueAt(record, QStringLiteral("FILENO")));
    if (fileNo.isEmpty())
        return;
    // The agenda's edits are kept before the main window's search commits.
    try {
        // If posting or refreshing fails the error is shown, the search is not run and the window
        // stays open.
        postPending();
        dm->refreshDefault();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    // The chosen number is placed in globals::SelectedNumber before Search is called with the
    // Caller source.
    globals::SelectedNumber = fileNo;
    if (frm_MainForm)
        frm_MainForm->Search(Tfrm_MainForm::SearchFrom::Caller);
    // Closing runs closeEvent, which posts again and closes the agenda dataset.
    closeWindow();
}

// Uses the same path as a double click, with the grid's current record.
void Tfrm_DailyAgenda::btn_OpenFileClick() { dbgrd_AgendaDblClick(dbgrd_Agenda->currentRecord()); }

void Tfrm_DailyAgenda::btn_CloseClick() { closeWindow(); }

void Tfrm_DailyAgenda::btn_HelpClick() { ShowHelpTopic(kHelpTopic); }

void Tfrm_DailyAgenda::btn_OptionsClick()
{
    {
        // The dialog is scoped so it is destroyed before the list is rebuilt; the rebuild follows
        // whether the dialog was accepted or cancelled.
        TDlg_UserOptions dialog(dm ? dm->dbQuillMar : nullptr, QStringLiteral("ts_AgendaOptions"), this);
        Prompter::instance().execDialog(dialog);
    }
    try {
        // Pending edits are posted before BuildList closes the dataset to load new SQL.
        postPending();
        BuildList();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_DailyAgenda::btn_PrintAgendaClick()
{
    // Report arguments come from the filter: completed items are included unless only incomplete
    // ones are wanted, and all users are included unless the filter is on and limited to one user.
    // For example applyFilter true, allUsers false, notCompleteOnly true gives false, false and
    // f.user.
    const filenotes::AgendaFilter f = diaryFilter();
    ReportContext ctx = programReportContext(this);
    // The report window is presented through presentAsMdiChild with this window passed as the
    // reference.
    ctx.present = [this](Tfrm_Report* r) { presentAsMdiChild(this, r); };
    try {
        postPending();
        // The edited row is posted first so the report is run after the agenda's changes are in
        // the dataset.
        launchDailyAgendaList(ctx, !f.notCompleteOnly, !(f.applyFilter && !f.allUsers), f.user);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// Switches the delegate's preview of file notes on or off to match the tick.
void Tfrm_DailyAgenda::cbx_PreviewFileNotesClick() { agendaDelegate->setPreview(cbx_PreviewFileNotes->isChecked()); }

// ---------------------------------------------------------------- closing

void Tfrm_DailyAgenda::closeWindow()
{
    // Inside an MDI area the frame is closed, which closes this widget too; a standalone widget is
    // closed directly. Either way closeEvent runs.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_DailyAgenda::closeEvent(QCloseEvent* event)
{
    try {
        postPending();
        // refreshDefault is skipped when there is no connection, so the window can still close
        // without a database.
        if (dm && dm->connected())
            dm->refreshDefault();
        if (DataSet* ds = agendaSet())
            ds->close();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        // A failing post, refresh or dataset close cancels the close, so the window stays open
        // with its edits rather than discarding them.
        event->ignore();
        return;
    }
    // Reached only when every step above succeeded.
    event->accept();
}

} // namespace qm::trust
