/*
 * Opens one client file in a tabbed window and holds the lock on its TFILE row for as long as the
 * window is open: the row stays in edit inside the window's own read-committed transaction.
 * FormCreate runs the build (buildSteps, then openExisting or createNew) under the FileWindowBusy
 * flag, and m_state moves from Unbuilt to Building to Ready to Closed, or through Abandoned when
 * the build fails. The registered parts on each page are told of the file's stages through
 * callParts: fileOpened, ready, load, shown, endEdits, closing and closed. Changing page posts the
 * file and retakes its lock through RelockFile, and closing commits it and releases the shared
 * data sets. The window changes shared state, namely the transaction globals and dm's data sets
 * with this file's conditions, and s_current marks which window owns that state.
 */
#include "files/file_window.h"

#include "engine/client_links.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/file_queries.h"
#include "engine/new_file.h"
#include "engine/office_control.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "platform/db/dataset.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/text/format.h"
#include "platform/text/money.h"
#include "platform/ui/data_binding.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "files/client_reference_dialog.h"
#include "files/file_window_host.h"
#include "files/postcode_lookup.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

namespace qm::trust {

using db::DataSet;
using db::editing;
using transaction::CurrentFileNo;

// The window whose build ran last. Being a QPointer, it reads null once that window is destroyed.
// afterClose and the destructor clear the globals only when it is this window.
QPointer<Tfrm_Transaction> Tfrm_Transaction::s_current;

namespace {

// Stored STATUS values are compared with these after trimming. "Closed" is also an item of the
// status box; "Archived" is not.
const QString kArchived = QStringLiteral("Archived");
const QString kClosed = QStringLiteral("Closed");

// Lets the window paint between the steps of its build; the user's input
// waits (FileWindowBusy keeps a second build out in any case).
void pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The file's number, trimmed, for messages.
QString fileShown() { return CurrentFileNo.trimmed(); }


} // namespace

// ---------------------------------------------------------------- construction

Tfrm_Transaction::Tfrm_Transaction(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_Transaction"));
    // A window shown on its own is deleted when it closes, so its destructor runs after closeFile
    // or tidyAfterAbandon.
    setAttribute(Qt::WA_DeleteOnClose);
    // Thrown before the transaction and data set exist, so the caller has to catch db::DbError.
    if (!dm || !dm->connected())
        throw db::DbError(QStringLiteral("The file window needs the database"));
    // The row lock lives inside this transaction. Committing or rolling it back gives the file
    // back to other workstations.
    m_lockTx = std::make_shared<db::Transaction>(dm->dbQuillMar, db::TxKind::ReadCommitted);
    m_file = new DataSet(m_lockTx, this);
    m_file->setObjectName(QStringLiteral("TFILE of the file window"));
    m_file->setTable(QStringLiteral("TFILE"));
    // With lock-on-edit, each edit() of the file's row takes its lock. openExisting and RelockFile
    // hold the file this way.
    m_file->setLockOnEdit(true);
    buildUi();
    buildParts();
    // An application-wide filter, so that a key pressed in any box of this window reaches
    // handleKey before the box itself.
    qApp->installEventFilter(this);
}

Tfrm_Transaction::~Tfrm_Transaction()
{
    // Removed first, so that no key press reaches a window that is half destroyed.
    qApp->removeEventFilter(this);
    // Building or Ready means neither closeFile nor tidyAfterAbandon has run, so the lock is still
    // held.
    if (m_state == State::Building || m_state == State::Ready) {
        // Freed without being closed: give the lock back, keep nothing.
        try {
            m_file->close();
            m_lockTx->rollback();
        } catch (...) {
        }
    }
    // Points the shared source back at the main table, so bound forms never keep a set that is
    // about to be freed.
    if (dm && dm->dsFile.DataSet == m_file)
        dm->dsFile.DataSet = dm->tblFile;
    // The same globals that afterClose clears, but the host's menu items are not touched here.
    if (s_current == this) {
        transaction::CurrentFileNo.clear();
        transaction::FileWindowReady = false;
        transaction::FileWindowLoading = false;
    }
    // The parts filter the events of their pages' boxes. They go first: a
    // box being destroyed still sends events, and a part that looked at the
    // half-destroyed box (its viewport, its text) would act on freed memory.
    for (PartSlot& slot : m_parts)
        delete slot.part.data();
}

// Null when no window was built or the last one has been destroyed.
Tfrm_Transaction* Tfrm_Transaction::current() { return s_current.data(); }

void Tfrm_Transaction::buildUi()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Each tab holds an inner area widget where the parts place their controls, indexed by
    // FilePage. showPage and currentPage cast between FilePage and the tab index, so the tabs must
    // be added in the enum's order.
    auto addPage = [this](QWidget*& page, const char* name, const QString& caption, FilePage which) {
        page = new QWidget;
        page->setObjectName(QLatin1String(name));
        auto* layout = new QVBoxLayout(page);
        auto* area = new QWidget(page);
        area->setObjectName(QLatin1String(name) + QStringLiteral("_area"));
        auto* areaLayout = new QVBoxLayout(area);
        areaLayout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area, 1);
        m_areas[static_cast<int>(which)] = areaLayout;
        m_areaWidgets[static_cast<int>(which)] = area;
        PageControl1->addTab(page, caption);
        return layout;
    };
    // The topic is looked up once, when the page is built, and captured by value. A name that is
    // not in helpTopic's table gives an empty topic.
    auto helpRow = [this](QVBoxLayout* layout, QPushButton*& button, const char* name) {
        button = new QPushButton(QStringLiteral("Help"));
        button->setObjectName(QLatin1String(name));
        const QString topic = helpTopic(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, [topic] { ShowHelpTopic(topic); });
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(button);
        layout->addLayout(row);
    };

    QVBoxLayout* client = addPage(Vendor, "Vendor", QStringLiteral("Client"), FilePage::Client);
    QVBoxLayout* notes = addPage(Notes, "Notes", QStringLiteral("Notes - Agenda"), FilePage::Notes);
    // "&&" shows one literal ampersand, because a single & marks a mnemonic in a tab caption.
    QVBoxLayout* letters = addPage(Letters, "Letters", QStringLiteral("Forms && Letters"), FilePage::Letters);
    addPage(ts_Trust, "ts_Trust", QStringLiteral("Trust Accounting"), FilePage::Trust);

    // The file's own fields, above the clients of the file.
    auto* fields = new QGroupBox(Vendor);
    fields->setObjectName(QStringLiteral("grp_File"));
    auto* form = new QGridLayout(fields);
    dbeVFileNo = new QLineEdit(fields);
    dbeVFileNo->setObjectName(QStringLiteral("dbeVFileNo"));
    // The number cannot be typed in and takes no focus, so moving through the boxes with Enter
    // skips it.
    dbeVFileNo->setReadOnly(true);
    dbeVFileNo->setFocusPolicy(Qt::NoFocus);
    dbedVPrefix = new QLineEdit(fields);
    dbedVPrefix->setObjectName(QStringLiteral("dbedVPrefix"));
    dbedVPrefix->setMaxLength(5);
    dbed_VReference = new QLineEdit(fields);
    dbed_VReference->setObjectName(QStringLiteral("dbed_VReference"));
    dbed_VReference->setMaxLength(20);
    dbcbo_Status = new QComboBox(fields);
    dbcbo_Status->setObjectName(QStringLiteral("dbcbo_Status"));
    dbcbo_Status->addItems({QStringLiteral("Open"), QStringLiteral("On Hold"), kClosed});
    // Nothing is selected until the binding shows the stored STATUS.
    dbcbo_Status->setCurrentIndex(-1);
    dbcbo_ApplyToFile = new QComboBox(fields);
    dbcbo_ApplyToFile->setObjectName(QStringLiteral("dbcbo_ApplyToFile"));
    dbcbo_ApplyToFile->setPlaceholderText(QStringLiteral("(Select File Type)"));
    ced_LedgerBalance = new QLineEdit(fields);
    ced_LedgerBalance->setObjectName(QStringLiteral("ced_LedgerBalance"));
    ced_LedgerBalance->setReadOnly(true);
    ced_LedgerBalance->setAlignment(Qt::AlignRight);
    auto* number = new QHBoxLayout;
    number->addWidget(dbedVPrefix);
    number->addWidget(dbeVFileNo);
    // Two columns, the page's Help beside them: the clients below keep the
    // height of a laptop's screen.
    const auto label = [fields](const char* caption) { return new QLabel(QLatin1String(caption), fields); };
    // The grid has a label and field in columns 0 and 1, a 24-pixel gap in column 2, and a second
    // label and field in columns 3 and 4. Columns 1 and 4 take the extra width.
    form->addLayout(number, 0, 1);
    form->addWidget(label("File No."), 0, 0);
    form->addWidget(label("Client Ref:"), 1, 0);
    form->addWidget(dbed_VReference, 1, 1);
    form->addWidget(label("File Status"), 2, 0);
    form->addWidget(dbcbo_Status, 2, 1);
    form->addWidget(label("File Type"), 0, 3);
    form->addWidget(dbcbo_ApplyToFile, 0, 4);
    form->addWidget(label("Ledger Balance"), 1, 3);
    form->addWidget(ced_LedgerBalance, 1, 4);
    form->setColumnMinimumWidth(2, 24);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(4, 1);
    client->insertWidget(0, fields);
    BitBtn4 = new QPushButton(QStringLiteral("Help"), fields);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    {
        const QString topic = helpTopic(QStringLiteral("BitBtn4"));
        connect(BitBtn4, &QPushButton::clicked, this, [topic] { ShowHelpTopic(topic); });
    }
    // The Client page's Help goes in the grid's last cell instead of a row of its own like the
    // other pages' Help.
    form->addWidget(BitBtn4, 2, 4, Qt::AlignRight);
    helpRow(notes, btnFileNotesHelp, "btnFileNotesHelp");
    helpRow(letters, btn_FormsHelp, "btn_FormsHelp");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);

    // Each box is bound to a field of m_file's current row, so a box edit puts that row into edit
    // and can meet another workstation's lock.
    m_binding = new ui::DataBinding(m_file, this);
    m_binding->bind(dbeVFileNo, QStringLiteral("FILENUMBER"));
    m_binding->bind(dbedVPrefix, QStringLiteral("FILEPREFIX"));
    m_binding->bind(dbed_VReference, QStringLiteral("REFERENCE"));
    m_binding->bind(dbcbo_Status, QStringLiteral("STATUS"));
    m_binding->bind(dbcbo_ApplyToFile, QStringLiteral("FILETYPE"));
    // A lock conflict gets a message naming the file. Any other edit failure shows the binding's
    // own message.
    connect(m_binding, &ui::DataBinding::editFailed, this, [](const QString& message, bool lockConflict) {
        if (lockConflict)
            Prompter::instance().error(QStringLiteral("File: ") + fileShown() +
                                       QStringLiteral(" is locked by another user, please try again later?"));
        else
            Prompter::instance().error(message);
    });
    // Connected after the tabs are added, so adding them never calls PageControl1Change. That
    // method also ignores every change until the window is Ready.
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrm_Transaction::PageControl1Change);
}

