/*
 * Runs a check or repair of one database as a TSchedule repair job and shows its log. The
 * constructor reads the current server profile from the INI file to prefill the name and protocol
 * and to derive the upgrade folder. setServerProfile, setUpgradeDir and setRunner can replace
 * these; the runner defaults to job.RunJob. btnRepairClick builds the job from the ticked options
 * and may copy the database first. It then runs the job through the runner. When the limbo option
 * is ticked, it walks the office and archive limbo transactions with offerLimboResolution, then
 * saves the log as backuplog.txt.
 */
#include "maintenance/database_fix_dialog.h"
#include "maintenance/backup_windows.h"
#include "maintenance/job_widgets.h"

#include "platform/db/limbo_recovery.h"
#include "platform/ini/archive_path.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/path_mapping.h"
#include "platform/ini/protected_settings.h"
#include "platform/seams/prompter.h"
#include "platform/ui/modal_result.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::maint {

namespace {

// Eight options in grid order. Index 0 triggers the limbo walk after the job, and the checks at 4
// and 7 are built but hidden, though their state is still passed to the job.
const char* const kOptionCaptions[8] = {"Limbo Transactions", "Check DB",    "Ignore Checksum Errors",
                                        "Kill Shadows",       "Mend DB",     "Sweep DB",
                                        "Validate DB",        "Full Validate"};

const QString kFileFilter = QStringLiteral("Interbase database files (*.gdb);;Interbase backup files (*.gbk);;All files (*)");

// Restores the normal cursor when the scope ends, early returns included.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Re-enables the dialog's buttons however the procedure ends.
class ButtonsBack {
public:
    // Both buttons belong to the dialog and outlive the guard, which lives only inside
    // btnRepairClick.
    ButtonsBack(QPushButton* a, QPushButton* b) : m_a(a), m_b(b) {}
    ~ButtonsBack()
    {
        m_a->setEnabled(true);
        m_b->setEnabled(true);
    }

private:
    QPushButton* m_a;
    QPushButton* m_b;
};

} // namespace

Tfrm_DatabaseFix::Tfrm_DatabaseFix(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_DatabaseFix"));
    setWindowTitle(QStringLiteral("Fix Database"));
    // No title-bar buttons: the dialog is left through Exit only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblProgress);
    Label16 = new QLabel(QStringLiteral("This restore utility is extremely fast but you must ask all\n"
                                        "Quillmar users to exit Quillmar before you run this."),
                         this);
    Label16->setObjectName(QStringLiteral("Label16"));
    layout->addWidget(Label16);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("Database file to Check or Fix"), this), 0, 0);
    fDBName = new QLineEdit(this);
    fDBName->setObjectName(QStringLiteral("fDBName"));
    fDBName->setToolTip(QStringLiteral("double click to select file"));
    fDBName->installEventFilter(this);
    form->addWidget(fDBName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Protocol"), this), 1, 0);
    fProtocol = protocolBox(this, QStringLiteral("fProtocol"));
    form->addWidget(fProtocol, 1, 1);
    layout->addLayout(form);

    repCopy = new QCheckBox(QStringLiteral("Make a copy of the database first."), this);
    repCopy->setObjectName(QStringLiteral("repCopy"));
    repCopy->setChecked(true);
    layout->addWidget(repCopy);
    repShutDown = new QCheckBox(QStringLiteral("Shutdown the Database, all uers must logoff"), this);
    repShutDown->setObjectName(QStringLiteral("repShutDown"));
    repShutDown->setChecked(true);
    layout->addWidget(repShutDown);
    auto* options = new QGridLayout;
    // Two per row: i = 5 goes to row 2, column 1.
    for (int i = 0; i < 8; ++i) {
        chkRP[i] = new QCheckBox(QString::fromLatin1(kOptionCaptions[i]), this);
        chkRP[i]->setObjectName(QStringLiteral("chkRP%1").arg(i + 1));
        options->addWidget(chkRP[i], i / 2, i % 2);
    }
    chkRP[4]->setVisible(false);
    chkRP[7]->setVisible(false);
    layout->addLayout(options);

    Log = new QTextEdit(this);
    Log->setObjectName(QStringLiteral("Log"));
    Log->setReadOnly(true);
    layout->addWidget(Log, 1);

    auto* buttons = new QHBoxLayout;
    btnRepair = new QPushButton(QStringLiteral("BEGIN the Check/Fix procedure"), this);
    btnRepair->setObjectName(QStringLiteral("btnRepair"));
    btn_Exit = new QPushButton(QStringLiteral("Exit"), this);
    btn_Exit->setObjectName(QStringLiteral("btn_Exit"));
    buttons->addWidget(btnRepair);
    buttons->addStretch();
    buttons->addWidget(btn_Exit);
    layout->addLayout(buttons);
    connect(btnRepair, &QPushButton::clicked, this, &Tfrm_DatabaseFix::btnRepairClick);
    // m_exiting is set only here, so Exit is the one way past reject; done closes with mrAbort.
    connect(btn_Exit, &QPushButton::clicked, this, [this] {
        m_exiting = true;
        done(ui::mrAbort);
    });

    m_logView = std::make_unique<TextEditLogView>(Log);
    // Unlike the backup windows, the shared log pointer is taken from construction on and released
    // by the destructor.
    LogView = m_logView.get();
    // The default runner runs the job itself; setRunner swaps in another that receives the same
    // job.
    m_runner = [](TSchedule& job) { return job.RunJob(); };

    // The current server profile, with the maintenance program's defaults.
    const IniFile ini(iniPath(QStringLiteral("QUILLMAR.INI")));
    // Each key has a default used when the INI lacks it; the section named by Current holds the
    // server, path and protocol.
    const QString alias = ini.readString(QStringLiteral("SQLServer"), QStringLiteral("Current"), QStringLiteral("Quillmar"));
    const QString home = ini.readString(alias, QStringLiteral("ServerHome"), QStringLiteral("C:\\Quillmar"));
    setServerProfile(alias, ini.readString(alias, QStringLiteral("Server"), GetLocalComputerName()),
                     ini.readString(alias, QStringLiteral("ServerPath"), QStringLiteral("C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB")),
                     ini.readString(alias, QStringLiteral("ServerProtocol"), QStringLiteral("cpTCP_IP")));
    setUpgradeDir(AddTrailingBackslash(home) + QStringLiteral("upgrade\\"));
}

