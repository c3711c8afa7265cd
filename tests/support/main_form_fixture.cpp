/*
 * Sets up and resets the process-wide state a main window relies on: environment folders, globals,
 * the window registry, file pickers, and the prompter and sleeper hooks. Helpers write
 * QUILLMAR.INI, run SQL on the test database, log on through the scripted logon dialog, and find
 * or trigger menu commands. SetUp must run before start(), and logOn() uses the window that
 * start() made.
 */
#include "support/main_form_fixture.h"

#include "core/data_module.h"
#include "core/file_pickers.h"
#include "core/globals.h"
#include "core/logon_dialog.h"
#include "core/window_registry.h"
#include "platform/ini/ini_file.h"
#include "platform/security/password.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QPushButton>

namespace qm::test {

std::function<int(QDialog&)> logonAs(const QString& user, const QString& password)
{
    // Name and password are captured by value; dynamic_cast throws std::bad_cast if the scripted
    // dialog is not the logon dialog.
    return [user, password](QDialog& d) {
        auto& l = dynamic_cast<TDlg_Logon&>(d);
        l.edUsername->setText(user);
        l.edPassword->setText(password);
        l.btn_OK->click();
        return l.result();
    };
}

void MainFormFixture::SetUp()
{
    ASSERT_TRUE(m_iniDir.isValid());
    qputenv("QUILLMAR_INI_DIR", m_iniDir.path().toLocal8Bit());
    // The office's data folder, where a workstation set up through the
    // connection dialog gets its folders: the test's own. The engine has
    // found its root already (the test database is made), so only those
    // folders go there.
    m_dataDirBefore = qgetenv("QUILLMAR_DATA_DIR");
    // Whether the variable was set is kept apart from its value, so TearDown can tell unset from
    // empty and restore either.
    m_hadDataDir = qEnvironmentVariableIsSet("QUILLMAR_DATA_DIR");
    qputenv("QUILLMAR_DATA_DIR", (m_iniDir.path() + QStringLiteral("/data")).toLocal8Bit());
    // Globals, registry and pickers are reset in both SetUp and TearDown so nothing carries
    // between tests.
    globals::resetGlobals();
    WindowRegistry::instance() = WindowRegistry{};
    FilePickers::instance() = FilePickers{};
    m_scope = std::make_unique<ScopedPrompter>(&prompter);
    Sleeper::install(&sleeper);
    dm = new Tdm;
}

void MainFormFixture::TearDown()
{
    if (m_hadDataDir)
        qputenv("QUILLMAR_DATA_DIR", m_dataDirBefore);
    else
        qunsetenv("QUILLMAR_DATA_DIR");
    // The window goes first, before dm is deleted and before the sleeper and prompter are
    // uninstalled.
    w.reset();
    delete dm;
    dm = nullptr;
    Sleeper::install(nullptr);
    m_scope.reset();
    WindowRegistry::instance() = WindowRegistry{};
    FilePickers::instance() = FilePickers{};
    globals::resetGlobals();
    qunsetenv("QUILLMAR_INI_DIR");
}

void MainFormFixture::writeRawIni(const QByteArray& text)
{
    QFile f(m_iniDir.filePath("QUILLMAR.INI"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void MainFormFixture::writeIni(const QString& extra)
{
    // Example: with the database at /t/db.fdb and settings in /t/ini, profile QuillMAR gets
    // ServerPath=/t/db.fdb and TempDocPath=/t/ini/work/, and `extra` is appended after.
    const QString text = QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=localhost\nServerPath=%1\n"
                                        "ServerProtocol=cpLocal\n[Word]\nTempDocPath=%2/work/\n")
                             .arg(db.path(), m_iniDir.path()) +
                         extra;
    writeRawIni(text.toUtf8());
}

void MainFormFixture::setIni(const QString& section, const QString& key, const QString& value)
{
    IniFile(m_iniDir.filePath("QUILLMAR.INI")).writeString(section, key, value);
}

QString MainFormFixture::iniText() const
{
    QFile f(m_iniDir.filePath("QUILLMAR.INI"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

Tfrm_MainForm& MainFormFixture::start()
{
    Tfrm_MainForm::Seams seams;
    seams.mounter = mounter;
    w = std::make_unique<Tfrm_MainForm>(seams);
    return *w;
}

void MainFormFixture::logOn(const QString& user, const QString& password)
{
    // The logon answer is queued before the first activation runs.
    prompter.dialog(logonAs(user, password));
    w->show();
    w->FormActivate();
}

void MainFormFixture::markOfficeSetUp()
{
    sql(QStringLiteral("UPDATE CONTROL SET EASYSETUPCOMPLETE = 1"));
}

void MainFormFixture::sql(const QString& statement, const QVariantList& params)
{
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    db::exec(tx, statement, params);
    tx.commit();
}

QVariant MainFormFixture::value(const QString& query, const QVariantList& params)
{
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    const QVariant v = db::queryValue(tx, query, params);
    tx.commit();
    return v;
}

void MainFormFixture::addUser(const QString& name, const QString& password, const QString& rights)
{
    // On an empty LUSER table MAX gives NULL, which toInt() turns into 0, so the first user gets
    // number 1.
    const int next = value(QStringLiteral("SELECT MAX(USERCOUNT) FROM LUSER")).toInt() + 1;
    sql(QStringLiteral("INSERT INTO LUSER (USERCOUNT, USERNAME, UPASSWORD, ACCESSLEVELS) VALUES (?, ?, ?, ?)"),
        {next, name, security::hashPassword(password), rights});
}

namespace {
void collectCommands(QMenu* menu, std::vector<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collectCommands(a->menu(), out);
        else
            out.push_back(a);
    }
}
} // namespace

// Submenus are walked depth first and separators skipped, so the list holds only leaf actions in
// menu order, then the toolbar's buttons.
std::vector<QAction*> MainFormFixture::menuCommands(bool withToolbar) const
{
    std::vector<QAction*> actions;
    for (QAction* top : w->menuBar()->actions())
        if (top->menu())
            collectCommands(top->menu(), actions);
    if (withToolbar)
        for (QAction* a : w->Toolbar971->actions())
            if (!a->isSeparator())
                actions.push_back(a);
    return actions;
}

void MainFormFixture::command(const char* name)
{
    QAction* a = w->command(QLatin1String(name));
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
    QCoreApplication::processEvents();
}

void MainFormFixture::closeWindows()
{
    // Closing posts deferred deletions; sending them after processEvents frees the closed windows
    // so window<T>() no longer finds them.
    w->mdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace qm::test