void Tfrm_Transaction::buildParts()
{
    // The parts are built in the registry's order, each on the area of its own page. An entry with
    // no builder, or a builder that returns null, adds nothing.
    for (const FileWindowPages::Entry& e : FileWindowPages::instance().entries()) {
        if (!e.build)
            continue;
        QWidget* area = m_areaWidgets[static_cast<int>(e.page)];
        FileWindowPart* part = e.build(*this, area);
        if (!part)
            continue;
        // Parented to the window, but the destructor deletes the parts before the pages' boxes go.
        part->setParent(this);
        m_parts.push_back(PartSlot{e.page, part});
    }
}

QString Tfrm_Transaction::helpTopic(const QString& button)
{
    // Built once, on the first call. value() returns an empty topic for a name not listed here.
    static const QHash<QString, QString> topics = {
        {QStringLiteral("BitBtn4"), QStringLiteral("Quillmar.chm::/chap04_2_5.htm")},
        {QStringLiteral("btnFileNotesHelp"), QStringLiteral("Quillmar.chm::/chap04_2_5.htm")},
        {QStringLiteral("btn_FormsHelp"), QStringLiteral("Quillmar.chm::/chap04_2_6.htm")},
        {QStringLiteral("btnHelpClientLedger"), QStringLiteral("Quillmar.chm::/chap04_2_9_1.htm")},
        {QStringLiteral("btn_HelpReceipts"), QStringLiteral("Quillmar.chm::/chap04_2_9_3.htm")},
        {QStringLiteral("btn_HelpPayments"), QStringLiteral("Quillmar.chm::/chap04_2_9_4.htm")},
        {QStringLiteral("btn_HelpJournals"), QStringLiteral("Quillmar.chm::/chap04_2_9_5.htm")},
    };
    return topics.value(button);
}

