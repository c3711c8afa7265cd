#include "engine/template_opening.h"

#include "platform/ini/path_mapping.h"

#include <QFileInfo>

namespace qm::trust {

namespace {
const QStringList kDocumentSuffixes = {QStringLiteral("txt"), QStringLiteral("rtf"), QStringLiteral("doc"),
                                       QStringLiteral("docx"), QStringLiteral("dot"), QStringLiteral("dotx"),
                                       QStringLiteral("odt"),  QStringLiteral("ott")};
}

TemplateToOpen templateToOpen(const QString& stored)
{
    const QString name = stored.trimmed();
    if (name.isEmpty())
        return {Decision::done(), {}};
    const QString mapped = localPath(name);
    const QFileInfo file(mapped.isEmpty() ? name : mapped);
    if (!file.isFile())
        return {Decision::refused(QStringLiteral("The template ") + name + QStringLiteral(" was not found")), {}};
    if (!kDocumentSuffixes.contains(file.suffix().toLower()))
        return {Decision::refused(QStringLiteral("The template ") + name +
                                  QStringLiteral(" is not a document and will not be opened")),
                {}};
    return {Decision::done(), file.absoluteFilePath()};
}

} // namespace qm::trust
