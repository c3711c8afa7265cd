/*
 * Turns a stored cheque or receipt template name into a local path and decides whether that path
 * may be opened. localTemplateFile resolves the name through the drive mapping, trying relative
 * names in the templates folder and then without a leading "Templates" folder. templateToOpen
 * trims the name, resolves it with localTemplateFile, and refuses anything that is not an existing
 * file with a document suffix.
 */
#include "engine/template_opening.h"

#include "platform/ini/path_mapping.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qm::trust {

namespace {
// The file's suffix is lower-cased before this lookup, so "Letter.DOCX" passes; a name with no
// suffix gives an empty suffix and is refused.
const QStringList kDocumentSuffixes = {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("doc"),
                                       QStringLiteral("docx"), QStringLiteral("dot"), QStringLiteral("dotx"),
                                       QStringLiteral("odt"),  QStringLiteral("ott")};
}

QString localTemplateFile(const QString& stored, const QString& templateDir)
{
    const QString name = stored.trimmed();
    // localPath gives an empty text when no mapping covers the path, and the path is then used
    // unchanged.
    const auto local = [](const QString& path) {
        const QString mapped = localPath(path);
        return mapped.isEmpty() ? path : mapped;
    };
    // A drive letter such as "C:" or a leading slash or backslash marks the name as absolute, so
    // it is never joined to the templates folder.
    static const QRegularExpression absolute(QStringLiteral(R"(^([A-Za-z]:|[\\/]))"));
    if (name.isEmpty() || absolute.match(name).hasMatch() || templateDir.trimmed().isEmpty())
        return local(name);
    const QString folder = withTrailingSeparator(templateDir.trimmed());
    const QString inFolder = local(folder + name);
    if (QFileInfo::exists(inFolder))
        return inFolder;
    // Example: "Templates\ChqPrtTxtTemplate.txt" is first tried as the templates folder plus that
    // whole name, then as the templates folder plus "ChqPrtTxtTemplate.txt".
    static const QRegularExpression templatesFolder(QStringLiteral(R"(^templates[\\/]+)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = templatesFolder.match(name);
    if (m.hasMatch()) {
        const QString below = local(folder + name.mid(m.capturedLength()));
        if (QFileInfo::exists(below))
            return below;
    }
    // Neither candidate exists, so the first one is returned and templateToOpen refuses it as not
    // found.
    return inFolder;
}

TemplateToOpen templateToOpen(const QString& stored, const QString& templateDir)
{
    const QString name = stored.trimmed();
    // An empty name is Done with no path rather than a refusal.
    if (name.isEmpty())
        return {Decision::done(), {}};
    const QFileInfo file(localTemplateFile(name, templateDir));
    // Folders and missing paths both fail isFile and get the same not-found text.
    if (!file.isFile())
        return {Decision::refused(QStringLiteral("The template ") + name + QStringLiteral(" was not found")), {}};
    if (!kDocumentSuffixes.contains(file.suffix().toLower()))
        return {Decision::refused(QStringLiteral("The template ") + name +
                                  QStringLiteral(" is not a document and will not be opened")),
                {}};
    return {Decision::done(), file.absoluteFilePath()};
}

} // namespace qm::trust