QWidget* Tfrm_Transaction::pageArea(FilePage page) const { return m_areaWidgets[static_cast<int>(page)]; }

std::vector<FileWindowPart*> Tfrm_Transaction::parts(FilePage page) const
{
    std::vector<FileWindowPart*> out;
    // A slot whose part is already gone is skipped.
    for (const PartSlot& s : m_parts)
        if (s.page == page && s.part)
            out.push_back(s.part);
    return out;
}

// With allPages true, `only` is ignored and every part is called. Many callers pass
// FilePage::Client with true to mean all parts. Calls go in registration order.
void Tfrm_Transaction::callParts(const std::function<void(FileWindowPart&)>& fn, FilePage only, bool allPages)
{
    for (const PartSlot& s : m_parts)
        if (s.part && (allPages || s.page == only))
            fn(*s.part);
}

void Tfrm_Transaction::showPage(FilePage page) { PageControl1->setCurrentIndex(static_cast<int>(page)); }

FilePage Tfrm_Transaction::currentPage() const { return static_cast<FilePage>(PageControl1->currentIndex()); }

void Tfrm_Transaction::closeWindow()
{
    // Inside an MDI frame, the frame is closed so that it goes away too.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

// ---------------------------------------------------------------- the build

bool Tfrm_Transaction::FormCreate()
{
    using namespace transaction;
    // Refuses while any window's build is running or once this window has been built, and then
    // changes no state.
    if (FileWindowBusy || m_state != State::Unbuilt)
        return false;
    m_state = State::Building;
    FileWindowBusy = true;
    FileWindowReady = false;
    FileWindowLoading = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Every way out of the build gives the cursor and the busy flag back.
    struct Restore {
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            FileWindowBusy = false;
        }
    } restore;
    // Set before the build, so a failed build's afterClose still clears the globals this window
    // set.
    s_current = this;

    bool ok = false;
    try {
        ok = buildSteps();
    } catch (const std::exception& e) {
        FileWindowHost& host = FileWindowHost::instance();
        if (host.setFilePanelEnabled)
            host.setFilePanelEnabled(false);
        Prompter::instance().information(QStringLiteral("Error occurred while trying to open File:") + CurrentFileNo);
        Prompter::instance().error(db::errorText(e));
        ok = false;
    }
    if (!ok) {
        abandon();
        return false;
    }

    // After the build: the main window's menu item and caption.
    FileWindowHost& host = FileWindowHost::instance();
    if (host.setFileSaveEnabled)
        host.setFileSaveEnabled(true);
    // Example: file number " 123 " with description "Sale" gives "Quillmar for Windows [File: 123
    // - Sale ]".
    m_mainCaption = QStringLiteral("Quillmar for Windows [File: ") + fileShown() + QStringLiteral(" - ") +
                    CurrentTranDescription.trimmed() + QStringLiteral(" ]");
    if (globals::ShowFileOpenTime) {
        globals::FileOpenEndTime = Clock::instance().now();
        // Milliseconds since the open began, or 0 with no valid start. For example, 1234 ms shows
        // as "00:00:01:234". The display wraps after 24 hours.
        globals::FileOpenElapsed = globals::FileOpenStartTime.isValid()
                                       ? globals::FileOpenStartTime.msecsTo(globals::FileOpenEndTime)
                                       : 0;
        m_mainCaption += QStringLiteral(" Time taken to open this file: ") +
                         QTime(0, 0).addMSecs(static_cast<int>(globals::FileOpenElapsed)).toString(
                             QStringLiteral("hh:mm:ss:zzz"));
    }
    if (host.setCaption)
        host.setCaption(m_mainCaption);
    return true;
}

