// The work of the main window's commands: the three file commands, the
// supervisor options, the database connection and the smaller ones.
#include "core/main_form.h"

#include "core/access_rights.h"
#include "core/attached_users.h"
#include "core/data_module.h"
#include "core/db_connection_dialog.h"
#include "platform/db/lost_commits.h"
#include "engine/file_numbering.h"
#include "engine/file_queries.h"
#include "core/next_client_number.h"
#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/main_status_bar.h"
#include "core/open_url_in_browser.h"
#include "core/saved_reports.h"
#include "core/server_profile.h"
#include "core/site_options.h"
#include "core/status_panels.h"
#include "core/transaction_state.h"
#include "core/window_registry.h"
#include "platform/db/control_lock.h"
#include "platform/ini/ini_file.h"
#include "platform/text/format.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/shell_opener.h"
#include "platform/ui/wait_cursor.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>

namespace qm {

using namespace globals;

namespace {

const QString kDailyAgendaCaption = QStringLiteral("Daily Agenda");

QString lockedText(const QString& number)
{
    return QStringLiteral("File: ") + number.trimmed() +
           QStringLiteral(" is locked by another user, please try again later?");
}

QString notFoundText(const QString& number)
{
    return QStringLiteral("File: ") + number.trimmed() + QStringLiteral(" was not found?");
}

bool isDailyAgenda(QMdiSubWindow* w)
{
    return w->windowTitle() == kDailyAgendaCaption ||
           (w->widget() && w->widget()->windowTitle() == kDailyAgendaCaption);
}

} // namespace

// ---------------------------------------------------------------- windows

void Tfrm_MainForm::addChildWindow(QWidget* w)
{
    if (!w)
        return;
    // A window opened from a maximised one would otherwise appear behind it
    // and the command seem to do nothing: the new window comes to the front,
    // active, and maximised like the one it was opened from.
    // The opener is the window last active in the workspace even while the
    // main window itself is not active (a message box just closed and nothing
    // handed the focus back), when the workspace names no active window.
    QMdiSubWindow* before = m_mdi->currentSubWindow();
    const bool maximised = before && before->isMaximized();
    const auto bringForward = [this, maximised](QMdiSubWindow* sub) {
        // A window of a fixed size, or whose frame has no maximise button
        // (the setup assistant), keeps its size.
        const Qt::WindowFlags flags = sub->windowFlags();
        const QWidget* content = sub->widget();
        const bool canMaximise =
            (!flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowMaximizeButtonHint)) &&
            !(content && content->minimumSize() == content->maximumSize());
        if (maximised && canMaximise)
            sub->showMaximized();
        else
            sub->show();
        m_mdi->setActiveSubWindow(sub);
        // The workspace maximises a window activated over a maximised one.
        if (!canMaximise && sub->isMaximized())
            sub->showNormal();
        sub->raise();
    };
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        if (sub->mdiArea() != m_mdi)
            m_mdi->addSubWindow(sub);
        bringForward(sub);
        return;
    }
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            w->show();
            if (sub->mdiArea() == m_mdi)
                bringForward(sub);
            return;
        }
    }
    QMdiSubWindow* sub = m_mdi->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    bringForward(sub);
}

void Tfrm_MainForm::openRegistered(const QString& name, const QString& page, const QString& failureText,
                                   bool hourglass)
{
    const auto& windows = WindowRegistry::instance().windows;
    const auto it = windows.find(name);
    if (it == windows.end() || !it->second)
        return;
    std::optional<WaitCursor> cursor;
    if (hourglass)
        cursor.emplace();
    QWidget* w = nullptr;
    try {
        w = it->second(m_mdi, page);
    } catch (const std::exception& e) {
        cursor.reset();
        if (failureText.isEmpty())
            Prompter::instance().error(QString::fromUtf8(e.what()));
        else
            Prompter::instance().message(failureText, MsgType::Confirmation, BtnOk);
        return;
    }
    cursor.reset();
    addChildWindow(w);
}

// ---------------------------------------------------------------- files

void Tfrm_MainForm::NewFile()
{
    if (!CloseGuard())
        return;
    if (!dm || !dm->connected())
        return;
    if (!dm->tblFile->isOpen())
        dm->tblFile->open();
    if (!dm->tblControl->isOpen())
        dm->tblControl->open();
    dm->refreshDefault();
    const QVariantMap control = db::readControlRow(*dm->defaultTx);
    if (!(automaticFileNumbering(control) ? automaticFileNumber() : manualFileNumber()))
        return;
    dm->tblFile->close();
    dm->tblFile->open();
    openFileWindow(true);
}