Tfrm_DatabaseFix::~Tfrm_DatabaseFix()
{
    // Clears the shared pointer only when it still refers to this dialog's view.
    if (LogView == m_logView.get())
        LogView = nullptr;
}

void Tfrm_DatabaseFix::setServerProfile(const QString& alias, const QString& server, const QString& serverPath,
                                        const QString& serverProtocol)
{
    m_alias = alias;
    unsigned char protocol = protocolOfProfile(serverProtocol);
    // A profile protocol not available here falls back to TCP; the combo index is the protocol
    // code.
    if (!protocolAvailable(protocol))
        protocol = ProtocolTCP;
    fProtocol->setCurrentIndex(protocol);
    if (protocol == ProtocolLocal) {
        // A local profile shows the local form of the server path, or the path as written when
        // localPath gives nothing.
        const QString local = localPath(serverPath);
        fDBName->setText(local.isEmpty() ? serverPath : local);
    } else {
        // A remote profile shows "server:path", e.g. "srv1:D:\db\a.gdb"; with no server, the bare
        // path.
        fDBName->setText(server.isEmpty() ? serverPath : server + QLatin1Char(':') + serverPath);
    }
}

void Tfrm_DatabaseFix::setUpgradeDir(const QString& upgradeDir) { m_upgradeDir = upgradeDir; }

void Tfrm_DatabaseFix::setRunner(Runner runner) { m_runner = std::move(runner); }

void Tfrm_DatabaseFix::reject()
{
    // Escape does not leave the dialog; Exit does, and only while no job runs.
    if (m_exiting)
        QDialog::reject();
}