bool Tfrm_Transaction::buildSteps()
{
    using namespace transaction;
    FileWindowHost& host = FileWindowHost::instance();

    // A lock test of the main window may still hold the row in the default
    // transaction: end it, so that this window's own transaction can lock.
    dm->refreshDefault();
    // These sets may still hold another file's rows, so they are closed before this file's build
    // starts.
    for (DataSet* ds : {dm->tblVClient, dm->tblPClient, dm->qry_DocReg, dm->tbl_FileNote, dm->tbl_Trust,
                        dm->tblLAssign, dm->tbl_Cheque})
        ds->close();
    // Reopened so the File Type box lists the current types. fillFileTypes reads from this query.
    dm->qry_FileType->close();
    dm->qry_FileType->open();
    fillFileTypes();
    readControl();
    pump();

    // A false return makes FormCreate abandon the window.
    if (globals::SelectedNumber.isEmpty())
        return false; // nothing chosen: nothing to show
    CurrentFileNo = text::fileNumber(globals::SelectedNumber);
    setWindowTitle(QStringLiteral("File: ") + fileShown());

    // The set is narrowed to this file's row. dsFile then points at it, so bound forms show this
    // file.
    m_file->close();
    m_file->clearConditions();
    m_file->addCondition(QStringLiteral("FILENUMBER"), db::CompareOp::Equal, CurrentFileNo);
    m_file->open();
    dm->dsFile.DataSet = m_file;

    // An existing row is locked and loaded. A missing row becomes a new file, and if the user
    // backs out of that, the build ends.
    if (!m_file->isEmpty()) {
        openExisting();
    } else if (!createNew()) {
        return false;
    }
    pump();

    // The user who opens the file is its STAFF.
    QString lastName, initials;
    // Runs for existing files too. STAFF is written only while the row is in edit, meaning the
    // lock is still held.
    if (!findUser(lastName, initials))
        return false;
    if (editing(m_file))
        m_file->setValue(QStringLiteral("STAFF"), lastName);
    // Every part is told the file is open, because allPages is true.
    callParts([](FileWindowPart& p) { p.fileOpened(); }, FilePage::Client, true);
    pump();

    CurrentTranCode = m_file->asString(QStringLiteral("TRANCODE"));
    showPage(FilePage::Client);
    const QString mainP = m_file->asString(QStringLiteral("MAINPCLIENT"));
    if (!mainP.isEmpty()) {
        dm->tblPClient->clearConditions();
        dm->tblPClient->addCondition(QStringLiteral("NUMBER"), db::CompareOp::Equal, mainP);
        dm->tblPClient->open();
    }

    // The flags and Ready are set before ready() reaches the parts. From here on, page changes and
    // activation are handled.
    FileWindowLoading = false;
    FileWindowReady = true;
    m_state = State::Ready;
    callParts([](FileWindowPart& p) { p.ready(); }, FilePage::Client, true);
    if (host.setCloseEnabled)
        host.setCloseEnabled(true);

    CurrentSideA.clear();
    // CurrentSideA comes from the file-transaction row with this file's description, and stays
    // empty when no row matches.
    if (dm->tbl_FileTran->locate(QStringLiteral("TRANDESCRIPTION"), CurrentTranDescription))
        CurrentSideA = dm->tbl_FileTran->asString(QStringLiteral("SIDEA"));
    PageControl1->setTabText(static_cast<int>(FilePage::Client), QStringLiteral("Client"));

    ced_LedgerBalance->setText(text::formatMoney(ledgerBalance()));
    if (host.setFilePanelEnabled)
        host.setFilePanelEnabled(false);

    // A closed or archived file opens read-only once it has been built.
    const QString status = m_file->asString(QStringLiteral("STATUS")).trimmed();
    if (status == kClosed || status == kArchived)
        SetFileReadOnly();
    return true;
}

