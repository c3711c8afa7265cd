// Files the programs write into the office's shared folders (saved run
// reports, the archive log, the backup logs, "Schedule.log") with a link
// another user placed at the file's name beforehand: the link's target is
// never written, and the program either says it could not write or writes a
// file of its own beside it.
#include "core/archive_log.h"
#include "core/globals.h"
#include "engine/run_report_file.h"
#include "maintenance/backup_windows.h"
#include "maintenance/job_runner.h"
#include "platform/security/folder_file.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qm;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

struct PlantedLinks : ::testing::Test {
    void SetUp() override
    {
        qputenv("QUILLMAR_INI_DIR", ini.path().toLocal8Bit());
        ASSERT_TRUE(QDir(dir.path()).mkpath("shared"));
        QFile f(victim());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another user's file");
    }
    void TearDown() override { qunsetenv("QUILLMAR_INI_DIR"); }

    QString shared(const QString& name) const { return dir.path() + "/shared/" + name; }
    QString victim() const { return dir.path() + "/victim.txt"; }
    QString missingVictim() const { return dir.path() + "/not-yet.txt"; }
    // A link to an existing file and a dangling one, each at its own name.
    void plant(const QString& name, bool dangling)
    {
        ASSERT_TRUE(QFile::link(dangling ? missingVictim() : victim(), shared(name)));
    }
    void expectVictimsUntouched() const
    {
        EXPECT_EQ(readAll(victim()), "another user's file");
        EXPECT_FALSE(QFileInfo::exists(missingVictim()));
    }

    QTemporaryDir ini;
    QTemporaryDir dir;
};

} // namespace

// Appended logs refuse the link and say so.
TEST_F(PlantedLinks, LogsAreNotAppendedThroughALink)
{
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a file");
        const QString name = dangling ? "dangling.log" : "linked.log";
        plant(name, dangling);
        try {
            maint::AppendOrSaveStrings(shared(name), {"a line"});
            ADD_FAILURE() << "written through the link";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("a link stands at that name")) << e.what();
        }
        expectVictimsUntouched();
    }

    // The archive log of the main program, in the upgrade folder.
    globals::ServerHome = dir.path() + "/";
    ASSERT_TRUE(QDir(dir.path()).mkpath("upgrade"));
    ASSERT_TRUE(QFile::link(victim(), dir.path() + "/upgrade/archive.txt"));
    ScriptedPrompter prompter;
    std::optional<QString> refused;
    {
        ScopedPrompter scope(&prompter);
        refused = appendArchiveLog("De-Archive a Closed File", {"a line"});
    }
    globals::ServerHome.clear();
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains("archive.txt")) << refused->toStdString();
    EXPECT_EQ(prompter.texts(), QStringList{*refused});
    expectVictimsUntouched();

    // A plain log is still appended to, and made when missing.
    maint::AppendOrSaveStrings(shared("plain.log"), {"one"});
    maint::AppendOrSaveStrings(shared("plain.log"), {"two"});
    EXPECT_EQ(readAll(shared("plain.log")), "one\ntwo\n");
}

// Files written whole take the name by a rename: the link is replaced by the
// program's own file and its target never written.
TEST_F(PlantedLinks, ReportsAndReplacedLogsTakeTheNameNotTheLinksTarget)
{
    const QString reportName = "Interest_20260102_7.txt";
    plant(reportName, false);
    plant(reportName + trust::kPendingReportSuffix, true);
    plant("Fee_20260102_8.txt", true);
    {
        trust::PendingRunReport pending(shared(QString()));
        pending.write(reportName, {"live run"});
        EXPECT_FALSE(pending.publish().has_value());
    }
    EXPECT_FALSE(trust::writeRunReport(shared(QString()), "Fee_20260102_8.txt", {"test run"}).has_value());

    ASSERT_TRUE(QDir(dir.path()).mkpath("upgrade"));
    ASSERT_TRUE(QFile::link(missingVictim(), dir.path() + "/upgrade/backuplog.txt"));
    maint::saveBackupLog(dir.path() + "/upgrade/", {"the backup's log"});

    expectVictimsUntouched();
    for (const QString& file : {shared(reportName), shared("Fee_20260102_8.txt"), dir.path() + "/upgrade/backuplog.txt"}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_TRUE(QFileInfo(file).isFile());
    }
    EXPECT_FALSE(QFileInfo::exists(shared(reportName + trust::kPendingReportSuffix)));
    EXPECT_EQ(readAll(shared(reportName)), "live run\n");
    EXPECT_EQ(readAll(dir.path() + "/upgrade/backuplog.txt"), "the backup's log\n");
    // Nothing of the writing is left beside them.
    EXPECT_EQ(QDir(shared(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// A new file is made only where nothing stands, and owner-only when asked.
TEST_F(PlantedLinks, ANewFileIsMadeOnlyWhereNothingStands)
{
    plant("new.fbk", true);
    const std::optional<QString> refused = security::createNewFile(shared("new.fbk"), "books");
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains("a link stands at that name")) << refused->toStdString();
    expectVictimsUntouched();

    ASSERT_FALSE(security::createNewFile(shared("fresh.fbk"), "books").has_value());
    EXPECT_EQ(QFileInfo(shared("fresh.fbk")).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(security::createNewFile(shared("fresh.fbk"), "again").has_value());
    EXPECT_EQ(readAll(shared("fresh.fbk")), "books");
}
