#pragma once
// Windows paths kept in settings and in CONTROL ("L:\QuillMARSQL\...",
// "\\server\share\...") and the local paths they stand for.
//
// Drive letters and network shares are mapped to local folders in the
// section [DriveMap] of QUILLMAR.INI, one key each:
//
//   [DriveMap]
//   L=/srv/quillmar
//   \\fileserver\office=/mnt/office
//
// A key is a drive letter ("L", or "L:") or a share ("\\server\share", the
// server and share matched without regard to case); the value is a local
// folder. The rest of a path follows with "/" for "\", each existing file or
// folder name matched without regard to case. "." and ".." are resolved
// within the stored path and can never climb above the mapped folder.
// A path already in Unix form ("/srv/...") keeps its folder; only backslashes
// appended to it (sub-folders stored in Windows form) become "/" and names
// that do not exist as spelt are matched without regard to case. A relative
// path is treated so from the current folder.
#include <QHash>
#include <QString>

#include <optional>

namespace qm {

class IniFile;

class PathMapping {
public:
    static const QString kSection; // "DriveMap"

    // The mapping of [DriveMap] in the given INI file.
    static PathMapping fromIni(const IniFile& ini);
    // The mapping of [DriveMap] in QUILLMAR.INI.
    static PathMapping fromWorkstationIni();

    void mapDrive(QChar letter, const QString& folder);
    void mapShare(const QString& unc, const QString& folder); // "\\server\share"

    // The local path, or nothing when the path names a drive or share that is
    // not mapped (or a root without a drive, "\folder"). An empty path stays
    // empty. A trailing separator is kept.
    std::optional<QString> toLocal(const QString& stored) const;

private:
    QHash<QChar, QString> m_drives;   // upper-case letter -> folder
    QHash<QString, QString> m_shares; // "server/share" lower case -> folder
};

// A stored path as a local path, through QUILLMAR.INI's [DriveMap]; an
// unmapped drive or share gives an empty string.
QString localPath(const QString& stored);

// A folder setting that callers append names to: a separator is appended
// when the value is not empty and ends in neither "\" nor "/" -- a backslash,
// or "/" for a value in Unix form ("D:\Templ" -> "D:\Templ\",
// "/srv/templates" -> "/srv/templates/", "E:\T\" unchanged).
QString withTrailingSeparator(const QString& folder);

} // namespace qm
