/*
 * Reads and changes LGROUP rows and the names of a group's precedents, running the checks on
 * names, widths and folders before any write. groupRefusal holds the checks shared by creating and
 * saving a group, including a name clash test that ignores case and the group's own old name.
 * createLetterGroup also makes the group's folder on disk and commits itself, removing a folder it
 * made when the row cannot be kept; the other writers leave the commit to the caller.
 */
#include "engine/letter_groups.h"

#include "engine/file_letters.h"
#include "platform/db/firebird.h"

#include <QDir>
#include <QFileInfo>

namespace qm::letters {

namespace {

constexpr int kGroupWidth = 40;     // GROUPDESCRIPTION, LETTER.LETTERGROUP
constexpr int kFolderWidth = 100;   // TEMPLATESUBDIRECTORY
constexpr int kNameWidth = 100;     // LETTERNAME, LETTERTEMPLATENAME

} // namespace

QList<LetterGroupRow> readLetterGroups(db::Transaction& tx)
{
    QList<LetterGroupRow> groups;
    // Only DISPLAYTOUSER "T" reads as hidden; any other value, NULL included, reads as shown.
    for (const QVariantList& r :
         db::queryRows(tx, QStringLiteral("SELECT GROUPDESCRIPTION, TEMPLATESUBDIRECTORY, DISPLAYTOUSER FROM LGROUP "
                                          "ORDER BY GROUPDESCRIPTION")))
        groups.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString() == QLatin1String("T")});
    return groups;
}

bool isTemplateSubfolder(const QString& folder)
{
    // Empty or over-wide folders fail first, e.g. one of 101 characters.
    if (folder.isEmpty() || folder.size() > kFolderWidth)
        return false;
    // Splitting on either separator lets isSinglePathComponent judge each folder level alone, e.g.
    // "Wills/Old" gives "Wills" and "Old".
    const QStringList parts = QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'));
    for (const QString& part : parts)
        if (!isSinglePathComponent(part))
            return false;
    return true;
}