void Tfrm_Transaction::openExisting()
{
    using namespace transaction;
    m_file->first();
    // Throws when another workstation holds the row. The exception leaves through buildSteps to
    // FormCreate.
    m_file->edit(); // the lock; LockConflict when another workstation holds the file
    // Must come before the binding shows the row, so that a stored status outside the list can be
    // displayed.
    showStoredStatus();
    CurrentTranDescription = m_file->asString(QStringLiteral("TRANDESCRIPTION"));
    dm->tbl_FileTran->open();
    dm->tbl_FileTran->locate(QStringLiteral("TRANDESCRIPTION"), CurrentTranDescription);

    reloadClientLinks();
    m_mainClientFound = false;
    // With no linked clients, the stored client summary is reset and no main client is current.
    if (m_clientNumbers.isEmpty()) {
        storeFileClientSummary(*m_file, FileClientSummary{});
        MainClientNo.clear();
        CurrentClientNo.clear();
        return;
    }
    MainClientNo = m_file->asString(QStringLiteral("MAINVCLIENT"));
    CurrentClientNo = MainClientNo;
    // A blank main client is not looked up, so m_mainClientFound stays false without any message.
    if (!MainClientNo.trimmed().isEmpty()) {
        m_mainClientFound = dm->tblVClient->locate(QStringLiteral("NUMBER"), MainClientNo);
        if (!m_mainClientFound)
            Prompter::instance().information(QStringLiteral("Data Corruption on CLIENT VendorId:") + MainClientNo);
    }
}

bool Tfrm_Transaction::createNew()
{
    using namespace transaction;
    Prompter& prompter = Prompter::instance();
    // Adds the new row to m_file in insert state. It is not posted until the questions below have
    // been answered.
    appendNewFileRow(*m_file, CurrentFileNo, Session{dm->dbQuillMar, globals::CurrentUser, CurrentFileNo});
    CurrentTranDescription = kNewFileTranDescription;
    MainClientNo.clear();
    CurrentClientNo.clear();
    dm->tbl_FileTran->open();
    reloadClientLinks();

    if (globals::PrefixCompulsory) {
        const PrefixQuestion question = compulsoryPrefixQuestion(m_prefixLabel);
        QString prefix;
        // Loops until a prefix is accepted. Cancel clears the answer, so the question is asked
        // again and there is no other way out.
        while (!prefixAccepted(prefix)) {
            if (!prompter.inputQuery(question.caption, question.prompt, prefix))
                prefix.clear(); // Cancel asks again
        }
        m_file->setValue(QStringLiteral("FILEPREFIX"), prefix);
    }

    QString lastName, initials;
    if (!findUser(lastName, initials))
        return false;
    m_file->setValue(QStringLiteral("STAFF"), lastName);

    if (needsClientReference(globals::ExtRefCompulsory, m_billingFlag)) {
        m_file->setValue(QStringLiteral("CONTACTINITIALS"), initials);
        TDlg_ClientReference dialog(m_file, this);
        // A rejected dialog returns false, and abandon's cancel() then drops the unposted row.
        if (prompter.execDialog(dialog) != QDialog::Accepted)
            return false; // the new row is cancelled with the window
    }
    // Posting writes the row inside m_lockTx. RelockFile commits it and takes the lock again with
    // edit().
    m_file->post();
    RelockFile(); // when another workstation took the new row meanwhile, the window opens read-only
    return true;
}

bool Tfrm_Transaction::findUser(QString& lastName, QString& contactInitials)
{
    // Looked up in the window's own transaction. A missing staff record warns and ends the build.
    const auto staff = findFileStaff(*m_lockTx, globals::CurrentUser);
    if (!staff) {
        Prompter::instance().warning(loggedOnUserMissingText(globals::CurrentUser));
        return false;
    }
    lastName = staff->lastName;
    contactInitials = staff->initials;
    return true;
}

void Tfrm_Transaction::readControl()
{
    // Read once per build. The prefix label feeds createNew's question, and the billing flag
    // decides whether the client reference dialog is needed.
    const FileWindowControl c = readFileWindowControl(*m_lockTx);
    m_prefixLabel = c.prefixLabel;
    m_billingFlag = c.billingFlag;
    m_captions = AddressCaptions{c.addr1Name, c.addr2Name, c.suburbName, c.stateName, c.postcodeName, c.bsbName};
}

void Tfrm_Transaction::fillFileTypes()
{
    {
        // Blocks signals while the list is refilled. Empty and repeated types are skipped, and
        // showAll then selects the stored FILETYPE again.
        const QSignalBlocker block(dbcbo_ApplyToFile);
        dbcbo_ApplyToFile->clear();
        DataSet* types = dm->qry_FileType;
        for (int r = 0; r < types->recordCount(); ++r) {
            const QString t = types->valueAt(r, QStringLiteral("FILETYPE")).toString();
            if (!t.isEmpty() && dbcbo_ApplyToFile->findText(t) < 0)
                dbcbo_ApplyToFile->addItem(t);
        }
        dbcbo_ApplyToFile->setCurrentIndex(-1);
    }
    m_binding->showAll();
}

void Tfrm_Transaction::showStoredStatus()
{
    // A status outside the list (an archived file) is shown as it is stored.
    const QString status = m_file->asString(QStringLiteral("STATUS"));
    // Example: a stored "Archived" is not in the list, so it is added as an item and the box can
    // show it.
    if (!status.isEmpty() && dbcbo_Status->findText(status) < 0) {
        const QSignalBlocker block(dbcbo_Status);
        dbcbo_Status->addItem(status);
    }
    m_binding->showAll();
}

