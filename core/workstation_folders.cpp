/*
 * Fills in folder settings the workstation INI lacks. For each missing key it makes a folder under
 * the data folder, updates the matching global where there is one, writes the INI key and records
 * "section/key" in the returned list. Reports and templates are seeded through copyMissing from
 * shippedFolder. For an embedded-engine profile the alias section also gets ServerHome and the
 * archive path.
 */
#include "core/workstation_folders.h"

#include "core/globals.h"
#include "core/ini_settings.h"
#include "platform/ini/archive_path.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/path_mapping.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace qm {

namespace {

// Copies the files of `from` into `to` (sub-folders too), keeping every file
// already there.
void copyMissing(const QString& from, const QString& to)
{
    // shippedFolder returns empty when it finds nothing, and then nothing is copied.
    if (from.isEmpty())
        return;
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The file keeps its relative path: from/sub/a.rtf becomes to/sub/a.rtf.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        // Files already there are left alone, so edited reports and templates survive later runs.
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

} // namespace

QString shippedFolder(const QString& name)
{
    QStringList candidates;
    // Tried in order: the folder above the program's folder, the program's folder, then the source
    // folder built in at compile time; the first two are used only once a QCoreApplication exists.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../") + name
                   << QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    candidates << QStringLiteral(QUILLMAR_SOURCE_DIR "/") + name;
    for (const QString& c : candidates)
        if (QFileInfo(c).isDir())
            return QDir(c).absolutePath();
    return {};
}

QStringList ensureWorkstationFolders(const QString& dataFolder)
{
    using namespace globals;
    QStringList written;
    if (dataFolder.isEmpty())
        return written;
    const QString data = QDir(dataFolder).absolutePath();
    IniFile ini = settings::workstationIni();
    // Makes the folder when missing and returns it with a trailing slash, the form stored in both
    // the INI and the globals.
    auto folder = [&](const QString& name) {
        const QString path = QDir(data).filePath(name);
        QDir().mkpath(path);
        return path + QLatin1Char('/');
    };
    auto write = [&](const QString& section, const QString& key, const QString& value) {
        ini.writeString(section, key, value);
        written << section + QLatin1Char('/') + key;
    };
    const QString directories = QStringLiteral("Directories");
    // Both must hold: the global is blank (CONTROL named no folder) and the INI has no key.
    if (ReportsDir.trimmed().isEmpty() && !ini.valueExists(directories, QStringLiteral("ReportsDir"))) {
        ReportsDir = folder(QStringLiteral("reports"));
        copyMissing(shippedFolder(QStringLiteral("reports")), ReportsDir);
        write(directories, QStringLiteral("ReportsDir"), ReportsDir);
    }
    if (TemplateDir.trimmed().isEmpty() && !ini.valueExists(directories, QStringLiteral("TemplateDir"))) {
        TemplateDir = folder(QStringLiteral("templates"));
        copyMissing(shippedFolder(QStringLiteral("templates")), TemplateDir);
        write(directories, QStringLiteral("TemplateDir"), TemplateDir);
    }
    // Only the INI's key is checked here; any current TempDocPath global is replaced.
    if (!ini.valueExists(QStringLiteral("Word"), QStringLiteral("TempDocPath"))) {
        TempDocPath = folder(QStringLiteral("temp"));
        // Owner-only read, write and search permissions on the temp folder.
        QFile::setPermissions(TempDocPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(QStringLiteral("Word"), QStringLiteral("TempDocPath"), TempDocPath);
    }
    if (!ini.valueExists(QStringLiteral("Backup"), QStringLiteral("TempBackupPath")))
        write(QStringLiteral("Backup"), QStringLiteral("TempBackupPath"), folder(QStringLiteral("Backup")));
    if (ServerProtocol == QLatin1String("cpLocal") && !ServerAlias.trimmed().isEmpty()) {
        const QString alias = ServerAlias.trimmed();
        // The server sub-folders are made only when ServerHome is still missing.
        if (!ini.valueExists(alias, QStringLiteral("ServerHome"))) {
            for (const char* sub : {"dbSQLBackup", "dbSQLArchive", "upgrade", "utils", "downloads", "uploads",
                                    "SavedReports", "TrainingMovies"})
                folder(QString::fromLatin1(sub));
            ServerHome = data + QLatin1Char('/');
            write(alias, QStringLiteral("ServerHome"), ServerHome);
        }
        // Checked on its own, so a profile that has ServerHome but lacks the archive path still
        // gets the path.
        if (!ini.valueExists(alias, kArchivePathKey))
            write(alias, kArchivePathKey, folder(QStringLiteral("dbSQLArchive")) + QStringLiteral("QUILLMARARCHIVE.FDB"));
    }
    return written;
}

} // namespace qm
