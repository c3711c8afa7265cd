/*
 * Finds the INI folder from the environment, creating it owner-only when missing. Maps old-style
 * INI names to files in that folder, dropping any folder or drive and reusing an existing file
 * whose name differs only in case.
 */
#include "platform/ini/ini_location.h"

#include <QDir>
#include <QFile>

namespace qm {

QString iniDirectory()
{
    QString dir = qEnvironmentVariable("QUILLMAR_INI_DIR");
    if (dir.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        dir = config + QStringLiteral("/quillmar");
    }
    dir = QDir::cleanPath(dir);
    // The mode is set only when this call created the folder; an existing folder keeps its own.
    if (!QDir(dir).exists() && QDir().mkpath(dir))
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString iniPath(const QString& name)
{
    QString base = name;
    // Either separator counts, so "C:\dir/My.ini" is cut at the later one and gives "My.ini".
    const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/')));
    if (cut >= 0)
        base = base.mid(cut + 1);
    else if (base.size() >= 2 && base[1] == QLatin1Char(':'))
        base = base.mid(2); // "C:MyINI.INI"
    const QDir dir(iniDirectory());
    // The case-blind search runs only when the exact name is absent; entries come sorted by name
    // and the first match wins.
    if (!dir.exists(base)) {
        const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& e : entries)
            if (e.compare(base, Qt::CaseInsensitive) == 0)
                return dir.filePath(e);
    }
    return dir.filePath(base);
}

} // namespace qm