void Tfrm_Transaction::reloadClientLinks()
{
    using namespace transaction;
    // m_clientNumbers keeps the links in row order, and clientTabs numbers the tabs from that
    // order.
    DataSet* links = dm->tblVFXref;
    links->close();
    links->clearConditions();
    links->addCondition(QStringLiteral("FILENO"), db::CompareOp::Equal, CurrentFileNo);
    links->open();
    m_clientNumbers.clear();
    for (int r = 0; r < links->recordCount(); ++r)
        m_clientNumbers << links->valueAt(r, QStringLiteral("CLIENTNO")).toString();
    links->first();

    // tblVClient holds the file's clients (and its main client), never the
    // whole CLIENT table.
    DataSet* clients = dm->tblVClient;
    const bool wasOpen = clients->isOpen();
    clients->close();
    clients->clearConditions();
    QList<db::Condition> any;
    QStringList numbers = m_clientNumbers;
    // The main client is included even when it has no link row. m_file may not be open yet during
    // a build.
    const QString main = m_file->isOpen() ? m_file->asString(QStringLiteral("MAINVCLIENT")) : QString();
    if (!main.trimmed().isEmpty())
        numbers << main;
    numbers.removeDuplicates();
    for (const QString& n : std::as_const(numbers))
        any << db::Condition{QStringLiteral("NUMBER"), db::CompareOp::Equal, n};
    // With no numbers, an IsNull condition stands in, so the set never opens on the whole CLIENT
    // table.
    if (any.isEmpty())
        any << db::Condition{QStringLiteral("NUMBER"), db::CompareOp::IsNull, QVariant()};
    clients->addAnyOf(any);
    // Reopened only if it was open already or the file has links; otherwise it stays closed with
    // these conditions.
    if (wasOpen || !m_clientNumbers.isEmpty())
        clients->open();
}

QStringList Tfrm_Transaction::clientTabs() const
{
    QStringList tabs;
    // Example: three linked clients give the tabs "1", "2" and "3".
    for (int i = 1; i <= m_clientNumbers.size(); ++i)
        tabs << QString::number(i);
    return tabs;
}

double Tfrm_Transaction::ledgerBalance() const
{
    // Read inside the lock transaction, so it sees what that transaction has committed or written.
    return FileBalance(*m_lockTx, CurrentFileNo);
}

void Tfrm_Transaction::abandon()
{
    // Set first, so that closeEvent takes the Abandoned branch.
    m_state = State::Abandoned;
    closeWindow();
    // A window that is not shown gets no close event on close(): tidy here too.
    tidyAfterAbandon();
}

void Tfrm_Transaction::tidyAfterAbandon()
{
    // Runs only once per window, because afterClose turns Abandoned into Closed.
    if (m_state != State::Abandoned)
        return;
    // Errors are swallowed, so releaseDataSets and afterClose still run.
    try {
        m_file->cancel(); // a new row is dropped
        m_file->close();
        m_lockTx->rollback(); // the lock ends with the transaction
    } catch (...) {
    }
    try {
        releaseDataSets();
    } catch (...) {
    }
    afterClose();
}

// ---------------------------------------------------------------- the lock

bool Tfrm_Transaction::isFileLocked() const
{
    // The file counts as held only while its transaction is active and its row is in edit.
    return m_lockTx && m_lockTx->active() && m_file->state() == DataSet::State::Edit;
}

bool Tfrm_Transaction::RelockFile()
{
    // Returns false once the lock has been lost, which is final, or when the set is closed.
    if (m_readOnly == FileReadOnly::Unlocked || !m_file->isOpen())
        return false;
    if (editing(m_file))
        m_file->post();
    // The default transaction is refreshed before the lock transaction commits. The commit saves
    // the posted row and lets the lock go.
    dm->refreshDefault(); // the pages' work in the default transaction
    m_lockTx->commit();
    if (m_relockGap)
        m_relockGap();
    // The row is read again and edited to retake the lock. A row that has gone, or another
    // workstation's lock, both end in lostLock. A lock conflict passes no reason text.
    try {
        m_file->refresh();
        if (m_file->isEmpty())
            throw db::DbError(QStringLiteral("The file's row is no longer in the database"));
        m_file->first();
        m_file->edit();
    } catch (const db::DbError& e) {
        lostLock(e.isLockConflict() ? QString() : e.text());
        return false;
    }
    // Another workstation may have archived the file while the lock was let
    // go (a file the window had just closed): its rows are in the archive
    // database now, so the window takes nothing more.
    if (m_readOnly == FileReadOnly::None &&
        m_file->asString(QStringLiteral("STATUS")).trimmed() == kArchived) {
        SetFileReadOnly();
        Prompter::instance().warning(QStringLiteral("File: ") + fileShown() +
                                     QStringLiteral(" has been archived by another workstation and is now "
                                                    "read-only."));
    }
    return true;
}

