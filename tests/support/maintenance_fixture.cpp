/*
 * Prepares the maintenance window's surroundings: the settings environment, QUILLMAR.INI with a
 * profile named Office on the test database, the upgrade folder under home(), the site secret, and
 * the prompter, clock and shell-opener hooks. TearDown destroys the window, then uninstalls the
 * hooks in reverse order. Helpers script the password and restore dialogs through the prompter.
 * They also run SQL on separate attachments that stand for another workstation.
 */
#include "support/maintenance_fixture.h"

#include "maintenance/backup_windows.h"
#include "maintenance/job_runner.h"
#include "maintenance/password_dialog.h"
#include "maintenance/support_password.h"
#include "platform/ini/protected_settings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

namespace qm::test {

void writeSiteSecret(const QString& secret)
{
    ProtectedSettings secrets;
    secrets.ensureExists();
    secrets.writeSecret(maint::kSupportSection, maint::kSiteSecretKey, secret);
}

std::function<int(QDialog&)> typeIntoPasswordEntry(const QString& password)
{
    // The result is read after OK is clicked, so the caller gets whatever the dialog set when
    // accepting.
    return [password](QDialog& d) {
        auto& entry = dynamic_cast<maint::TDlg_Password&>(d);
        entry.Password->setText(password);
        entry.OKBtn->click();
        return d.result();
    };
}

std::function<int(QDialog&)> cancelPasswordEntry()
{
    return [](QDialog& d) {
        dynamic_cast<maint::TDlg_Password&>(d).CancelBtn->click();
        return d.result();
    };
}

void MaintenanceFixture::SetUp()
{
    ASSERT_TRUE(m_iniDir.isValid());
    qputenv("QUILLMAR_INI_DIR", m_iniDir.path().toLocal8Bit());
    QDir(home()).mkpath(QStringLiteral("upgrade"));
    writeIni(QStringLiteral("[SQLServer]\nCurrent=Office\n") + profile(QStringLiteral("Office")));
    writeSiteSecret(kSecret);
    Prompter::install(&m_prompter);
    Clock::install(&m_clock);
    ShellOpener::install(&m_shell);
    maint::setScheduleLogFolder(m_iniDir.filePath(QStringLiteral("logs")));
    // The window's attachment is the only one unless a test opens another.
    m_db.detachFirst();
}

void MaintenanceFixture::TearDown()
{
    m_window.reset();
    maint::setScheduleLogFolder({});
    ShellOpener::install(nullptr);
    Clock::install(nullptr);
    Prompter::install(nullptr);
    qunsetenv("QUILLMAR_INI_DIR");
}

QString MaintenanceFixture::profile(const QString& section, const QString& home) const
{
    // Only a null home falls back to home(); an empty but non-null string writes an empty
    // ServerHome.
    return QStringLiteral("[%1]\nServer=\nServerPath=%2\nServerProtocol=cpLocal\nServerHome=%3\nArchivePath=%4\n")
        .arg(section, m_db.path(), home.isNull() ? this->home() : home, archivePath());
}

void MaintenanceFixture::writeIni(const QString& text)
{
    QFile f(m_iniDir.filePath(QStringLiteral("QUILLMAR.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

maint::Tfrm_Main& MaintenanceFixture::start()
{
    m_window = std::make_unique<maint::Tfrm_Main>(m_dm);
    return *m_window;
}

QString MaintenanceFixture::todaysPassword() const
{
    // Derived from kSecret and the fixed clock's date, so a test that moves m_clock gets that
    // day's password.
    return maint::supportPasswordOfTheDay(kSecret, m_clock.now().date());
}

std::function<int(QDialog&)> MaintenanceFixture::passwordEntry(bool typed) const
{
    return typed ? typeIntoPasswordEntry(todaysPassword()) : cancelPasswordEntry();
}

QString MaintenanceFixture::restoreThroughWindow(const std::function<void(maint::Tfrm_Restore&)>& adjust)
{
    QString log;
    // The answer is queued before the button click, because it runs while the click is in
    // progress; the log is read before Exit closes the window.
    m_prompter.dialog([&](QDialog& d) {
        auto& r = dynamic_cast<maint::Tfrm_Restore&>(d);
        if (adjust)
            adjust(r);
        r.btnRestore->click();
        log = r.Log->toPlainText();
        r.btn_Exit->click();
        return d.result();
    });
    m_window->btn_RestoreBackup->click();
    return log;
}

void MaintenanceFixture::sql(const QString& text, const QVariantList& params)
{
    // Each call attaches, commits and detaches, so these statements never use the window's
    // attachment or leave one open.
    const db::ConnectionPtr c = m_db.attachAnother();
    db::Transaction tx(c, db::TxKind::Snapshot);
    db::exec(tx, text, params);
    tx.commit();
    c->detach();
}

QVariant MaintenanceFixture::value(const QString& text, const QVariantList& params)
{
    const db::ConnectionPtr c = m_db.attachAnother();
    db::Transaction tx(c, db::TxKind::ReadCommitted);
    const QVariant v = db::queryValue(tx, text, params);
    tx.commit();
    c->detach();
    return v;
}

} // namespace qm::test
