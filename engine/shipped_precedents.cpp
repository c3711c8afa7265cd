/*
 * Imports the Word templates under a templates folder as letter precedents.
 * importShippedPrecedents walks the sub-folders in name order, makes a letter group for any that
 * lacks one, and reads the template columns. For each .docx file it extracts the mergeable field
 * texts with fieldTexts, scans them against those columns, then checks and saves a
 * PrecedentImport. A problem with one group or one file becomes a note and the walk goes on; only
 * an exception ends it, as a failed decision.
 */
#include "engine/shipped_precedents.h"

#include "engine/letter_creation.h"
#include "engine/letter_groups.h"
#include "engine/letter_merge.h"
#include "engine/precedent_import.h"
#include "engine/template_field_scan.h"
#include "platform/db/firebird.h"
#include "platform/office/word_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::letters {

QString letterNameOfTemplate(const QString& fileName)
{
    const QString base = QFileInfo(fileName).completeBaseName();
    QString name;
    // A blank is inserted only where a small letter is followed by a capital, so a run of capitals
    // stays joined: "ABCLetter" stays as it is, while "WelcomeLetter" becomes "Welcome Letter".
    // completeBaseName drops only the last suffix.
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (i > 0 && base[i].isUpper() && base[i - 1].isLower())
            name += QLatin1Char(' ');
        name += base[i];
    }
    return name;
}

namespace {

// The texts of the fields a merge fills, or nothing with the reason.
std::optional<QStringList> fieldTexts(const QString& path, QString* why)
{
    // On failure *why holds either the file's open error or the reason that WordDocument::fromDocx
    // gives.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return std::nullopt;
    }
    const std::optional<office::WordDocument> document = office::WordDocument::fromDocx(f.readAll(), why);
    if (!document)
        return std::nullopt;
    QStringList texts;
    for (int index : mergeableFields(*document))
        texts.append(document->fields()[size_t(index)].text);
    return texts;
}

bool groupExists(db::Transaction& tx, const QString& name)
{
    // Reads every group and compares names exactly, so a group whose name differs only in case is
    // not found.
    for (const LetterGroupRow& g : readLetterGroups(tx))
        if (g.name == name)
            return true;
    return false;
}

} // namespace

ShippedPrecedents importShippedPrecedents(db::Transaction& tx, const QString& templateFolder)
{
    ShippedPrecedents result;
    const QDir root(templateFolder);
    if (!root.exists()) {
        result.decision = Decision::failed(QStringLiteral("The templates folder ") + templateFolder +
                                           QStringLiteral(" does not exist"));
        return result;
    }
    try {
        for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString group = folder.fileName();
            const QFileInfoList files =
                QDir(folder.filePath()).entryInfoList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name);
            // A folder with no .docx files, or one that isTemplateSubfolder rejects, is skipped
            // before any transaction starts.
            if (files.isEmpty() || !isTemplateSubfolder(group))
                continue;
            tx.start();
            if (!groupExists(tx, group)) {
                // The group's folder is the one read here, so it stands already.
                const Decision saved =
                    createLetterGroup(tx, group, group, false, folder.filePath(), folder.filePath());
                // A group that cannot be made is rolled back and noted, and its whole folder is
                // passed over.
                if (!saved.isDone()) {
                    tx.rollback();
                    result.notes.append(group + QStringLiteral(": ") + saved.text);
                    continue;
                }
                tx.start();
            }
            // The columns are read once per folder, and this transaction is committed before the
            // files are parsed, so no transaction is open while the documents are read.
            const TemplateColumns columns = readTemplateColumns(tx);
            tx.commit();
            for (const QFileInfo& file : files) {
                QString why;
                const std::optional<QStringList> texts = fieldTexts(file.filePath(), &why);
                if (!texts) {
                    result.notes.append(file.filePath() + QStringLiteral(": ") + why);
                    continue;
                }
                const PrecedentImport import{letterNameOfTemplate(file.fileName()),
                                             storedTemplateName(file.fileName()), group,
                                             scanFieldTexts(*texts, columns)};
                tx.start();
                const Decision checked = checkPrecedentImport(tx, import);
                // Only Refused and Failed stop a file here; any other outcome of the check goes on
                // to the save.
                if (checked.kind == Decision::Kind::Refused || checked.kind == Decision::Kind::Failed) {
                    tx.rollback();
                    result.notes.append(file.filePath() + QStringLiteral(": ") + checked.text);
                    continue;
                }
                const Decision saved = savePrecedentImport(tx, import);
                if (!saved.isDone()) {
                    result.notes.append(file.filePath() + QStringLiteral(": ") + saved.text);
                    continue;
                }
                result.imported.append(import.letterName);
                // A precedent with unmatched fields is still imported, and the number of unmatched
                // fields is noted beside it.
                if (const int errors = import.scan.errorCount())
                    result.notes.append(file.filePath() + QStringLiteral(": %1 field(s) not matched").arg(errors));
            }
        }
    } catch (const std::exception& e) {
        // An exception from any step ends the whole walk. result.imported and result.notes keep
        // what was gathered before it.
        tx.rollbackQuietly();
        result.decision = Decision::failed(db::errorText(e));
        return result;
    }
    result.decision = Decision::done();
    return result;
}

} // namespace qm::letters
