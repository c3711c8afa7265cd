/*
 * Two helpers for printing from text templates. choosePrinter prefers the workstation printer to
 * the office printer. readTextTemplate maps a stored path, opens the file and reads at most
 * TextTemplate::kMaxBytes, warning and returning nothing on each failure.
 */
#include "trust/template_print_setup.h"

#include "platform/ui/prompter.h"
#include "trust/text_template.h"

#include <QFile>

namespace qm::trust {

QString choosePrinter(const QString& workstationPrinter, const QString& officePrinter)
{
    // Names that are blank or only spaces count as missing. A chosen name is returned untrimmed.
    if (!workstationPrinter.trimmed().isEmpty())
        return workstationPrinter;
    return officePrinter.trimmed().isEmpty() ? QString() : officePrinter;
}

std::optional<QByteArray> readTextTemplate(const QString& storedPath, const TemplatePrintServices& services,
                                           const TextTemplateMessages& messages)
{
    const QString path = services.mapPath ? services.mapPath(storedPath) : storedPath;
    if (path.trimmed().isEmpty()) {
        Prompter::instance().warning(messages.cannotName);
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The warning names the stored path, not the mapped one.
        Prompter::instance().warning(messages.cannotOpen + storedPath + messages.cannotOpenTail);
        return std::nullopt;
    }
    // Anything beyond the limit is dropped without a warning.
    const QByteArray bytes = f.read(TextTemplate::kMaxBytes);
    const bool failed = f.error() != QFileDevice::NoError;
    f.close();
    if (failed) {
        Prompter::instance().warning(messages.cannotRead);
        return std::nullopt;
    }
    return bytes;
}

} // namespace qm::trust
