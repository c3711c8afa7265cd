#pragma once
// The letter groups (LGROUP) and the precedents of a group as the template
// maintenance window keeps them. A group's name is what every LETTER row of
// the group holds, so a rename carries them along; its folder lies inside
// the templates folder.
#include "engine/decision.h"

#include <QList>
#include <QString>

#include <optional>

namespace qm::db {
class Transaction;
} // namespace qm::db

namespace qm::letters {

struct LetterGroupRow {
    QString name;          // GROUPDESCRIPTION
    QString subdirectory;  // TEMPLATESUBDIRECTORY, relative to TemplateDir
    bool hidden = false;   // DISPLAYTOUSER "T"
    bool operator==(const LetterGroupRow&) const = default;
};

// All groups by name.
QList<LetterGroupRow> readLetterGroups(db::Transaction& tx);

// A folder under the templates folder: relative, without "..", fitting TEMPLATESUBDIRECTORY.
bool isTemplateSubfolder(const QString& folder);

// A new letter group, as "Create a New Letter Group" on a file's letters
// page (folder = name, DISPLAYTOUSER left empty) and Template Maintenance
// make it. Refused, with nothing written and no folder made, when the name
// (trimmed by the caller) is empty, longer than its column or taken by
// another group in any mix of case, or the folder is not inside the
// templates folder. Then the LGROUP row is written, its folder `localFolder`
// (this workstation's path of `storedFolder`, TemplateDir + subdirectory) is
// made when missing, and `tx` is committed. A folder that cannot be made
// (or a templates folder not mapped here, `localFolder` empty) rolls the row
// back: Failed with `storedFolder` + " does not exist, tried to create it
// but was unsuccessful!". A folder made here is removed again when the row
// cannot be kept; database errors propagate after that.
Decision createLetterGroup(db::Transaction& tx, const QString& name, const QString& subdirectory,
                           std::optional<bool> hidden, const QString& localFolder, const QString& storedFolder);
// Changes the group named `oldName` under the same checks; refused when no
// group has that name (any more). A rename moves the group's precedents
// with it. The caller commits.
Decision saveLetterGroup(db::Transaction& tx, const QString& oldName, const LetterGroupRow& group);
// Refused while the group has precedents. The caller commits.
Decision deleteLetterGroup(db::Transaction& tx, const QString& name);

struct GroupPrecedent {
    int letterNumber = 0;
    QString letterName;
    QString templateName;
    bool operator==(const GroupPrecedent&) const = default;
};
// The precedents of `group` by name.
QList<GroupPrecedent> readGroupPrecedents(db::Transaction& tx, const QString& group);
// Refused when the name is empty or a name does not fit, or the template
// name is not one file name. The caller commits.
Decision savePrecedentNames(db::Transaction& tx, const GroupPrecedent& precedent);

} // namespace qm::letters
