#pragma once
// Making a letter on a file from a precedent: the precedent and its group,
// the template's path, and the LASSIGN row that stores the merged letter with
// the lines of its node in the file's letters tree.
#include "engine/decision.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {
class PathMapping;
} // namespace qm

namespace qm::db {
class Transaction;
} // namespace qm::db

namespace qm::letters {

inline const QString kSelectLetterText =
    QStringLiteral("ERROR - You must select a letter from the Letters Available For Creation List!");

// A LETTER row with its LGROUP row's folder.
struct Precedent {
    int letterNumber = 0;
    QString letterName;
    QString templateName;  // LETTERTEMPLATENAME: see storedTemplateName
    int varCount = 0;      // NOVARS
    QString group;         // LETTERGROUP
    QString templateSubdirectory;
    // The template's file name: the stored name when it carries a Word
    // suffix of its own, else the stored name with ".dot".
    QString templateFile() const;
};

// Whether a file name ends in a suffix of a Word file a precedent may be
// (".dot", ".dotx", ".doc", ".docx", in any case).
bool hasWordTemplateSuffix(const QString& fileName);
// LETTERTEMPLATENAME of a template file: a ".dot" template is stored without
// its suffix (as every older precedent is), any other keeps its real suffix
// ("Welcome.dot" -> "Welcome", "Welcome.docx" -> "Welcome.docx").
QString storedTemplateName(const QString& fileName);
// The Word files a template may be, for a file dialog (either case) and for a
// folder walk (TFileSearch, ";"-separated).
inline const QString kWordTemplateFilter = QStringLiteral(
    "MS Word Template files (*.docx *.dotx *.dot *.doc *.DOCX *.DOTX *.DOT *.DOC)");
inline const QString kWordTemplateMasks = QStringLiteral("*.docx;*.dotx;*.dot;*.doc");

struct PrecedentLookup {
    Decision decision;  // failed with the "has not been setup!" texts
    Precedent precedent;
};

// The precedent `letterNumber` kept with the chosen tree item (names are not
// unique, numbers are); `letterName` is the item's text, for the messages.
PrecedentLookup findPrecedent(db::Transaction& tx, int letterNumber, const QString& letterName);

// The template as the office stores it (TemplateDir + folder + "\" + file),
// for the message when it cannot be opened.
QString storedTemplatePath(const QString& templateDir, const Precedent& precedent);
QString missingTemplateText(const QString& templateDir, const Precedent& precedent);

// The template's local path through `mapping`; nothing when TemplateDir is
// not mapped or when the group's folder or the template's name would lead
// out of the templates folder.
std::optional<QString> localTemplatePath(const PathMapping& mapping, const QString& templateDir,
                                         const Precedent& precedent);

// A merged letter to store on a file.
struct NewLetter {
    QString fileNo;    // as the file window keeps it, padded to 10
    QString clientNo;  // TFILE.MAINVCLIENT
    Precedent precedent;
    QString author;    // the logged-on user
    QDateTime created;
    QByteArray document;
};

// What identifies a stored letter on its file.
struct StoredLetter {
    QString dateCreated;  // the short date
    QString timeCreated;  // "hh:mm:ss"
    bool operator==(const StoredLetter&) const = default;
};

// Appends the LASSIGN row in `tx` (the file's own transaction; the caller
// commits). FILENO, DATECREATED and TIMECREATED identify a letter, so when a
// letter of the file already has that second the next free one is taken.
StoredLetter storeNewLetter(db::Transaction& tx, const NewLetter& letter);

// The letter's node in the file's letters tree and its seven lines below.
QString letterNodeText(const QString& letterName, const StoredLetter& stored);
QStringList letterNodeDetails(const QString& author, const StoredLetter& stored);

} // namespace qm::letters
