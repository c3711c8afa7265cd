/*
 * Modal file finder over the data module's qry_File. It lists open or closed files according to
 * the window title, and is reused across showings. The constructor builds the grid columns and
 * records a default layout. Each program-driven show runs FormActivate, which loads the current
 * user's layout if needed, requeries, and restores the sort and position. Edit typing drives the
 * incremental search. Enter, clicks and buttons set or clear globals::SelectedNumber and end the
 * dialog with mrOk, mrYes or mrCancel. The saved grid layout is kept per user in an INI section.
 */
#include "core/search_file_dialog.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/file_queries.h"
#include "engine/office_control.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"
#include "platform/ui/modal_result.h"
#include "platform/seams/prompter.h"
#include "platform/ui/grid_columns.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

// listsOpenFiles compares the title with this exactly; any other title lists closed and archived
// files.
const QString TDlg_SearchFile::kOpenFilesCaption = QStringLiteral("Search For Open Files");
const QString TDlg_SearchFile::kClosedFilesCaption = QStringLiteral("Search For Closed or Archived Files");
const QString TDlg_SearchFile::kOpenHelpTopic = QStringLiteral("Quillmar.chm::/chap02_6.htm");
const QString TDlg_SearchFile::kClosedHelpTopic = QStringLiteral("Quillmar.chm::/SearchArchivedFiles.htm");
// Never used directly; it always goes through iniPath().
const QString TDlg_SearchFile::kLayoutFile = QStringLiteral("C:\\MyINI.INI");

namespace {


// m_searchField holds this whenever the file-number column is the search column.
const QString kFileNumberField = QStringLiteral("FileNumber");
// The search field for the identity column; the Enter handler compares against it without regard
// to case.
const QString kIdentityField = QStringLiteral("IdentityNo");
const QString kFirstGroupCaption = QStringLiteral(" Enter File Number to search by ");

const QString kNoSuchFile = QStringLiteral("This File Number does not exit");
const QString kInvalidSelection = QStringLiteral("Your selection appears to be invalid, reselect and try again");
const QString kIdentityMismatch = QStringLiteral("The File Selected does not match the Number Entered?, open anyway");

// One section per user; a user named admin, for example, gets "SearchGrid-admin".
QString layoutSection() { return QStringLiteral("SearchGrid-") + globals::CurrentUser; }

// The destructor restores the cursor even when the guarded code throws.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

TDlg_SearchFile::TDlg_SearchFile(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    Q_ASSERT(dm && dm->connected());
    setObjectName(QStringLiteral("Dlg_SearchFile"));
    setWindowTitle(QStringLiteral("Search for Open Files"));
    setFixedSize(602, 410);
    ui::widenForColumnsAtFirstShow(this);

    GroupBox1 = new QGroupBox(kFirstGroupCaption, this);
    srch_FileSearch = new QLineEdit(GroupBox1);
    srch_FileSearch->setObjectName(QStringLiteral("srch_FileSearch"));
    srch_FileSearch->installEventFilter(this);
    auto* gl = new QHBoxLayout(GroupBox1);
    gl->addWidget(srch_FileSearch);

    dxDBGrid1 = new ui::DataGrid(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));