void Tfrm_Transaction::lostLock(const QString& why)
{
    try {
        m_file->cancel();
    } catch (...) {
    }
    // Unlocked is final: RelockFile refuses from now on, and SetFileReadOnly keeps this mode.
    m_readOnly = FileReadOnly::Unlocked;
    m_file->setReadOnly(true);
    dbed_VReference->setEnabled(false);
    dbcbo_ApplyToFile->setEnabled(false);
    dbcbo_Status->setEnabled(false);
    dbedVPrefix->setEnabled(false);
    // Every part turns read-only, not just the parts of the Client page.
    callParts([](FileWindowPart& p) { p.setReadOnly(FileReadOnly::Unlocked); }, FilePage::Client, true);
    QString text = QStringLiteral("File: ") + fileShown() +
                   QStringLiteral(" has been locked by another user and is now read-only; close it and open it "
                                  "again to make changes.");
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why;
    Prompter::instance().warning(text);
}

// ---------------------------------------------------------------- pages

void Tfrm_Transaction::PageControl1Change(int index)
{
    // The flag stops a page change that arrives while another is still being handled.
    if (m_state != State::Ready || m_pageChanging)
        return;
    m_pageChanging = true;
    const FilePage page = static_cast<FilePage>(index);
    try {
        // Every page change ends the edits and saves the file's own fields.
        callParts([](FileWindowPart& p) { p.endEdits(); }, page, true);
        if (editing(dm->tblVClient))
            dm->tblVClient->post();
        // RelockFile commits the file's fields and takes the lock again.
        if (editing(m_file))
            RelockFile();

        // A page's parts load only while its sets are closed. The build and releaseDataSets close
        // them, so the first visit to a page after opening loads it.
        bool load = false;
        switch (page) {
        case FilePage::Letters:
            load = !dm->tblLAssign->isOpen(); // the letters part's load() is LoadLetterTrees
            break;
        case FilePage::Notes:
            load = !dm->tbl_FileNote->isOpen();
            if (load)
                FilterFileNotes();
            break;
        case FilePage::Trust:
            load = !(dm->tbl_Trust->isOpen() && dm->tbl_Receipt->isOpen() && dm->tbl_Cheque->isOpen());
            if (load)
                OpenTrustTables();
            break;
        case FilePage::Client:
            break;
        }
        if (load)
            callParts([](FileWindowPart& p) { p.load(); }, page, false);
        if (page == FilePage::Letters) {
            dm->tblLetterVars->setOrder(QStringLiteral("LETTERNUMBER;LVARNUMBER"));
            if (dm->tblLAssign->isOpen())
                dm->tblLAssign->first();
        }
        callParts([](FileWindowPart& p) { p.shown(); }, page, false);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
    m_pageChanging = false;
}

void Tfrm_Transaction::OpenTrustTables()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Each set is narrowed to this file before it opens. The Restore object gives the cursor back
    // even when open() throws.
    for (DataSet* ds : {dm->tbl_Trust, dm->tbl_Receipt, dm->tbl_Cheque}) {
        ds->close();
        ds->clearConditions();
        ds->addCondition(QStringLiteral("FILENUMBER"), db::CompareOp::Equal, CurrentFileNo);
        ds->open();
    }
    DataSet* journal = dm->qry_Journal;
    journal->close();
    openTableQuery(*journal, fileJournalsQuery(CurrentFileNo));
}

void Tfrm_Transaction::FilterFileNotes()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    DataSet* notes = dm->tbl_FileNote;
    notes->close();
    notes->clearConditions();
    // Only this file's notes are loaded into the shared notes set.
    notes->addCondition(QStringLiteral("FILENO"), db::CompareOp::Equal, CurrentFileNo);
    notes->open();
}

void Tfrm_Transaction::SetFileReadOnly()
{
    // A status of "Closed" or "Archived" selects the read-only mode. An Unlocked window keeps
    // Unlocked.
    const bool archived = m_file->asString(QStringLiteral("STATUS")).trimmed() == kArchived;
    if (m_readOnly != FileReadOnly::Unlocked)
        m_readOnly = archived ? FileReadOnly::Archived : FileReadOnly::Closed;
    dbed_VReference->setEnabled(false);
    dbcbo_ApplyToFile->setEnabled(false);
    // The status box stays enabled unless the file is archived.
    if (archived)
        dbcbo_Status->setEnabled(false);
    const FileReadOnly mode = m_readOnly;
    callParts([mode](FileWindowPart& p) { p.setReadOnly(mode); }, FilePage::Client, true);
}

void Tfrm_Transaction::LookupPostcode(QString& Postcode, QString& Suburb, QString& State, db::DataSet& Query,
                                      bool& NotFound)
{
    // Forwards to the shared lookup, with this window as its parent.
    trust::LookupPostcode(Postcode, Suburb, State, Query, NotFound, this);
}

// ---------------------------------------------------------------- activation and keys

void Tfrm_Transaction::FormActivate()
{
    // Does nothing during a build or after closing.
    if (m_state != State::Ready)
        return;
    FileWindowHost& host = FileWindowHost::instance();
    if (host.ShowFileInStatusBar)
        host.ShowFileInStatusBar(dbedVPrefix->text(), CurrentFileNo, QString());
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->showMaximized();
}