namespace {

// The one set of checks of a group's name and folder, for a new group
// (`oldName` empty) and a changed one (`oldName` its name before).
std::optional<Decision> groupRefusal(db::Transaction& tx, const QString& oldName, const QString& name,
                                     const QString& subdirectory)
{
    // Checks run in this order, so the first failing one gives the message: empty name, name
    // width, folder, then name clash.
    if (name.isEmpty())
        return Decision::refused(QStringLiteral("Enter a Template Group Name."));
    if (name.size() > kGroupWidth)
        return Decision::refused(QStringLiteral("A Template Group Name has at most %1 characters.").arg(kGroupWidth));
    if (!isTemplateSubfolder(subdirectory))
        return Decision::refused(QStringLiteral("The Template Group Subdirectory must be a folder inside the "
                                                "templates folder: ") +
                                 subdirectory);
    // For a new group NULL is passed, and every row is distinct from NULL, so any case-insensitive
    // match counts; for a change the row still named oldName is skipped, so altering only the case
    // of its own name passes.
    const int taken = db::queryValue(tx,
                                     QStringLiteral("SELECT COUNT(*) FROM LGROUP WHERE UPPER(GROUPDESCRIPTION) = "
                                                    "UPPER(?) AND GROUPDESCRIPTION IS DISTINCT FROM ?"),
                                     {name, oldName.isEmpty() ? QVariant() : QVariant(oldName)})
                          .toInt();
    if (taken > 0)
        return Decision::refused(QStringLiteral("A Template Group named \"") + name +
                                 QStringLiteral("\" already exists."));
    return std::nullopt;
}

QVariant displayFlag(std::optional<bool> hidden)
{
    // An unset flag writes NULL; true writes "T", false "F".
    return hidden ? QVariant(QString::fromLatin1(*hidden ? "T" : "F")) : QVariant();
}

// The highest folder on the way to `folder` that does not exist yet (empty
// when `folder` exists): what making `folder` adds, and what is removed
// again when the group cannot be kept.
QString firstMissingFolder(const QString& folder)
{
    QString missing;
    // Walks up through parents while the path is missing, keeping the last missing one, and stops
    // at a root whose parent is itself; e.g. with only "T:/Tpl" present, "T:/Tpl/A/B" gives
    // "T:/Tpl/A".
    for (QString path = QDir::cleanPath(folder); !QFileInfo::exists(path);) {
        missing = path;
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

} // namespace

Decision createLetterGroup(db::Transaction& tx, const QString& name, const QString& subdirectory,
                           std::optional<bool> hidden, const QString& localFolder, const QString& storedFolder)
{
    if (auto refusal = groupRefusal(tx, QString(), name, subdirectory))
        return *refusal;
    db::exec(tx,
             QStringLiteral("INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY, DISPLAYTOUSER) "
                            "VALUES (?, ?, ?)"),
             {name, subdirectory, displayFlag(hidden)});
    // made is found before mkpath so it names only the levels this call adds, and stays empty when
    // the folder already exists, which also skips mkpath.
    const QString made = localFolder.isEmpty() ? QString() : firstMissingFolder(localFolder);
    if (localFolder.isEmpty() || (!made.isEmpty() && !QDir().mkpath(localFolder))) {
        tx.rollback();
        // Removing from made down takes away only what this call created, leaving folders that
        // were there before.
        if (!made.isEmpty())
            QDir(made).removeRecursively();
        return Decision::failed(storedFolder +
                                QStringLiteral(" does not exist, tried to create it but was unsuccessful!"));
    }
    try {
        tx.commit();
    } catch (...) {
        if (!made.isEmpty())
            QDir(made).removeRecursively();
        throw;
    }
    return Decision::done();
}

Decision saveLetterGroup(db::Transaction& tx, const QString& oldName, const LetterGroupRow& group)
{
    // Only the name is trimmed; the folder is checked and stored as given.
    const QString name = group.name.trimmed();
    if (auto refusal = groupRefusal(tx, oldName, name, group.subdirectory))
        return *refusal;
    // The update's row count shows whether a group named oldName still exists; zero rows changed
    // means none did.
    const int changed =
        db::exec(tx,
                 QStringLiteral("UPDATE LGROUP SET GROUPDESCRIPTION = ?, TEMPLATESUBDIRECTORY = ?, DISPLAYTOUSER = ? "
                                "WHERE GROUPDESCRIPTION = ?"),
                 {name, group.subdirectory, displayFlag(group.hidden), oldName});
    if (changed == 0)
        return Decision::refused(QStringLiteral("The Template Group \"") + oldName +
                                 QStringLiteral("\" no longer exists."));
    // LETTER rows point at their group by name, so a rename repoints them; e.g. renaming "Wills"
    // to "Estates" moves every Wills precedent.
    if (name != oldName)
        db::exec(tx, QStringLiteral("UPDATE LETTER SET LETTERGROUP = ? WHERE LETTERGROUP = ?"), {name, oldName});
    return Decision::done();
}

Decision deleteLetterGroup(db::Transaction& tx, const QString& name)
{
    // The count is by exact name and also goes into the refusal text.
    const int letters =
        db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM LETTER WHERE LETTERGROUP = ?"), {name}).toInt();
    if (letters > 0)
        return Decision::refused(QStringLiteral("The Template Group \"") + name +
                                 QStringLiteral("\" still holds %1 template/s: delete them first.").arg(letters));
    // A name with no row deletes nothing and still reports done.
    db::exec(tx, QStringLiteral("DELETE FROM LGROUP WHERE GROUPDESCRIPTION = ?"), {name});
    return Decision::done();
}

QList<GroupPrecedent> readGroupPrecedents(db::Transaction& tx, const QString& group)
{
    QList<GroupPrecedent> list;
    for (const QVariantList& r : db::queryRows(tx,
                                               QStringLiteral("SELECT LETTERNUMBER, LETTERNAME, LETTERTEMPLATENAME "
                                                              "FROM LETTER WHERE LETTERGROUP = ? ORDER BY LETTERNAME"),
                                               {group}))
        list.append({r.value(0).toInt(), r.value(1).toString(), r.value(2).toString()});
    return list;
}

Decision savePrecedentNames(db::Transaction& tx, const GroupPrecedent& precedent)
{
    const QString name = precedent.letterName.trimmed();
    // Only the description is trimmed; the template name is checked and stored as given.
    if (name.isEmpty() || name.size() > kNameWidth || precedent.templateName.size() > kNameWidth)
        return Decision::refused(
            QStringLiteral("Enter a Template Description and Template Name of at most %1 characters.").arg(kNameWidth));
    // The template name has to pass as a single path component, so it cannot lead out of its
    // group's folder.
    if (!isSinglePathComponent(precedent.templateName))
        return Decision::refused(badNameText(precedent.templateName));
    // Matched by LETTERNUMBER; an unknown number changes nothing and still reports done.
    db::exec(tx, QStringLiteral("UPDATE LETTER SET LETTERNAME = ?, LETTERTEMPLATENAME = ? WHERE LETTERNUMBER = ?"),
             {name, precedent.templateName, precedent.letterNumber});
    return Decision::done();
}

} // namespace qm::letters
