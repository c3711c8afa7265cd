#pragma once
// The maintenance program on a fresh office database: a private settings
// folder whose profile "Office" names the database, a home folder with its
// upgrade folder, the site secret in the protected settings, a scripted
// prompter, a fixed clock, a recording shell and the jobs' log folder.
#include "maintenance/main_window.h"
#include "maintenance/maintenance_data_module.h"
#include "support/recording_shell_opener.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class QDialog;

namespace qm::maint {
class Tfrm_Restore;
}

namespace qm::test {

// Keeps the site secret the support password of the day is made from.
void writeSiteSecret(const QString& secret);
// Answers the support password's masked entry: types the password and
// presses OK.
std::function<int(QDialog&)> typeIntoPasswordEntry(const QString& password);
// Answers the support password's masked entry with Cancel.
std::function<int(QDialog&)> cancelPasswordEntry();

class MaintenanceFixture : public ::testing::Test {
protected:
    static inline const QString kSecret = QStringLiteral("site-secret-for-tests");

    void SetUp() override;
    void TearDown() override;

    QString home() const { return m_iniDir.filePath(QStringLiteral("home")); }
    QString archivePath() const { return m_iniDir.filePath(QStringLiteral("archive.fdb")); }
    // A profile on the test database; its home folder is home() unless given.
    QString profile(const QString& section, const QString& home = QString()) const;
    // Replaces QUILLMAR.INI with the text.
    void writeIni(const QString& text);

    // Creates the maintenance window on m_dm (its start-up runs).
    maint::Tfrm_Main& start();
    QString todaysPassword() const;
    // The masked entry answered with today's password, or cancelled.
    std::function<int(QDialog&)> passwordEntry(bool typed) const;

    // Opens the restore window through its button, lets `adjust` set it up
    // (or script the answers it will ask for), begins the restore and
    // leaves; returns the window's log.
    QString restoreThroughWindow(const std::function<void(maint::Tfrm_Restore&)>& adjust = {});

    // SQL through an attachment of its own (another workstation), committed.
    void sql(const QString& text, const QVariantList& params = {});
    QVariant value(const QString& text, const QVariantList& params = {});

    // A short folder: a job's file names hold at most 255 characters.
    QTemporaryDir m_iniDir{QDir::tempPath() + QStringLiteral("/qm-XXXXXX")};
    TempDatabase m_db;
    ScriptedPrompter m_prompter;
    FixedClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(9, 0))};
    RecordingShellOpener m_shell;
    maint::Tdm m_dm;
    std::unique_ptr<maint::Tfrm_Main> m_window;
};

} // namespace qm::test