bool Tfrm_MainForm::manualFileNumber()
{
    Prompter& prompter = Prompter::instance();
    for (;;) {
        SelectedNumber.clear();
        QString typed;
        if (!prompter.inputQuery(QStringLiteral("New File"), QStringLiteral("Enter Unique File Number"), typed))
            return false;
        dm->refreshDefault();
        const ManualFileNumber m = checkNewFileNumber(*dm->defaultTx, typed);
        if (!m.valid) {
            prompter.error(m.message);
            continue;
        }
        SelectedNumber = m.number;
        return true;
    }
}

bool Tfrm_MainForm::automaticFileNumber()
{
    const AutoFileNumber r = allocateFileNumber(*dm->dbtr_QuillMar);
    try {
        dm->tblControl->refresh();
    } catch (const std::exception&) {
    }
    if (const QString failure = autoFileNumberFailure(r); !failure.isEmpty()) {
        Prompter::instance().error(failure);
        return false;
    }
    SelectedNumber = r.number;
    return true;
}

void Tfrm_MainForm::openFileWindow(bool newFile)
{
    const auto& open = WindowRegistry::instance().openFileWindow;
    if (!open)
        return;
    WaitCursor cursor;
    FileOpenStartTime = Clock::instance().now();
    transaction::FileWindowReady = false;
    transaction::FileWindowLoading = true;
    QCoreApplication::processEvents();
    QWidget* w = open(m_mdi, newFile);
    cursor.release();
    if (!w) {
        m_status->showGauge(false);
        m_status->setPanel0Enabled(false);
        return;
    }
    // The close guard asks about "the current file" only for this window.
    w->setProperty(kFileWindowProperty, true);
    addChildWindow(w);
}

void Tfrm_MainForm::Search(SearchFrom from)
{
    // Everything but the daily agenda closes, without a question.
    if (!closeAllChildren(isDailyAgenda))
        return;
    if (from != SearchFrom::Caller) {
        if (!m_fileSearch)
            m_fileSearch = makeFileSearch(this);
        const QString caption = from == SearchFrom::ClosedArchived ? QStringLiteral("Search For Closed or Archived Files")
                                                                   : QStringLiteral("Search For Open Files");
        const FileSearchOutcome o = m_fileSearch->run(caption);
        if (o.result == FileSearchOutcome::CreateNewFile) {
            NewFile();
            return;
        }
        SelectedNumber = o.result == FileSearchOutcome::Chosen ? o.selectedNumber : QString();
    }
    if (SelectedNumber.trimmed().isEmpty())
        return;
    openSelectedFile(true);
}

void Tfrm_MainForm::OpenExistingFile()
{
    if (!CloseGuard())
        return;
    const std::optional<QString> typed = askOpenFileNumber(this);
    if (!typed || typed->trimmed().isEmpty())
        return;
    SelectedNumber = text::fileNumber(*typed);
    openSelectedFile(false);
}

void Tfrm_MainForm::openSelectedFile(bool fromSearch)
{
    if (!dm || !dm->connected())
        return;
    WaitCursor cursor;
    FileOpenStartTime = Clock::instance().now();
    try {
        if (fromSearch)
            dm->refreshDefault();
        else if (dm->tblFile && dm->tblFile->isOpen())
            dm->tblFile->refresh();
        SelectedNumber = text::fileNumber(SelectedNumber);
        if (!fileNumberExists(*dm->defaultTx, SelectedNumber)) {
            cursor.release();
            Prompter::instance().error(notFoundText(SelectedNumber));
            return;
        }
        // TFILE stands on the file, for the file window.
        if (dm->tblFile && dm->tblFile->isOpen() &&
            !dm->tblFile->locate(QStringLiteral("FILENUMBER"), SelectedNumber)) {
            dm->tblFile->refresh();
            dm->tblFile->locate(QStringLiteral("FILENUMBER"), SelectedNumber);
        }
        if (fromSearch && dm->defaultTx->active())
            dm->defaultTx->commit();
        trust::testFileLock(dm->dbQuillMar, SelectedNumber);
    } catch (const db::LockConflict&) {
        if (fromSearch) {
            dm->dbtr_QuillMar->rollbackQuietly();
        }
        m_status->showGauge(false);
        m_status->setPanel0Enabled(false);
        cursor.release();
        Prompter::instance().message(lockedText(SelectedNumber), MsgType::Confirmation, BtnOk);
        return;
    } catch (const std::exception& e) {
        cursor.release();
        Prompter::instance().error(QString::fromUtf8(e.what()));
        return;
    }
    m_status->setPanelText(3, Server);
    m_status->setPanelText(4, CurrentUser);
    m_status->showGauge(true);
    m_status->setPanel0Enabled(true);
    cursor.release();
    openFileWindow(false);
}