    btnSearchOk = new QPushButton(QStringLiteral("Open Selected File"), this);
    btnSearchOk->setObjectName(QStringLiteral("btnSearchOk"));
    Button1 = new QPushButton(QStringLiteral("Create a New File"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btn_SearchSaveGrid = new QPushButton(QStringLiteral("Save Grid Options"), this);
    btn_SearchSaveGrid->setObjectName(QStringLiteral("btn_SearchSaveGrid"));
    btn_SearchExit = new QPushButton(QStringLiteral("Exit"), this);
    btn_SearchExit->setObjectName(QStringLiteral("btn_SearchExit"));
    BitBtn1 = new QPushButton(QStringLiteral("Help"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton* b : {btnSearchOk, Button1, btn_SearchSaveGrid, btn_SearchExit, BitBtn1})
        b->setAutoDefault(false); // Enter belongs to the edit and the grid

    auto* v = new QVBoxLayout(this);
    v->addWidget(GroupBox1);
    v->addWidget(dxDBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearchOk);
    buttons->addWidget(Button1);
    buttons->addWidget(btn_SearchSaveGrid);
    buttons->addStretch();
    buttons->addWidget(btn_SearchExit);
    buttons->addWidget(BitBtn1);
    v->addLayout(buttons);

    connect(btnSearchOk, &QPushButton::clicked, this, &TDlg_SearchFile::btnSearchOkClick);
    connect(Button1, &QPushButton::clicked, this, &TDlg_SearchFile::btnSearchCloseClick);
    connect(btn_SearchSaveGrid, &QPushButton::clicked, this, &TDlg_SearchFile::btn_SearchSaveGridClick);
    connect(btn_SearchExit, &QPushButton::clicked, this, &TDlg_SearchFile::btn_SearchExitClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TDlg_SearchFile::BitBtn1Click);
    connect(srch_FileSearch, &QLineEdit::textChanged, this, &TDlg_SearchFile::srch_FileSearchChange);
    connect(dxDBGrid1, &ui::DataGrid::recordClicked, this, &TDlg_SearchFile::dxDBGrid1Click);
    connect(dxDBGrid1, &ui::DataGrid::recordActivated, this, &TDlg_SearchFile::dxDBGrid1DblClick);
    connect(dxDBGrid1, &ui::DataGrid::enterPressed, this, &TDlg_SearchFile::dxDBGrid1KeyPress);
    connect(dxDBGrid1, &ui::DataGrid::columnClicked, this, &TDlg_SearchFile::dxDBGrid1ColumnClick);

    // FormCreate. qry_File reads in the read-committed transaction: it sees
    // what other workstations committed without committing anything of this
    // one (the posting transaction is never touched here).
    QString identityName;
    try {
        // Any database error here is taken to mean there is no identity column.
        identityName = trust::readIdentityNoName(*dm->defaultTx);
    } catch (const db::DbError&) {
        identityName.clear(); // no identity column
    }

    gridModel = new ui::DataSetModel(dm->qry_File, this);
    QList<ui::DataSetModel::Column> cols;
    QList<int> widths;
    auto add = [&](const QString& field, const QString& caption, int width, const QString& format = {}) {
        cols.append({field, caption, format, false, false});
        widths << width;
    };
    add(QStringLiteral("FILEPREFIX"), QStringLiteral("Prefix"), 45);
    add(QStringLiteral("FILENUMBER"), QStringLiteral("File Number"), 83);
    // A blank name adds no IDENTITYNO column, so m_identityColumn stays -1 and every identity
    // branch is skipped.
    if (!identityName.trimmed().isEmpty())
        add(QStringLiteral("IDENTITYNO"), identityName, 60);
    add(QStringLiteral("REFERENCE"), QStringLiteral("Reference"), 123);
    add(QStringLiteral("LASTNAME"), QStringLiteral("Client"), 96);
    add(QStringLiteral("DATE_OPENED"), QStringLiteral("Date Opened"), 75, text::shortDateFormat());
    add(QStringLiteral("OPENEDBY"), QStringLiteral("Opened By"), 80);
    add(QStringLiteral("STATUS"), QStringLiteral("Status"), 72);
    gridModel->setColumns(cols);
    dxDBGrid1->setDataSetModel(gridModel);
    // The widths follow the order of the add() calls, so they stay matched to their columns even
    // when the identity column is left out.
    for (int i = 0; i < widths.size(); ++i)
        dxDBGrid1->setColumnWidth(i, widths.at(i));

    m_fileNumberColumn = dxDBGrid1->columnOf(QStringLiteral("FILENUMBER"));
    m_identityColumn = dxDBGrid1->columnOf(QStringLiteral("IDENTITYNO"));
    if (m_identityColumn >= 0)
        dxDBGrid1->setFixedColumnWidth(m_identityColumn, 60);
    dxDBGrid1->setSortKeys({ui::SortKey{m_fileNumberColumn, Qt::DescendingOrder}});
    // Taken before any saved layout is applied, so loadUserLayout can start each user from the
    // same base.
    m_defaultLayout = dxDBGrid1->gridLayout();
    setSearchColumn(m_fileNumberColumn);
    loadUserLayout();
}

TDlg_SearchFile::~TDlg_SearchFile() = default;

QString TDlg_SearchFile::helpTopic() const { return listsOpenFiles() ? kOpenHelpTopic : kClosedHelpTopic; }

QString TDlg_SearchFile::chosenFileNumber() const
{
    return dxDBGrid1->currentValue(QStringLiteral("FILENUMBER")).toString();
}

// The defaults are applied first so that settings left by a previous user do not survive where the
// new user's section has none. The identity width is forced back to 60 after loading, overriding
// any saved width. The resulting sort is kept for FormActivate to put back after each requery.
void TDlg_SearchFile::loadUserLayout()
{
    m_layoutUser = globals::CurrentUser;
    dxDBGrid1->applyGridLayout(m_defaultLayout);
    dxDBGrid1->loadLayout(iniPath(kLayoutFile), layoutSection());
    if (m_identityColumn >= 0)
        dxDBGrid1->setColumnWidth(m_identityColumn, 60);
    m_layoutSort = dxDBGrid1->sortKeys();
    m_layoutLoaded = true;
}

void TDlg_SearchFile::setSearchColumn(int column)
{
    m_searchColumn = column;
    // The identity column maps to kIdentityField, not to its grid field name, so the Enter handler
    // can recognise it; other columns use the grid's field name.
    if (column == m_fileNumberColumn) {
        m_searchField = kFileNumberField;
        GroupBox1->setTitle(kFirstGroupCaption);
    } else {
        m_searchField = column == m_identityColumn ? kIdentityField : dxDBGrid1->fieldOf(column);
        GroupBox1->setTitle(QStringLiteral("Enter ") + dxDBGrid1->captionOf(column) + QStringLiteral(" to search by"));
    }
}

// Setting the text fires srch_FileSearchChange. Focus and selection are applied only when the
// dialog can take them.
void TDlg_SearchFile::setEditText(const QString& text)
{
    srch_FileSearch->setText(text);
    if (isVisible() && isEnabled()) {
        srch_FileSearch->setFocus();
        srch_FileSearch->selectAll();
    }
}

void TDlg_SearchFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore, and do not requery;
    // only show() and exec() do.
    if (!event->spontaneous())
        FormActivate();
}

void TDlg_SearchFile::FormActivate()
{
    if (isVisible() && !isMinimized())
        setEditText(srch_FileSearch->text().trimmed());
    // The user logged on now may not be the one whose layout is shown.
    if (!m_layoutLoaded || m_layoutUser != globals::CurrentUser)
        loadUserLayout();

    db::DataSet* q = dm->qry_File;
    // Tells a later showing, which keeps the position of SelectedNumber, from the first showing,
    // which starts at the top row.
    const bool wasOpen = q->isOpen();
    WaitCursor wait;
    try {
        q->close();
        // The list comes newest first from the server: the grid's sort is
        // put back once the rows are there, so that it need not sort them.
        dxDBGrid1->setSortKeys({});
        trust::openTableQuery(*q, trust::fileSearchQuery(listsOpenFiles()));
        dxDBGrid1->setSortKeys(m_layoutSort);
        // The search column first, so that the text put into the edit below
        // searches file numbers.
        setSearchColumn(m_fileNumberColumn);
        const QString selected = globals::SelectedNumber;
        // A later showing locates SelectedNumber by partial key. An empty number or a failed
        // locate falls back to the first row, but the edit still receives the number.
        if (wasOpen) {
            if (selected.isEmpty() || !q->locate(QStringLiteral("FILENUMBER"), selected, db::DataSet::PartialKey))
                dxDBGrid1->setCurrentViewRow(0);
            setEditText(selected.trimmed());
        } else {
            dxDBGrid1->setCurrentViewRow(0);
            setEditText(chosenFileNumber().trimmed());
        }
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
}

void TDlg_SearchFile::srch_FileSearchChange()
{
    // Ignored while hidden, so text set before the dialog is shown runs no search.
    if (!isVisible())
        return;
    QString text = srch_FileSearch->text().trimmed();
    if (m_searchColumn == m_fileNumberColumn)
        text = text::fileNumber(text); // the stored form: exact on the whole number
    // The incremental search ignores case and moves the current row to the match.
    dxDBGrid1->incrementalSearch(m_searchColumn, text, Qt::CaseInsensitive);
}

// SelectedNumber is always taken from the current row first, even when the dialog then stays open.
// For the file-number search, the typed text must equal the trimmed row number: typed "123"
// against "       123" opens it, while "12" shows the error and keeps the dialog. For the identity
// search, a mismatch asks before opening. Any other column opens the current row directly. Enter
// is always consumed.
bool TDlg_SearchFile::srch_FileSearchKeyPress(int key)
{
    if (!isEnter(key))
        return false;
    globals::SelectedNumber = chosenFileNumber();
    const QString typed = srch_FileSearch->text().trimmed();
    if (m_searchColumn == m_fileNumberColumn) {
        if (typed != globals::SelectedNumber.trimmed()) {
            Prompter::instance().error(kNoSuchFile);
            return true;
        }
        done(ui::mrOk);
        return true;
    }
    if (m_searchField.compare(kIdentityField, Qt::CaseInsensitive) == 0) {
        // Without an identity column in the grid, the identity search refuses with an error and
        // the dialog stays open.
        if (dxDBGrid1->columnOf(kIdentityField) < 0) {
            Prompter::instance().error(kInvalidSelection);
            return true;
        }
        const QString identity = dxDBGrid1->currentValue(kIdentityField).toString().trimmed();
        if (typed == identity ||
            Prompter::instance().message(kIdentityMismatch, MsgType::Warning, BtnYes | BtnNo) == BtnYes)
            done(ui::mrOk);
        return true;
    }
    done(ui::mrOk);
    return true;
}

// As in the client search, a negative record leaves the current row, and SelectedNumber is set
// again from it.
void TDlg_SearchFile::dxDBGrid1Click(int record)
{
    if (record >= 0)
        dxDBGrid1->setCurrentRecord(record);
    globals::SelectedNumber = chosenFileNumber();
}

void TDlg_SearchFile::dxDBGrid1DblClick() { btnSearchOkClick(); }

void TDlg_SearchFile::dxDBGrid1KeyPress() { btnSearchOkClick(); }

void TDlg_SearchFile::dxDBGrid1ColumnClick(int column)
{
    setSearchColumn(column);
    srch_FileSearch->setFocus();
}

void TDlg_SearchFile::btnSearchOkClick()
{
    globals::SelectedNumber = chosenFileNumber();
    done(ui::mrOk);
}

void TDlg_SearchFile::btnSearchCloseClick()
{
    globals::SelectedNumber.clear();
    // mrYes tells the caller to create a new file; nothing is chosen.
    done(ui::mrYes);
}

void TDlg_SearchFile::btn_SearchExitClick()
{
    globals::SelectedNumber.clear();
    done(ui::mrCancel);
}

// Escape and the close box act as "Exit", so the result is mrCancel with SelectedNumber cleared.
void TDlg_SearchFile::reject() { btn_SearchExitClick(); }

// After a save, the layout user and sort are recorded, so the next showing does not reload the
// layout and puts this sort back. If saving throws, those steps are skipped and the error is
// shown.
void TDlg_SearchFile::btn_SearchSaveGridClick()
{
    WaitCursor wait;
    try {
        dxDBGrid1->saveLayout(iniPath(kLayoutFile), layoutSection());
        m_layoutUser = globals::CurrentUser;
        m_layoutSort = dxDBGrid1->sortKeys();
        m_layoutLoaded = true;
    } catch (const IniError& e) {
        Prompter::instance().error(e.text());
    }
}

// The help topic follows the title, so open and closed lists get different pages.
void TDlg_SearchFile::BitBtn1Click() { ShowHelpTopic(helpTopic()); }

bool TDlg_SearchFile::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter on the edit is taken over; other keys and widgets take the base handling.
    if (watched == srch_FileSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key->key()))
            return srch_FileSearchKeyPress(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qm
