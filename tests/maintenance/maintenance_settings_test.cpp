// What start-up reads from the shared INI file, as a table of files.
#include "maintenance/maintenance_settings.h"
#include "platform/ini/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::maint;

namespace {

// One row of the start-up table: the INI text to write, then the values readMaintenanceSettings is
// expected to return for the alias, server, database path, protocol, home and upgrade folder. The
// name goes to SCOPED_TRACE, so a failing expectation names its row.
struct StartupCase {
    const char* name;
    // When this text is empty the loop writes nothing, so the reader finds no file at all.
    const char* ini;
    const char* alias;
    const char* server;
    const char* path;
    const char* protocol;
    const char* home;
    const char* upgradeDir;
};

const StartupCase kCases[] = {
    {"no file: the maintenance defaults", "", "Quillmar", "HOST", "C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "cpTCP_IP",
     "C:\\Quillmar\\", "C:\\Quillmar\\upgrade\\"},
    {"no Current: the profile Quillmar, found in any case",
     "[QUILLMAR]\nServer=srv1\nServerPath=D:\\db\\Q.GDB\nServerProtocol=cpLocal\nServerHome=D:\\Q\\\n", "Quillmar",
     "srv1", "D:\\db\\Q.GDB", "cpLocal", "D:\\Q\\", "D:\\Q\\upgrade\\"},
    {"Current present but empty: no server, path or protocol", "[SQLServer]\nCurrent=\n[Quillmar]\nServer=srv1\n", "",
     "", "", "", "C:\\Quillmar\\", "C:\\Quillmar\\upgrade\\"},
    {"a named profile, home without its backslash",
     "[SQLServer]\nCurrent=Branch\n[Branch]\nServer=srv2\nServerHome=E:\\Office\n", "Branch", "srv2",
     "C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "cpTCP_IP", "E:\\Office\\", "E:\\Office\\upgrade\\"},
    {"ServerHome present but empty stays empty", "[SQLServer]\nCurrent=Branch\n[Branch]\nServerHome=\n", "Branch",
     "HOST", "C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "cpTCP_IP", "", "upgrade\\"},
    {"a home in Unix form", "[Quillmar]\nServerHome=/srv/quillmar\n", "Quillmar", "HOST",
     "C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "cpTCP_IP", "/srv/quillmar/", "/srv/quillmar/upgrade/"},
};

} // namespace

TEST(MaintenanceSettings, StartupTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QUILLMAR.INI"));
    for (const StartupCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The file is removed before each row, so no row reads the previous row's INI.
        QFile::remove(path);
        if (*c.ini) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        // Every row passes the same "HOST", so it must also come back as computerName each time.
        const MaintenanceSettings s = readMaintenanceSettings(IniFile(path), QStringLiteral("HOST"));
        EXPECT_EQ(s.serverAlias, QString::fromUtf8(c.alias));
        EXPECT_EQ(s.server, QString::fromUtf8(c.server));
        EXPECT_EQ(s.serverPath, QString::fromUtf8(c.path));
        EXPECT_EQ(s.serverProtocol, QString::fromUtf8(c.protocol));
        EXPECT_EQ(s.serverHome, QString::fromUtf8(c.home));
        EXPECT_EQ(s.upgradeDir, QString::fromUtf8(c.upgradeDir));
        EXPECT_EQ(s.computerName, QStringLiteral("HOST"));
    }
}

TEST(MaintenanceSettings, FoldersUnderTheHome)
{
    QTemporaryDir dir;
    // The INI path is never created, so each folder is expected under the default home.
    const MaintenanceSettings s =
        readMaintenanceSettings(IniFile(dir.filePath(QStringLiteral("QUILLMAR.INI"))), QStringLiteral("HOST"));
    const QStringList got = {s.reportsDir, s.templateDir, s.upgradeDir,   s.utilsDir,
                             s.backupDir,  s.archiveDir,  s.downloadsDir, s.uploadsDir};
    const QStringList want = {"reports\\",      "templates\\",     "upgrade\\",   "utils\\",
                              "dbSQLBackup\\", "dbSQLArchive\\", "downloads\\", "uploads\\"};
    // got and want are compared index by index, so both lists must keep the same order.
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], QStringLiteral("C:\\Quillmar\\") + want[i]);
}