void Tfrm_MainForm::CloseCurrentFile()
{
    QMdiSubWindow* w = m_mdi->activeSubWindow();
    if (!w)
        w = m_mdi->currentSubWindow();
    if (w)
        w->close();
}

QString Tfrm_MainForm::NextClientNumber(bool ownTransaction)
{
    return qm::NextClientNumber(ownTransaction);
}

void Tfrm_MainForm::ShowFileInStatusBar(const QString& prefix, const QString& number, const QString& description)
{
    m_status->showGauge(false);
    m_status->setPanel0Enabled(true);
    m_status->setPanelText(0, fileStatusText(prefix, number, description));
    m_status->update();
}

void Tfrm_MainForm::ClearFileStatus()
{
    m_status->showGauge(false);
    m_status->setPanelText(0, QString());
    m_status->setPanel0Enabled(false);
    m_status->setPanelText(2, QString());
    setWindowTitle(kCaption);
    m_status->update();
}

// ---------------------------------------------------------------- others

void Tfrm_MainForm::PrinterSetup()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPrintDialog dlg(m_printer.get(), this);
    dlg.setObjectName(QStringLiteral("PrintSetupDialog"));
    dlg.setWindowTitle(QStringLiteral("Printer Setup"));
    Prompter::instance().execDialog(dlg);
}

void Tfrm_MainForm::SupervisorOptions(const QString& page)
{
    Prompter& prompter = Prompter::instance();
    // Other workstations first: the options change what they work with.
    if (attachedUserCount(dm->dbQuillMar) >= 2) {
        prompter.warning(QStringLiteral("Please ask all other users to log off before using this option"));
        return;
    }
    if (!hasRight(QStringLiteral("Supervisor"))) {
        prompter.warning(kNoAccessText);
        return;
    }
    if (!closeAllChildren())
        return;
    transaction::CurrentFileNo.clear();
    const auto& windows = WindowRegistry::instance().windows;
    const auto it = windows.find(QStringLiteral("Tfrm_Supervisor"));
    if (it == windows.end() || !it->second)
        return;
    WaitCursor cursor;
    try {
        addChildWindow(it->second(m_mdi, page));
    } catch (const std::exception&) {
        cursor.release();
        prompter.message(
            QStringLiteral("Error occurred while trying to access a supervisor option, exit Quillmar and restart"),
            MsgType::Confirmation, BtnOk);
        return;
    }
    cursor.release();
    OpenMainTables(false);
}

void Tfrm_MainForm::ViewSavedReport(const QString& filter)
{
    const QString chosen = Prompter::instance().openFileName(QStringLiteral("Select a saved report"),
                                                             savedReportsFolder(), savedReportFilter(filter));
    if (chosen.isEmpty())
        return;
    openSavedReport(chosen, this);
}

void Tfrm_MainForm::HomePage()
{
    const QString url = settings::readHomePage();
    if (!OpenUrlInBrowser(url))
        Prompter::instance().warning(QStringLiteral("The home page ") + url + QStringLiteral(" could not be opened"));
}

void Tfrm_MainForm::ArrangeAll()
{
    // The minimised windows in a row along the bottom of the frame.
    int x = 0;
    const int bottom = m_mdi->viewport()->height();
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized() || w->isHidden())
            continue;
        w->move(x, bottom - w->height());
        x += w->width();
    }
}

void Tfrm_MainForm::DatabaseConnection()
{
    QString alias;
    QString current = ServerAlias;
    for (;;) {
        TDlg_DBConnection dlg(settings::readServerOptions(), current, this);
        const int r = Prompter::instance().execDialog(dlg);
        if (r == TDlg_DBConnection::AddResult) {
            const ServerProfile p = dlg.newProfile();
            try {
                addServerProfile(p);
            } catch (const IniError& e) {
                Prompter::instance().error(e.text());
            }
            current = p.alias;
            continue;
        }
        if (r != QDialog::Accepted)
            return;
        alias = dlg.selectedProfile();
        break;
    }
    if (alias.isEmpty() || !CloseGuard())
        return;
    dropConnection();
    switchServerProfile(alias);
    applyConnectionSettings();
    connectAndLogOn(true);
}

