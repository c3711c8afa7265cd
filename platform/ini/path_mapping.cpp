/*
 * Builds a PathMapping from an INI file's [DriveMap] keys, sorting each key into a drive letter or
 * a share, and turns stored Windows-style paths into local ones. toLocal picks a root from the
 * drive or share table, or "/", or none for a relative path. It then drops "." and ".." among the
 * remaining components and walks them on disk, falling back to case-blind matching. localPath
 * rereads QUILLMAR.INI on each call.
 */
#include "platform/ini/path_mapping.h"

#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace qm {

const QString PathMapping::kSection = QStringLiteral("DriveMap");

namespace {

QString shareKey(const QString& server, const QString& share)
{
    // Lower-casing both halves makes "\\FS\Office" and "\\fs\office" the same key.
    return server.toLower() + QLatin1Char('/') + share.toLower();
}

// "\\server\share" or "//server/share" -> its key, or empty.
QString shareKeyOf(const QString& unc)
{
    QString t = unc.trimmed();
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!t.startsWith(QLatin1String("//")))
        return {};
    // SkipEmptyParts tolerates doubled or trailing separators; "\\fs\office\sub" has three parts
    // and is rejected.
    const QStringList parts = t.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return {};
    return shareKey(parts[0], parts[1]);
}

QString join(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    // Avoids a doubled "/" when the root is "/".
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}

// The components below a root, with "." dropped and ".." taken back within
// the list (never above its start).
QStringList normalised(const QStringList& parts)
{
    QStringList out;
    for (const QString& p : parts) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            // Example: "a/../../b" gives ["b"]; the extra ".." is dropped instead of climbing
            // above the root.
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out.append(p);
    }
    return out;
}

// Follows the components from root, each matched against the disk exactly or
// else without regard to case; once a name is not found the rest is kept as
// spelt.
QString resolve(const QString& root, const QStringList& parts)
{
    QString cur = root;
    bool onDisk = true;
    for (const QString& part : parts) {
        QString next = join(cur, part);
        // Once a component is missing even case-blind, onDisk stays false and no later folder is
        // listed. Example: root "/srv" with parts ["DATA", "x.txt"] finds "/srv/data" by case,
        // then tries "x.txt" exactly.
        if (onDisk && !QFileInfo::exists(next)) {
            onDisk = false;
            // An empty root, as for a relative path, lists the current folder.
            const QDir dir(cur.isEmpty() ? QStringLiteral(".") : cur);
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = join(cur, e);
                    onDisk = true;
                    break;
                }
            }
        }
        cur = next;
    }
    return cur;
}

} // namespace

PathMapping PathMapping::fromIni(const IniFile& ini)
{
    PathMapping m;
    const QStringList keys = ini.sectionKeys(kSection);
    for (const QString& key : keys) {
        const QString folder = ini.readString(kSection, key);
        if (folder.isEmpty())
            continue;
        // "L" and "l:" are drives; any other key goes to mapShare, which ignores keys that are not
        // exactly a server and a share.
        if ((key.size() == 1 || (key.size() == 2 && key[1] == QLatin1Char(':'))) && key[0].isLetter())
            m.mapDrive(key[0], folder);
        else
            m.mapShare(key, folder);
    }
    return m;
}

PathMapping PathMapping::fromWorkstationIni()
{
    return fromIni(IniFile(iniPath(QStringLiteral("QUILLMAR.INI"))));
}

void PathMapping::mapDrive(QChar letter, const QString& folder)
{
    // A later key for the same letter (both "L" and "L:") replaces the earlier one, since the keys
    // arrive in file order; cleanPath drops a trailing slash from the folder.
    m_drives.insert(letter.toUpper(), QDir::cleanPath(folder));
}

void PathMapping::mapShare(const QString& unc, const QString& folder)
{
    const QString key = shareKeyOf(unc);
    if (!key.isEmpty())
        m_shares.insert(key, QDir::cleanPath(folder));
}

std::optional<QString> PathMapping::toLocal(const QString& stored) const
{
    QString t = stored.trimmed();
    if (t.isEmpty())
        return QString();
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool trailing = t.endsWith(QLatin1Char('/'));

    QString root;
    QStringList parts;
    // Only an ASCII letter followed by ":" counts as a drive; "L:" alone leaves no parts and
    // resolves to the mapped folder itself.
    if (t.size() >= 2 && t[1] == QLatin1Char(':') && t[0].isLetter() && t[0].unicode() < 128) {
        const auto it = m_drives.find(t[0].toUpper());
        if (it == m_drives.end())
            return std::nullopt;
        root = *it;
        parts = t.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    } else if (t.startsWith(QLatin1String("//"))) {
        QStringList all = t.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // "\\server" alone names no share.
        if (all.size() < 2)
            return std::nullopt;
        const auto it = m_shares.find(shareKey(all[0], all[1]));
        if (it == m_shares.end())
            return std::nullopt;
        root = *it;
        parts = all.mid(2);
    } else if (t.startsWith(QLatin1Char('/'))) {
        // The original text is checked: a path that began with "\" rather than "/" is a root
        // without a drive and has no mapping.
        if (!stored.trimmed().startsWith(QLatin1Char('/')))
            return std::nullopt; // "\folder": a root without a drive
        root = QStringLiteral("/");
        parts = t.mid(1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    } else {
        // With no root, resolve works from the current folder.
        parts = t.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }

    parts = normalised(parts);
    QString out = resolve(root, parts);
    // Example: "a/.." normalises to no parts and no root, which gives ".".
    if (out.isEmpty())
        out = QStringLiteral(".");
    // Example: "L:\Data\" with L=/srv and an existing /srv/data gives "/srv/data/".
    if (trailing && !out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

QString localPath(const QString& stored)
{
    // An empty stored path also gives an empty string.
    return PathMapping::fromWorkstationIni().toLocal(stored).value_or(QString());
}

QString withTrailingSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    // The separator follows the first character: "/" only for a value that starts with "/".
    return folder + (folder.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
}

} // namespace qm
