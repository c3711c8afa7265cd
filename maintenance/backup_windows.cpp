/*
 * Builds the backup and restore windows on one shared dialog frame and runs one job from each.
 * JobWindow lays out a progress line, a grid of fields and a read-only log. The subclasses fill
 * the grid through addName, addCheck, addProtocol and addButtons, then call fitNames once the
 * fields hold their texts. Each BEGIN handler checks the names and resolves them with
 * entryOnServer. It then fills a BackupRequest or RestoreRequest and hands the job to runWithLog.
 * runWithLog points the shared LogView at this window's log only while the job runs, then saves
 * the lines to the upgrade folder and shows the outcome.
 */
#include "maintenance/backup_windows.h"

#include "maintenance/job_widgets.h"

#include "platform/ini/path_mapping.h"
#include "platform/seams/prompter.h"
#include "platform/security/folder_file.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/wait_cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace qm::maint {

namespace {
// The engine names its backups .fbk (the quick backup writes .FBK): a backup
// field offers those first, a database field the databases.
const QString kDatabaseFilter = QStringLiteral("Database files (*.fdb *.gdb *.FDB *.GDB);;All files (*)");
const QString kBackupFilter = QStringLiteral("Backup files (*.fbk *.FBK *.gbk *.GBK);;All files (*)");
} // namespace

// `others` counts the attachments besides this program's own; with 2 the text begins "2 other
// users are in".
QString shutdownQuestion(int others)
{
    return QStringLiteral("%1 other users are in Quillmar: shutting the database down will disconnect them and "
                          "lose their unsaved work. Continue?")
        .arg(others);
}

void saveBackupLog(const QString& upgradeDir, const QStringList& lines)
{
    // The stored upgrade path is turned into a folder by upgradeFolder, and the file name inside
    // it is fixed.
    const QString file = QDir(upgradeFolder(upgradeDir)).filePath(QStringLiteral("backuplog.txt"));
    // Lines are joined with newlines and end with one: {"a", "b"} becomes "a\nb\n", and an empty
    // list writes a single newline. A returned error text becomes std::runtime_error, which
    // runWithLog catches.
    if (const auto error = security::writeFileInPlace(file, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()))
        throw std::runtime_error(error->toStdString());
}

JobWindow::JobWindow(const JobWindowContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    // No title-bar buttons: the window is left through Exit only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The order fixes the vertical slots: 0 the progress line, 1 the field grid, 2 the log.
    // Subclasses insert notes at 1 and 2, pushing the grid down, and addButtons appends the button
    // row last.
    auto* layout = new QVBoxLayout(this);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblProgress);
    m_fields = new QWidget(this);
    // The grid belongs to m_fields, and the add methods fetch it back through layout(), relying on
    // it being a QGridLayout.
    new QGridLayout(m_fields);
    layout->addWidget(m_fields);
    Log = new QTextEdit(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    // Stretch factor 1 gives the log any extra height.
    layout->addWidget(Log, 1);
    // The view wraps Log and is owned here; the shared LogView points at it only during
    // runWithLog.
    m_logView = std::make_unique<TextEditLogView>(Log);
}

JobWindow::~JobWindow()
{
    // Clears the shared pointer only when it still refers to this window's view, so a view set by
    // another window stays.
    if (LogView == m_logView.get())
        LogView = nullptr;
}

void JobWindow::reject()
{
    // Escape and close requests arrive here and are ignored until Exit's handler has set
    // m_exiting.
    if (m_exiting)
        QDialog::reject();
}

QLineEdit* JobWindow::addName(const QString& objectName, const QString& caption, const QString& filter)
{
    auto* grid = static_cast<QGridLayout*>(m_fields->layout());
    // rowCount gives a row past those filled so far, so each call appends one row below the last.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, m_fields), row, 0);
    auto* edit = new QLineEdit(m_fields);
    edit->setObjectName(objectName);
    edit->setToolTip(QStringLiteral("double click to select file"));
    // The filter is stored on the widget so the shared eventFilter reads the right one for
    // whichever field was double-clicked.
    edit->setProperty("fileFilter", filter);
    edit->installEventFilter(this);
    grid->addWidget(edit, row, 1);
    // Kept so fitNames can widen every name field.
    m_names << edit;
    return edit;
}

QComboBox* JobWindow::addProtocol(const QString& objectName)
{
    auto* grid = static_cast<QGridLayout*>(m_fields->layout());
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("Protocol"), m_fields), row, 0);
    auto* box = protocolBox(m_fields, objectName);
    // The combo's index doubles as the protocol code (the handlers cast currentIndex back to it).
    // The stored protocol is selected directly, and one not available falls back to TCP.
    box->setCurrentIndex(protocolAvailable(m_context.protocol) ? m_context.protocol : ProtocolTCP);
    grid->addWidget(box, row, 1);
    return box;
}

