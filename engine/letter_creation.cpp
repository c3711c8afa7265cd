/*
 * Resolves a precedent from its LETTER row and its group's LGROUP folder, builds the template's
 * stored and local paths, stores a merged letter as an LASSIGN row, and gives the text of its tree
 * node. findPrecedent fills the Precedent that the path functions and NewLetter then use.
 * storedTemplatePath joins TemplateDir, the group folder and templateFile with a backslash;
 * localTemplatePath maps both the root and that full path through PathMapping and keeps the file
 * only while it stays under the root. storeNewLetter works in the caller's transaction and returns
 * the date and time strings that letterNodeText and letterNodeDetails show.
 */
#include "engine/letter_creation.h"

#include "platform/db/firebird.h"
#include "platform/ini/path_mapping.h"
#include "platform/text/dates.h"

#include <QDir>

namespace qm::letters {

PrecedentLookup findPrecedent(db::Transaction& tx, int letterNumber, const QString& letterName)
{
    PrecedentLookup r;
    const auto letters = db::queryRows(
        tx, QStringLiteral("SELECT LETTERNAME, LETTERTEMPLATENAME, NOVARS, LETTERGROUP FROM LETTER WHERE LETTERNUMBER = ?"),
        {letterNumber});
    // With no LETTER row for the number it fails at once, and the group is never looked up.
    if (letters.isEmpty()) {
        r.decision = Decision::failed(QStringLiteral("ERROR - Letter: ") + letterName +
                                      QStringLiteral(" has not been setup!"));
        return r;
    }
    const QVariantList& l = letters.first();
    // Values follow the SELECT's column order; templateSubdirectory stays empty until the LGROUP
    // lookup below fills it.
    r.precedent = {letterNumber, l.value(0).toString(), l.value(1).toString(), l.value(2).toInt(),
                   l.value(3).toString(), {}};
    const auto groups = db::queryRows(
        tx, QStringLiteral("SELECT TEMPLATESUBDIRECTORY FROM LGROUP WHERE GROUPDESCRIPTION = ?"), {r.precedent.group});
    // A group name with no LGROUP row fails, though r.precedent already holds the LETTER values.
    if (groups.isEmpty()) {
        r.decision = Decision::failed(QStringLiteral("Letter Group: ") + r.precedent.group +
                                      QStringLiteral(" for the letter ") + letterName +
                                      QStringLiteral(" has not been setup!"));
        return r;
    }
    r.precedent.templateSubdirectory = groups.first().value(0).toString();
    return r;
}

bool hasWordTemplateSuffix(const QString& fileName)
{
    // The length test rejects a bare suffix: ".dot" alone does not count, so templateFile turns it
    // into ".dot.dot".
    for (const char* suffix : {".dot", ".dotx", ".doc", ".docx"})
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive) &&
            fileName.size() > qsizetype(qstrlen(suffix)))
            return true;
    return false;
}

QString storedTemplateName(const QString& fileName)
{
    // Only the four characters of ".dot" are cut, e.g. "Welcome.DOT" -> "Welcome"; ".dot" alone
    // fails hasWordTemplateSuffix and is kept whole.
    if (fileName.endsWith(QLatin1String(".dot"), Qt::CaseInsensitive) && hasWordTemplateSuffix(fileName))
        return fileName.left(fileName.size() - 4);
    return fileName;
}

QString Precedent::templateFile() const
{
    return hasWordTemplateSuffix(templateName) ? templateName : templateName + QStringLiteral(".dot");
}

QString storedTemplatePath(const QString& templateDir, const Precedent& precedent)
{
    // No separator is put between templateDir and the folder, so the result has one there only
    // when templateDir ends with one.
    return templateDir + precedent.templateSubdirectory + QLatin1Char('\\') + precedent.templateFile();
}

QString missingTemplateText(const QString& templateDir, const Precedent& precedent)
{
    return QStringLiteral("ERROR - Check template name, the following template appears to be missing:") +
           storedTemplatePath(templateDir, precedent);
}

std::optional<QString> localTemplatePath(const PathMapping& mapping, const QString& templateDir,
                                         const Precedent& precedent)
{
    const auto root = mapping.toLocal(templateDir);
    const auto path = mapping.toLocal(storedTemplatePath(templateDir, precedent));
    // An unmapped root or path fails, and so does an empty mapped root, which would leave only "/"
    // as the prefix to test.
    if (!root || !path || root->isEmpty())
        return std::nullopt;
    // cleanPath removes "." and ".." segments, so a path that climbs out of the root fails the
    // prefix test; the trailing slash stops a sibling folder whose name begins with the root's
    // name from passing.
    const QString folder = QDir::cleanPath(*root) + QLatin1Char('/');
    const QString file = QDir::cleanPath(*path);
    // A template name holding either slash is refused even when the path stays inside the root, so
    // the template is one file directly in the group's folder.
    if (!file.startsWith(folder) || precedent.templateName.contains(QLatin1Char('/')) ||
        precedent.templateName.contains(QLatin1Char('\\')))
        return std::nullopt;
    return file;
}

StoredLetter storeNewLetter(db::Transaction& tx, const NewLetter& letter)
{
    QDateTime at = letter.created;
    StoredLetter stored;
    // Tries the created second, then each later one, until no LASSIGN row of the file has that
    // date and time text; e.g. with 10:15:07 taken the letter gets 10:15:08.
    for (;;) {
        stored = {text::formatShortDate(at.date()), at.time().toString(QStringLiteral("hh:mm:ss"))};
        const QVariant taken = db::queryValue(
            tx, QStringLiteral("SELECT COUNT(*) FROM LASSIGN WHERE FILENO = ? AND DATECREATED = ? AND TIMECREATED = ?"),
            {letter.fileNo, stored.dateCreated, stored.timeCreated});
        if (taken.toInt() == 0)
            break;
        at = at.addSecs(1);
    }
    // LETTERNO is written as decimal text, and DATECREATED and TIMECREATED are the strings just
    // found free.
    db::exec(tx,
             QStringLiteral("INSERT INTO LASSIGN (FILENO, CLIENTNO, LETTERNAME, LETTERNO, LETTERGROUP, AUTHOR, "
                            "DATECREATED, TIMECREATED, LETTER) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {letter.fileNo, letter.clientNo, letter.precedent.letterName,
              QString::number(letter.precedent.letterNumber), letter.precedent.group, letter.author,
              stored.dateCreated, stored.timeCreated, letter.document});
    return stored;
}

QString letterNodeText(const QString& letterName, const StoredLetter& stored)
{
    return letterName + QLatin1Char(' ') + stored.dateCreated;
}

QStringList letterNodeDetails(const QString& author, const StoredLetter& stored)
{
    // For a letter just made, the last four lines carry no value.
    return {QStringLiteral("Author        : ") + author,
            QStringLiteral("Date Created  : \"") + stored.dateCreated + QLatin1Char('"'),
            QStringLiteral("Time Created  : \"") + stored.timeCreated + QLatin1Char('"'),
            QStringLiteral("Last Modified : "),
            QStringLiteral("Last Printed  : "),
            QStringLiteral("Last Emailed  : "),
            QStringLiteral("Last Faxed    : ")};
}

} // namespace qm::letters