bool Tfrm_Transaction::event(QEvent* e)
{
    // Only for a window that is not inside an MDI frame.
    if (e->type() == QEvent::WindowActivate && !qobject_cast<QMdiSubWindow*>(parentWidget()))
        FormActivate();
    return QWidget::event(e);
}

bool Tfrm_Transaction::handleKey(QWidget* target, QKeyEvent* key)
{
    // Alt+Escape shows the "Client" page.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::AltModifier) {
        showPage(FilePage::Client);
        return true;
    }
    // Enter in an entry box moves to the next box (Shift+Enter: the previous).
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0) {
        const bool entryBox =
            target == this || qobject_cast<QLineEdit*>(target) || qobject_cast<QComboBox*>(target) ||
            qobject_cast<QAbstractSpinBox*>(target);
        if (!entryBox)
            return false;
        // When the box sits inside a combo box whose list is open, Enter goes to the list.
        if (auto* combo = qobject_cast<QComboBox*>(target->parentWidget()); combo && combo->view()->isVisible())
            return false;
        focusNextPrevChild(!(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    return false;
}

bool Tfrm_Transaction::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Only key presses for this window's descendants on the same top-level window are handled.
        // This window's own keys are left to keyPressEvent, so no key is handled twice.
        if (w && w != this && isAncestorOf(w) && w->window() == window() &&
            handleKey(w, static_cast<QKeyEvent*>(e)))
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

void Tfrm_Transaction::keyPressEvent(QKeyEvent* e)
{
    if (!handleKey(this, e))
        QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- closing

void Tfrm_Transaction::closeEvent(QCloseEvent* e)
{
    switch (m_state) {
    case State::Unbuilt:
    case State::Closed:
        e->accept();
        return;
    case State::Abandoned:
        tidyAfterAbandon();
        e->accept();
        return;
    case State::Building:
        // A failed build calls abandon, which closes the window itself.
        e->ignore(); // the build closes the window itself when it fails
        return;
    case State::Ready:
        break;
    }
    try {
        // A failing close shows the error and keeps the window open, with the lock still held.
        closeFile();
    } catch (const std::exception& ex) {
        Prompter::instance().error(db::errorText(ex));
        e->ignore();
        return;
    }
    e->accept();
}

void Tfrm_Transaction::closeFile()
{
    // Parts end their edits before being told the window is closing, and only then are the client
    // and file rows posted.
    callParts([](FileWindowPart& p) { p.endEdits(); }, FilePage::Client, true);
    callParts([](FileWindowPart& p) { p.closing(); }, FilePage::Client, true);
    if (editing(dm->tblVClient))
        dm->tblVClient->post();
    if (editing(m_file)) {
        try {
            // If the summary cannot be read, the row is still posted without it.
            recomputeMainClient();
            m_file->post();
        } catch (const std::exception&) {
            if (editing(m_file))
                m_file->post();
        }
    }
    if (editing(dm->qry_DocReg))
        dm->qry_DocReg->post();
    dm->refreshDefault();
    // The commit saves the file and ends the lock. The sets are released only after it.
    m_lockTx->commit(); // ends the file's lock
    m_file->close();
    releaseDataSets();
    callParts([](FileWindowPart& p) { p.closed(); }, FilePage::Client, true);
    // Set to Closed before afterClose, so a later close event is simply accepted.
    m_state = State::Closed;
    afterClose();
}

void Tfrm_Transaction::recomputeMainClient()
{
    // Read in the default transaction, which also sees links the pages have
    // not committed yet.
    storeFileClientSummary(*m_file, readFileClientSummary(*dm->defaultTx, CurrentFileNo));
}

void Tfrm_Transaction::releaseDataSets()
{
    // The document register and journal sets are closed but keep their conditions. The link set is
    // cleared before it closes.
    for (DataSet* ds : {dm->tblVClient, dm->tblPClient, dm->qry_DocReg, dm->tbl_Trust, dm->tbl_Cheque,
                        dm->tbl_Receipt, dm->tbl_FileNote, dm->tblLAssign, dm->qry_Journal})
        ds->close();
    // The next user of these sets starts without this file's restrictions.
    for (DataSet* ds : {dm->tblVClient, dm->tblPClient, dm->tbl_Trust, dm->tbl_Cheque, dm->tbl_Receipt,
                        dm->tbl_FileNote, dm->tblVFXref})
        ds->clearConditions();
    dm->tblVFXref->close();
}

void Tfrm_Transaction::afterClose()
{
    using namespace transaction;
    // dsFile goes back to the main table, so bound forms stop showing this file.
    if (dm && dm->dsFile.DataSet == m_file)
        dm->dsFile.DataSet = dm->tblFile;
    // Only the window that owns the globals switches the host's file items off and clears the
    // globals.
    if (s_current == this) {
        FileWindowHost& host = FileWindowHost::instance();
        if (host.setCloseEnabled)
            host.setCloseEnabled(false);
        if (host.setFileSaveEnabled)
            host.setFileSaveEnabled(false);
        if (host.ClearFileStatus)
            host.ClearFileStatus();
        CurrentFileNo.clear();
        FileWindowReady = false;
        FileWindowLoading = false;
        s_current = nullptr;
    }
    if (m_state == State::Abandoned)
        m_state = State::Closed;
}

} // namespace qm::trust
