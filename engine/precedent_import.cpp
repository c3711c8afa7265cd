/*
 * Validates and saves a scanned template as a letter precedent, then copies its template file into
 * place. checkPrecedentImport only reads: it refuses bad names and asks before a letter of the
 * same name is replaced. savePrecedentImport then takes the CONTROL row lock. It reuses the
 * existing letter's number or takes one above the highest, rewrites the LETTER row and its LVARS
 * rows, and commits with a lost-commit check. placeTemplate does not touch the database; it
 * handles the file copy and asks before overwriting different contents.
 */
#include "engine/precedent_import.h"
#include "platform/db/lost_commits.h"

#include "platform/db/control_lock.h"
#include "platform/db/firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::letters {

namespace {

// Column widths that names are checked against before anything is written.
constexpr int kLetterNameWidth = 100;     // LETTERNAME, LETTERTEMPLATENAME
constexpr int kGroupWidth = 40;           // LETTERGROUP
// Field texts longer than this are cut with left() on insert rather than refused.
constexpr int kFieldTextWidth = 50;       // TBLVARNAME

// MIN picks the lowest number when several letters share the name. An aggregate over no rows still
// returns one NULL row, so the null test is how "not found" shows.
std::optional<int> existingLetter(db::Transaction& tx, const QString& name)
{
    const QVariant number =
        db::queryValue(tx, QStringLiteral("SELECT MIN(LETTERNUMBER) FROM LETTER WHERE LETTERNAME = ?"), {name});
    if (number.isNull())
        return std::nullopt;
    return number.toInt();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int nextLetterNumber(db::Transaction& tx)
{
    // With no rows MAX is NULL and COALESCE turns it into 0, so the first letter gets 1. With a
    // highest number of 41, the next is 42.
    return db::queryValue(tx, QStringLiteral("SELECT COALESCE(MAX(LETTERNUMBER), 0) + 1 FROM LETTER")).toInt();
}

Decision checkPrecedentImport(db::Transaction& tx, const PrecedentImport& import)
{
    // Checks run in this order, so a blank group is reported before a blank name when both are
    // missing. trimmed() makes names of only spaces count as blank.
    if (import.group.trimmed().isEmpty())
        return Decision::refused(QStringLiteral("Select a Template Group before saving the letter."));
    if (import.letterName.trimmed().isEmpty())
        return Decision::refused(QStringLiteral("Enter a Letter Name before saving the letter."));
    // Lengths are measured on the untrimmed text, so trailing blanks count, and one message covers
    // all three limits.
    if (import.letterName.size() > kLetterNameWidth || import.templateName.size() > kLetterNameWidth ||
        import.group.size() > kGroupWidth)
        return Decision::refused(QStringLiteral("The letter or template name is longer than %1 characters.")
                                     .arg(kLetterNameWidth));
    // An existing name is a question, not a refusal. The save looks the name up again under the
    // lock.
    if (existingLetter(tx, import.letterName))
        return Decision::ask(QStringLiteral("A letter named \"") + import.letterName +
                             QStringLiteral("\" already exists. Replace it with this template?"));
    return Decision::done();
}

Decision savePrecedentImport(db::Transaction& tx, const PrecedentImport& import, int* letterNumber,
                             const std::function<void(int)>& wait)
{
    try {
        // Three attempts at the CONTROL lock, 500 apart, with `wait` passed through. Holding this
        // lock is what nextLetterNumber requires before it picks a number.
        if (!db::editControlRow(tx, 3, 500, wait))
            return Decision::failed(kImportLockedText);
        // Looked up again rather than taken from checkPrecedentImport, since the name may have
        // been added or removed between the two calls.
        const std::optional<int> existing = existingLetter(tx, import.letterName);
        const int number = existing ? *existing : nextLetterNumber(tx);
        // One parameter list serves both statements. LETTERNUMBER comes last because it is the
        // WHERE value of the UPDATE and the last column of the INSERT.
        const QVariantList values{import.group, import.letterName, import.templateName,
                                  import.scan.fieldCount(), import.scan.skipCount, number};
        if (existing) {
            // The old LVARS rows are deleted first, so the rows written below, numbered again from
            // 1, replace the previous field list rather than adding to it.
            db::exec(tx, QStringLiteral("DELETE FROM LVARS WHERE LETTERNUMBER = ?"), {number});
            db::exec(tx,
                     QStringLiteral("UPDATE LETTER SET LETTERGROUP = ?, LETTERNAME = ?, LETTERTEMPLATENAME = ?, "
                                    "NOVARS = ?, NOSKIPS = ? WHERE LETTERNUMBER = ?"),
                     values);
        } else {
            db::exec(tx,
                     QStringLiteral("INSERT INTO LETTER (LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS, NOSKIPS, "
                                    "LETTERNUMBER) VALUES (?, ?, ?, ?, ?, ?)"),
                     values);
        }
        // LVARNUMBER counts entries from 1 in scan order; three entries get 1, 2 and 3.
        int lvar = 0;
        // REFNO is 0 when the entry has no reference or its status is not kAuditOk, and otherwise
        // the reference as a number. SUBREFNO is always 0.
        for (const TemplateAuditEntry& e : import.scan.entries)
            db::exec(tx,
                     QStringLiteral("INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER, FIELDDESCRIPTION, TABLEDESC, "
                                    "TABLENAME, TBLVARNAME, REFNO, SUBREFNO) VALUES (?, ?, ?, ?, ?, ?, ?, 0)"),
                     {number, ++lvar, e.fieldValue, e.tableDesc, e.tableName, e.fieldText.left(kFieldTextWidth),
                      e.refNo.isEmpty() || e.status != kAuditOk ? 0 : e.refNo.toInt()});
        // The letter's row, inserted or changed by this transaction, tells.
        const QString name = QStringLiteral("the letter ") + QString::number(number);
        db::LostCommit lost = db::lostCommitTold(name, QStringLiteral("saved"));
        lost.committed = db::rowWrittenBy(QStringLiteral("LETTER"), QStringLiteral("LETTERNUMBER"), number);
        // A false return means the commit's outcome is not known yet. The user is told so, and
        // letterNumber is left unset.
        if (!db::commitTracked(tx, std::move(lost)))
            return Decision::refused(db::notKnownYetText(name, QStringLiteral("saved")));
        if (letterNumber)
            *letterNumber = number;
        return Decision::done();
    } catch (const std::exception& e) {
        // Any std::exception from the lock, the queries or the commit lands here. The message
        // carries the database's own error text.
        tx.rollbackQuietly();
        return Decision::failed(QStringLiteral("The letter was not saved: ") + db::errorText(e));
    }
}

Decision placeTemplate(const QString& source, const QString& target, bool replace)
{
    const QFileInfo from(source), to(target);
    if (to.exists()) {
        // The same canonical path, or a file with identical bytes, counts as already placed, so
        // nothing is copied and no question is asked.
        if (from.canonicalFilePath() == to.canonicalFilePath() || fileBytes(source) == fileBytes(target))
            return Decision::done();
        if (!replace)
            return Decision::ask(QStringLiteral("The group's folder already holds a different template \"") +
                                 to.fileName() + QStringLiteral("\". Replace it with \"") + source +
                                 QStringLiteral("\"?"));
        // QFile::copy does not overwrite an existing file, so the old one is removed first.
        if (!QFile::remove(target))
            return Decision::failed(QStringLiteral("Unable to replace the template ") + target);
    }
    // mkpath creates the group folder and any missing parents, and succeeds when the folder
    // already exists.
    if (!QDir().mkpath(to.path()) || !QFile::copy(source, target))
        return Decision::failed(QStringLiteral("Unable to copy the template to ") + target);
    return Decision::done();
}

} // namespace qm::letters