QCheckBox* JobWindow::addCheck(const QString& objectName, const QString& caption, bool ticked)
{
    auto* grid = static_cast<QGridLayout*>(m_fields->layout());
    auto* box = new QCheckBox(caption, m_fields);
    box->setObjectName(objectName);
    box->setChecked(ticked);
    // Spans both columns, as a check box carries its own caption.
    grid->addWidget(box, grid->rowCount(), 0, 1, 2);
    return box;
}

QPushButton* JobWindow::addButtons(const QString& objectName, const QString& caption)
{
    auto* buttons = new QHBoxLayout;
    auto* begin = new QPushButton(caption, this);
    begin->setObjectName(objectName);
    btn_Exit = new QPushButton(QStringLiteral("Exit"), this);
    btn_Exit->setObjectName(QStringLiteral("btn_Exit"));
    buttons->addWidget(begin);
    buttons->addStretch();
    buttons->addWidget(btn_Exit);
    // Appended after the log, so the buttons sit at the bottom.
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    connect(btn_Exit, &QPushButton::clicked, this, [this] {
        // m_exiting is set only here, so Exit is the one way past reject; done closes with mrAbort
        // as the result.
        m_exiting = true;
        done(ui::mrAbort);
    });
    return begin;
}

void JobWindow::fitNames()
{
    for (QLineEdit* edit : m_names) {
        // Text width plus two average characters plus 16 pixels, clamped to 240..1200. A 300-pixel
        // text with 7-pixel characters wants 300 + 14 + 16 = 330, and an empty field gets 240.
        const int wanted = edit->fontMetrics().horizontalAdvance(edit->text()) + 2 * edit->fontMetrics().averageCharWidth() + 16;
        edit->setMinimumWidth(std::min(std::max(wanted, 240), 1200));
    }
    // Lets the dialog grow to the new minimum widths.
    adjustSize();
}

