/*
 * Turns the stored TempDocPath into a local working folder. It falls back to a per-user private
 * folder under the system temp path when the stored value is the Windows default and maps nowhere.
 * prepareTempDocPath maps the path and may call privateWorkFolder. It creates the final folder
 * when it is missing and returns the outcome with a ready-made error message.
 */
#include "core/temp_doc_path.h"

#include "core/ini_settings.h"
#include "platform/ini/path_mapping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace qm {

namespace {
QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool isWindowsPath(const QString& p)
{
    return (p.size() >= 2 && p.at(1) == QLatin1Char(':')) || p.startsWith(QLatin1Char('\\'));
}
} // namespace

QString privateWorkFolder()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/quillmar-") + QString::number(getuid());
    // A failed mkdir is not checked here; the lstat checks below decide whether the folder can be
    // used.
    QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path fails S_ISDIR. A folder owned
    // by another user is refused too.
    if (lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    // The mode is corrected only when the permission bits differ from 0700.
    if ((st.st_mode & 0777) != 0700 && chmod(QFile::encodeName(dir).constData(), 0700) != 0)
        return {};
    return withSlash(dir);
}

WorkFolder prepareTempDocPath(const QString& stored)
{
    WorkFolder r;
    // The message is built up front from the untrimmed stored value and cleared only on success.
    r.message = stored + QStringLiteral(" does not exist, tried to create it but was unsuccessful!");
    const QString trimmed = stored.trimmed();
    QString local = trimmed.isEmpty() ? QString() : localPath(trimmed);
    if (local.isEmpty()) {
        const bool isDefault = trimmed.isEmpty() ||
                               trimmed.compare(settings::kDefaultTempDocPath, Qt::CaseInsensitive) == 0 ||
                               trimmed.compare(QStringLiteral("C:\\TEMP"), Qt::CaseInsensitive) == 0;
        // Only a value that is the default and looks like a Windows path (drive letter or leading
        // backslash) falls back to the private folder; any other unmapped value fails.
        if (!isDefault || !isWindowsPath(trimmed.isEmpty() ? settings::kDefaultTempDocPath : trimmed))
            return r;
        local = privateWorkFolder();
        if (local.isEmpty())
            return r;
    }
    const QFileInfo fi(local);
    if (!fi.isDir()) {
        QString path = local;
        // Trailing slashes are removed before mkdir, keeping a lone "/".
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        // An existing path that is not a folder fails. mkdir makes only the last level.
        if (fi.exists() || !QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return r;
    }
    r.ok = true;
    r.folder = withSlash(local);
    r.message.clear();
    return r;
}

} // namespace qm