void Tfrm_MainForm::dropConnection()
{
    // No window may outlive the data sets it reads (closed ones are only
    // due for deletion by now).
    discardChildren(true);
    m_fileSearch.reset();
    setLoggedOn(false);
    CurrentUser.clear();
    m_status->setPanelText(4, QString());
    ClearFileStatus();
    DatabaseConnected = false;
    try {
        dm->disconnect();
    } catch (const std::exception&) {
        // A connection the server dropped cannot say goodbye.
    }
    m_connectionDead = false;
}

bool Tfrm_MainForm::connectAndLogOn(bool startupChoices)
{
    const bool ok = connectDatabase();
    try {
        settings::writeServerProfile();
        settings::registerServerOption(ServerAlias);
    } catch (const IniError& e) {
        Prompter::instance().error(e.text());
    }
    m_status->setPanelText(3, Server);
    if (!ok)
        return false; // the exit request is pending
    OpenMainTables(false);
    try {
        LoadSiteOptions(*dm->defaultTx);
    } catch (const std::exception&) {
    }
    settings::readReportServer();
    m_fileSearch = makeFileSearch(this);
    versionChecksAndLogon(startupChoices);
    updateCommands();
    if (m_loggedOn)
        tellLostCommits();
    return m_loggedOn;
}

void Tfrm_MainForm::tellLostCommits()
{
    // Whether each commit whose answer was lost went in, now that the
    // server can be asked.
    if (db::lostCommits().empty() || !dm || !dm->dbQuillMar)
        return;
    for (const QString& text : db::settleLostCommits(dm->dbQuillMar))
        Prompter::instance().information(text);
}

QString connectionLostText(const QString& server, const QString& reason, bool answerLost)
{
    const QString lost = QStringLiteral("The connection to the database server %1 was lost (%2).").arg(server, reason);
    const QString offer = QStringLiteral(" Connect again now? Every open window is closed and you log on again.");
    // "Not saved" only when no commit lost its answer: one that did may
    // have gone in.
    QStringList whether;
    for (const db::LostCommit& c : db::lostCommits())
        if (!c.whether.isEmpty())
            whether << c.whether;
    if (!whether.isEmpty())
        return lost + QStringLiteral(" It did not answer ") + whether.join(QStringLiteral(", nor ")) +
               QStringLiteral(": do not enter it again.") + offer +
               QStringLiteral(" Then you are told whether it was.");
    if (answerLost)
        return lost + QStringLiteral(" It did not answer whether what was being saved went in: look before "
                                     "entering it again.") +
               offer;
    return lost + QStringLiteral(" What you were doing was not saved.") + offer;
}

void Tfrm_MainForm::ConnectionLost(const QString& reason)
{
    // Once per loss: every later call on the dead attachment fails the same way.
    if (m_closing || m_connectionLossPending || !DatabaseConnected)
        return;
    m_connectionLossPending = true;
    m_connectionDead = true;
    QTimer::singleShot(0, this, [this, reason] { offerToReconnect(reason); });
}

void Tfrm_MainForm::offerToReconnect(const QString& reason)
{
    if (m_closing) {
        m_connectionLossPending = false;
        return;
    }
    // Never under an open modal dialog: its own loop still runs on the old
    // connection's windows. A dialog that reads the dead connection (a
    // search, a picker) would show an empty list as if the office had no
    // files, so it closes; a message stays to be read. Asked again once
    // it has gone.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (!qobject_cast<QMessageBox*>(modal))
            modal->close();
        QTimer::singleShot(500, this, [this, reason] { offerToReconnect(reason); });
        return;
    }
    // A commit since the last offer that lost its answer, other than a posting's.
    const int lostAnswers = db::lostCommitAnswers();
    const bool answerLost = lostAnswers > m_lostAnswersOffered;
    m_lostAnswersOffered = lostAnswers;
    const bool again =
        Prompter::instance().confirm(connectionLostText(Server, reason, answerLost), MsgType::Warning);
    if (!again) {
        m_connectionLossPending = false;
        return;
    }
    discardChildren(false);
    reconnectOnceWindowsAreGone();
}

void Tfrm_MainForm::reconnectOnceWindowsAreGone()
{
    if (m_closing) {
        m_connectionLossPending = false;
        return;
    }
    // A window still on the stack (its command pumping events) is freed when
    // that command returns; its data sets must outlive it.
    if (!m_mdi->subWindowList().isEmpty()) {
        QTimer::singleShot(50, this, [this] { reconnectOnceWindowsAreGone(); });
        return;
    }
    dropConnection();
    connectAndLogOn(false);
    m_connectionLossPending = false;
}

} // namespace qm