bool JobWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The names' hint promises a file dialog on a double click.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only the name fields have this filter installed, so any line edit seen here is one of them.
    if (edit && event->type() == QEvent::MouseButtonDblClick) {
        // The file dialog opens in the folder of the current name after localPath maps it, using
        // the filter stored by addName.
        const QString chosen = Prompter::instance().openFileName(
            QStringLiteral("Select file"), QFileInfo(localPath(edit->text())).absolutePath(),
            edit->property("fileFilter").toString());
        if (!chosen.isEmpty())
            edit->setText(chosen);
        // The double click is consumed even when the dialog is cancelled.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void JobWindow::runWithLog(const std::function<JobOutcome()>& job)
{
    Prompter& prompter = Prompter::instance();
    JobOutcome outcome;
    {
        // The scope ends the wait cursor and re-enables Exit before the outcome is shown and the
        // log saved.
        WaitCursor wait;
        // Exit is disabled so the window cannot be left while the job writes to its log.
        btn_Exit->setEnabled(false);
        LogView = m_logView.get();
        // Cleared so the log saved below holds this run only.
        Log->clear();
        try {
            outcome = job();
        } catch (const std::exception& e) {
            // A throwing job becomes a failed outcome, so the log is still saved and an error
            // message shown.
            outcome = {false, db::errorText(e)};
        }
        // Reset inside the block, so the shared pointer refers to this window only while the job
        // runs.
        LogView = nullptr;
        btn_Exit->setEnabled(true);
    }
    Log->append(outcome.text);
    lblProgress->clear();
    try {
        // A failure to save is only appended to the log; the outcome message still follows.
        saveBackupLog(m_context.upgradeDir, m_logView->lines());
    } catch (const std::exception& e) {
        Log->append(QStringLiteral("ERROR: %1").arg(QString::fromUtf8(e.what())));
    }
    // The message type follows outcome.ok: information on success, error otherwise.
    prompter.message(outcome.text, outcome.ok ? MsgType::Information : MsgType::Error, BtnOk);
}

Tfrm_Backup::Tfrm_Backup(const JobWindowContext& context, QWidget* parent) : JobWindow(context, parent)
{
    setObjectName(QStringLiteral("frm_Backup"));
    setWindowTitle(QStringLiteral("Backup Quillmar Database"));
    auto* note = new QLabel(QStringLiteral("This backup utility is extremely fast and you may backup\n"
                                           "the database at any time without Quillmar users having to exit"),
                            this);
    // Index 1 puts the note below the progress line and above the fields.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, note);
    DBName = addName(QStringLiteral("DBName"), QStringLiteral("Source (Database to backup)"), kDatabaseFilter);
    BackupName = addName(QStringLiteral("BackupName"), QStringLiteral("Destination (Location of the Backup)"),
                         kBackupFilter);
    bkShutDown = addCheck(QStringLiteral("bkShutDown"), QStringLiteral("Shutdown database before backing up"), true);
    bProtocol = addProtocol(QStringLiteral("bProtocol"));
    const char* captions[7] = {"Ignore Checksums",      "Ignore Limbo Transactions", "Metadata Only",
                               "Old Metadata Description", "No Garbage Collection", "Non-Transportable",
                               "Convert External Tables"};
    // Only the second option starts ticked; the object names run chkBK1..chkBK7.
    for (int i = 0; i < 7; ++i)
        chkBK[i] = addCheck(QStringLiteral("chkBK%1").arg(i + 1), QString::fromLatin1(captions[i]), i == 1);
    btnBackup = addButtons(QStringLiteral("btnBackup"), QStringLiteral("BEGIN the Backup procedure"));
    connect(btnBackup, &QPushButton::clicked, this, &Tfrm_Backup::btnBackupClick);
    // Names come from the context after the fields exist, so fitNames sizes them to these texts.
    DBName->setText(context.database);
    BackupName->setText(context.backupFile);
    fitNames();
}

void Tfrm_Backup::btnBackupClick()
{
    Prompter& prompter = Prompter::instance();
    // Both names are required; nothing else is checked before the request is built.
    if (DBName->text().isEmpty() || BackupName->text().isEmpty()) {
        prompter.showMessage(QStringLiteral("Must select the database and the backup file"));
        return;
    }
    // The question is asked only when shutdown is ticked, a user count is available, and the
    // source resolves on the server to the database this program works on. A backup of another
    // database never asks.
    if (bkShutDown->isChecked() && m_context.live.attachedUsers &&
        entryOnServer(DBName->text(), static_cast<unsigned char>(bProtocol->currentIndex()), m_context.server) ==
            m_context.database) {
        int others = 0;
        try {
            // One attachment is this program's own, so 3 attached gives 2 others. A failure to
            // count shows the error and stops the backup.
            others = m_context.live.attachedUsers() - 1;
        } catch (const std::exception& e) {
            prompter.error(db::errorText(e));
            return;
        }
        // With no others, or on a Yes, the backup goes on.
        if (others > 0 &&
            prompter.message(shutdownQuestion(others), MsgType::Confirmation, BtnYes | BtnNo) != BtnYes)
            return;
    }
    BackupRequest r;
    // The protocol is read once and resolves both names, so they name entries reached the same
    // way.
    r.protocol = static_cast<unsigned char>(bProtocol->currentIndex());
    r.database = entryOnServer(DBName->text(), r.protocol, m_context.server);
    r.backupFile = entryOnServer(BackupName->text(), r.protocol, m_context.server);
    // Option i of the request is check box i, in caption order.
    for (int i = 0; i < 7; ++i)
        r.options[static_cast<size_t>(i)] = chkBK[i]->isChecked();
    r.shutdown = bkShutDown->isChecked();
    r.user = m_context.user;
    r.password = m_context.password;
    lblProgress->setText(QStringLiteral("Backing up: %1").arg(QFileInfo(r.database).fileName()));
    // BEGIN stays disabled for the run. runWithLog returns only after the job ends, so `r`,
    // captured by reference, is still alive.
    btnBackup->setEnabled(false);
    runWithLog([&] { return runBackup(r, m_context.runner); });
    btnBackup->setEnabled(true);
}

Tfrm_Restore::Tfrm_Restore(const JobWindowContext& context, QWidget* parent) : JobWindow(context, parent)
{
    setObjectName(QStringLiteral("frm_Restore"));
    setWindowTitle(QStringLiteral("Restore the Fenwold Database"));
    auto* note = new QLabel(QStringLiteral("This restore utility is extremely fast but you must ask all\n"
                                           "Quillmar users to exit Quillmar before you run this."),
                            this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, note);
    // The server reads the backup itself: a file of this computer is out of
    // its reach unless the server is this computer.
    if (context.protocol == ProtocolTCP && !context.server.isEmpty()) {
        auto* onServer = new QLabel(QStringLiteral("The backup file must be on the database server %1, named by its "
                                                   "path there (for example the server's dbSQLBackup folder).")
                                        .arg(context.server),
                                    this);
        onServer->setObjectName(QStringLiteral("lblBackupOnServer"));
        onServer->setWordWrap(true);
        // Index 2 places it under the general note, above the fields.
        static_cast<QVBoxLayout*>(layout())->insertWidget(2, onServer);
    }
    rRestoreName = addName(QStringLiteral("rRestoreName"), QStringLiteral("Backup file (File to Restore)"), kBackupFilter);
    rDBName = addName(QStringLiteral("rDBName"), QStringLiteral("Database (Database to Restore)"), kDatabaseFilter);
    rstCopy = addCheck(QStringLiteral("rstCopy"), QStringLiteral("Make a copy of the database first."), true);
    rProtocol = addProtocol(QStringLiteral("rProtocol"));
    const char* captions[7] = {"Deactivate Indexes", "No Shadow Files", "No Validity Check", "One Relation At A Time",
                               "Replace",            "Create New Database", "Use All Space"};
    for (int i = 0; i < 7; ++i)
        chkRS[i] = addCheck(QStringLiteral("chkRS%1").arg(i + 1), QString::fromLatin1(captions[i]), i == 4);
    btnRestore = addButtons(QStringLiteral("btnRestore"), QStringLiteral("BEGIN the Restore procedure"));
    connect(btnRestore, &QPushButton::clicked, this, &Tfrm_Restore::btnRestoreClick);
    rRestoreName->setText(context.backupFile);
    rDBName->setText(context.database);
    fitNames();
}

void Tfrm_Restore::btnRestoreClick()
{
    Prompter& prompter = Prompter::instance();
    // Both names are required before anything else is read.
    if (rRestoreName->text().isEmpty() || rDBName->text().isEmpty()) {
        prompter.showMessage(QStringLiteral("Must select the backup file and the database"));
        return;
    }
    RestoreRequest r;
    r.protocol = static_cast<unsigned char>(rProtocol->currentIndex());
    r.backupFile = entryOnServer(rRestoreName->text(), r.protocol, m_context.server);
    r.database = entryOnServer(rDBName->text(), r.protocol, m_context.server);
    for (int i = 0; i < 7; ++i)
        r.options[static_cast<size_t>(i)] = chkRS[i]->isChecked();
    r.keepCopy = rstCopy->isChecked();
    r.user = m_context.user;
    r.password = m_context.password;
    LiveDatabase live = m_context.live;
    // Two names count as the same database when the strings match or both reach the same file. An
    // empty result never matches, so an unreachable entry is compared by its text only.
    const QString reached = reachableFile(r.database);
    live.isTarget = r.database == m_context.database ||
                    (!reached.isEmpty() && reached == reachableFile(m_context.database));
    // A backup of the live database may have the archive database's backup
    // beside it: the two are put back together when they belong to one set
    // and the user says so.
    RestoreRequest archive = r;
    // The archive request keeps protocol, options, copy flag and credentials from r and changes
    // only the backup file, target database and kind.
    archive.backupFile = archiveBackupEntry(r.backupFile);
    archive.database = m_context.archiveDatabase;
    archive.kind = db::DatabaseKind::Archive;
    const QString liveBackup = reachableFile(r.backupFile);
    bool withArchive = false;
    // Considered only when the restore replaces the current database and an archive database is
    // configured.
    if (live.isTarget && !archive.database.isEmpty()) {
        if (liveBackup.isEmpty()) {
            // A server out of this computer's reach: its files cannot be compared.
            withArchive = prompter.message(QStringLiteral("The backup of the archive database %1 may lie beside this "
                                                          "backup. Restore the archive database %2 from it too?")
                                               .arg(archive.backupFile, archive.database),
                                           MsgType::Confirmation, BtnYes | BtnNo) == BtnYes;
        } else {
            const BackupSetCheck set = checkBackupSet(liveBackup);
            // The set's mark goes onto both requests, whether or not the archive is restored.
            r.mark = set.mark;
            archive.mark = set.mark;
            if (set.state == BackupSetCheck::State::Together) {
                withArchive =
                    prompter.message(QStringLiteral("The backup of the archive database %1 lies beside this backup. "
                                                    "Restore the archive database %2 from it too?")
                                         .arg(archive.backupFile, archive.database),
                                     MsgType::Confirmation, BtnYes | BtnNo) == BtnYes;
            } else if (set.state == BackupSetCheck::State::Apart) {
                // On Apart, No cancels the whole restore. Any state other than Together or Apart
                // goes on with the live database alone, without a question.
                if (prompter.message(set.text + QStringLiteral("\nRestore the live database %1 alone? The archive "
                                                               "database then stays as it is, from another moment.")
                                                    .arg(r.database),
                                     MsgType::Warning, BtnYes | BtnNo) != BtnYes)
                    return;
            }
        }
    }
    lblProgress->setText(QStringLiteral("Restoring: %1").arg(QFileInfo(r.database).fileName()));
    btnRestore->setEnabled(false);
    runWithLog([&] {
        // The archive request is passed only when withArchive is set; live carries the isTarget
        // worked out above.
        return restoreDatabases(r, live, withArchive ? &archive : nullptr, m_context.archiveLive, m_context.runner);
    });
    btnRestore->setEnabled(true);
}

} // namespace qm::maint