bool Tfrm_DatabaseFix::eventFilter(QObject* watched, QEvent* event)
{
    // The name's hint promises a file dialog on a double click.
    if (watched == fDBName && event->type() == QEvent::MouseButtonDblClick) {
        const QString chosen = Prompter::instance().openFileName(
            QStringLiteral("Database file name"), QFileInfo(localPath(fDBName->text())).absolutePath(), kFileFilter);
        if (!chosen.isEmpty())
            fDBName->setText(chosen);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool Tfrm_DatabaseFix::copyDatabase(const QString& source, const QString& destination)
{
    Prompter& prompter = Prompter::instance();
    lblProgress->setText(QStringLiteral("Copying database for security"));
    // Paints the label before the copy blocks the event loop.
    QApplication::processEvents();
    QString error;
    bool copied = false;
    // An existing destination is replaced only on confirmation; declining is handled like a failed
    // copy, with its own error text.
    if (QFileInfo::exists(destination) &&
        !prompter.confirm(QStringLiteral("%1 already exists. Replace it?").arg(destination)))
        error = QStringLiteral("Not replaced: %1").arg(destination);
    else
        copied = copyFileSafely(source, destination, &error);
    if (copied)
        return true;
    LogLine(QStringLiteral("ERROR: %1").arg(error));
    // After a failure the user decides: Yes returns true and the repair goes on without a copy,
    // while No clears the label and returns false.
    if (prompter.message(QStringLiteral("Could not copy original file. Proceed anyway ?"), MsgType::Confirmation,
                         BtnYes | BtnNo) == BtnYes)
        return true;
    lblProgress->clear();
    return false;
}

void Tfrm_DatabaseFix::offerLimboResolution(const QString& dbName, unsigned char protocol, const QString& user,
                                            const QString& password)
{
    // The entry is split into server and path against this computer's name.
    const JobPath where = parseJobPath(dbName, GetLocalComputerName());
    // The archive database's path comes from the INI section of the profile alias.
    const QString archivePath =
        archiveDatabasePath(IniFile(iniPath(QStringLiteral("QUILLMAR.INI"))), m_alias);
    db::ConnectParams office;
    db::ConnectParams archive;
    if (protocol == ProtocolLocal) {
        const QString local = localPath(dbName), archiveLocal = localPath(archivePath);
        office.database = local.isEmpty() ? dbName : local;
        archive.database = archiveLocal.isEmpty() ? archivePath : archiveLocal;
    } else {
        // Remotely both sides are reached on the office entry's server, the archive by its
        // configured path.
        office.database = where.server + QLatin1Char(':') + where.path;
        archive.database = where.server + QLatin1Char(':') + archivePath;
    }
    office.user = archive.user = user;
    office.password = archive.password = password;
    // Only the archive attachment sets dialect 3.
    archive.dialect = 3;
    db::ConnectionPtr first, second;
    try {
        first = db::Connection::attach(office);
    } catch (const std::exception&) {
        return; // the listing above said why
    }
    try {
        // A failed archive attachment leaves `second` null, and pairLimbo is given that null.
        second = db::Connection::attach(archive);
    } catch (const std::exception&) {
        // No archive database beside it: the office side is looked at alone.
    }
    using Action = db::LimboTransaction::Action;
    // Keys of transactions already offered: office ids as they are and archive ids negated, so id
    // 57 on both sides makes two keys, 57 and -57.
    QSet<qint64> asked;
    try {
        for (;;) {
            // Read again after each answer: one side settled changes what the other needs.
            const QList<db::LimboTransaction> limbo = db::pairLimbo(first, second);
            const auto next = std::find_if(limbo.begin(), limbo.end(), [&](const db::LimboTransaction& t) {
                return !asked.contains(t.onFirst ? t.id : -t.id);
            });
            if (next == limbo.end())
                break;
            const db::LimboTransaction t = *next;
            // Marked before acting, so no transaction is offered twice and the loop ends once
            // every listed one is in the set.
            asked.insert(t.onFirst ? t.id : -t.id);
            // Advice to leave a transaction is logged without asking.
            if (t.advice == Action::Leave) {
                LogLine(db::limboLine(t, QStringLiteral("left as it is")));
                continue;
            }
            const bool commit = t.advice == Action::Commit;
            const QString question = QStringLiteral("Transaction %1 is in limbo in the %2 database: %3. %4?")
                                         .arg(t.id)
                                         .arg(t.onFirst ? QStringLiteral("office") : QStringLiteral("archive"),
                                              t.reason,
                                              commit ? QStringLiteral("Commit it") : QStringLiteral("Roll it back"));
            // A No leaves the transaction and logs that.
            if (!Prompter::instance().confirm(question)) {
                LogLine(db::limboLine(t, QStringLiteral("left as it is")));
                continue;
            }
            // Each on its own: one settled meanwhile (by another workstation's
            // start) is said, and the others are still offered.
            try {
                db::resolveLimbo(t.onFirst ? first : second, t.id, commit);
                LogLine(db::limboLine(t, commit ? QStringLiteral("committed") : QStringLiteral("rolled back")));
            } catch (const std::exception& e) {
                LogLine(db::limboLine(t, QStringLiteral("could not be resolved: ") + db::errorText(e)));
            }
        }
    } catch (const std::exception& e) {
        // An error reading the lists ends the walk and is logged; the attachments are still
        // detached below.
        LogLine(QStringLiteral("ERROR: %1").arg(db::errorText(e)));
    }
    // The archive side is detached only when it was attached.
    if (second)
        second->detach();
    first->detach();
}

void Tfrm_DatabaseFix::btnRepairClick()
{
    Prompter& prompter = Prompter::instance();
    // Every return and the exception path re-enable both buttons through this guard.
    ButtonsBack buttonsBack(btnRepair, btn_Exit);
    try {
        const QString dbName = fDBName->text();
        if (dbName.isEmpty()) {
            prompter.showMessage(QStringLiteral("Must select database to fix"));
            return;
        }
        TSchedule job;
        // Name slot 1 of the job holds the database; a name longer than kFileNameLength stops
        // before anything runs.
        if (!job.setFileName(1, dbName)) {
            prompter.showMessage(QStringLiteral("The database file name is longer than %1 characters.")
                                     .arg(TSchedule::kFileNameLength));
            return;
        }
        const auto protocol = static_cast<unsigned char>(fProtocol->currentIndex());
        // where.path is the path on the server, and displayName is the text for the progress line.
        const JobPath where = parseJobPath(dbName, GetLocalComputerName());

        bool stopped = false;
        if (repCopy->isChecked()) {
            // The save dialog opens in the database's folder; cancelling it skips the copy, and
            // the repair goes on.
            const QString copyName =
                prompter.saveFileName(QStringLiteral("Database file name"), QFileInfo(localPath(where.path)).absolutePath(),
                                      kFileFilter);
            if (!copyName.isEmpty()) {
                const QString source = localPath(where.path);
                if (repShutDown->isChecked()) {
                    // A copy of a database in use is no copy: take it once everyone is out.
                    job.BeforeService = [this, source, copyName, &stopped] {
                        stopped = !copyDatabase(source, copyName);
                        return !stopped;
                    };
                } else if (!copyDatabase(source, copyName)) {
                    return;
                }
            }
        }

        std::array<bool, 8> options{};
        for (int i = 0; i < 8; ++i)
            options[static_cast<size_t>(i)] = chkRP[i]->isChecked();
        const RepairPlan plan = planRepair(options);
        // Any explanation from planRepair is shown before the run; the options still go to the job
        // as ticked.
        if (!plan.explanation.isEmpty())
            prompter.information(plan.explanation);

        lblProgress->setText(QStringLiteral("Fixing: %1").arg(where.displayName));
        QApplication::processEvents();

        // The credentials come from the protected settings of the profile, not from the form.
        const DatabaseCredentials credentials = ProtectedSettings().databaseCredentials(m_alias);
        job.JobType = TSchedule::Repair;
        job.setJobName(QStringLiteral("FIXING OPERATION"));
        job.setDbUserName(credentials.user);
        job.setDbPassword(credentials.password);
        job.setJobProtocol(protocol);
        job.WriteLogFile = false;
        job.LogServiceOutput = false;
        // Job options are numbered 1 to 8 against array indices 0 to 7.
        for (int i = 1; i <= 8; ++i)
            job.setJobOption(i, options[static_cast<size_t>(i - 1)]);
        // Follows the same box that moved the copy into BeforeService.
        job.ShutdownAroundJob = repShutDown->isChecked();

        bool ok = false;
        {
            // The block bounds the wait cursor, which ends before the limbo questions and the
            // messages below.
            WaitCursor wait;
            Log->setFocus();
            btn_Exit->setEnabled(false);
            btnRepair->setEnabled(false);
            LogView = m_logView.get();
            // "backuplog.txt" keeps the latest run only.
            Log->clear();
            ok = m_runner(job);
            // When the copy inside the job was refused, the method ends with no error message,
            // limbo walk or log save; the guard re-enables the buttons.
            if (stopped) {
                lblProgress->clear();
                return;
            }
            // A failure beeps and shows an error; the limbo walk and log save still follow.
            if (!ok) {
                QApplication::beep();
                prompter.message(QStringLiteral("Errors were encountered during fixing"), MsgType::Error, BtnOk);
            }
        }
        // The limbo walk follows the first option whether or not the job succeeded, and writes to
        // the same log before it is saved.
        if (options[0])
            offerLimboResolution(dbName, protocol, credentials.user, credentials.password);

        // A save failure throws std::runtime_error, which the handler below reports in the log and
        // a message.
        saveBackupLog(m_upgradeDir, m_logView->lines());

        btn_Exit->setEnabled(true);
        btnRepair->setEnabled(true);
        // After errors the message above stands alone: nothing was completed.
        if (ok)
            prompter.message(QStringLiteral("Database Check/Fix complete!"), MsgType::Confirmation, BtnOk);
        lblProgress->clear();
    } catch (const std::exception& e) {
        // Any exception from setting up, running or saving ends here, with its text appended to
        // the log and shown.
        const QString text = QStringLiteral("ERROR: %1").arg(db::errorText(e));
        Log->append(text);
        prompter.message(text, MsgType::Error, BtnOk);
        lblProgress->clear();
    }
}

} // namespace qm::maint
