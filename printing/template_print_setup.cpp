/*
 * Runs the print sequence for cheques and receipts. It checks the printer, then the template kind
 * and name, then reads and fills a text template before the stationery question. It then sends the
 * filled bytes as one raw job, or fills and prints a Word document through the office service.
 * Each refusal is shown through the Prompter and returned as Stopped, so callers act only on the
 * outcome.
 */
#include "printing/template_print_setup.h"

#include "platform/seams/prompter.h"
#include "printing/raw_printing.h"
#include "engine/text_template.h"

#include <QFile>

namespace qm::trust {

std::optional<QByteArray> readTextTemplate(const QString& storedPath, const TemplatePrintServices& services,
                                           const TextTemplateMessages& messages)
{
    // Without mapPath the stored path is used unchanged. The blank check runs after mapping, so a
    // mapping that gives nothing is reported as unnamed.
    const QString path = services.mapPath ? services.mapPath(storedPath) : storedPath;
    if (path.trimmed().isEmpty()) {
        Prompter::instance().warning(messages.cannotName);
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // The message names the stored path, not the mapped local file.
        Prompter::instance().warning(messages.cannotOpen + storedPath + messages.cannotOpenTail);
        return std::nullopt;
    }
    // Only the first kMaxBytes are read; a longer file is cut there without a warning.
    const QByteArray bytes = f.read(TextTemplate::kMaxBytes);
    const bool failed = f.error() != QFileDevice::NoError;
    f.close();
    if (failed) {
        Prompter::instance().warning(messages.cannotRead);
        return std::nullopt;
    }
    return bytes;
}

namespace {

PrintOutcome printWordTemplate(const TemplatePrintSequence& seq, const QString& printer, const QString& storedPath,
                               TemplatePrintServices& services)
{
    Prompter& p = Prompter::instance();
    const QString path = services.mapPath ? services.mapPath(storedPath) : storedPath;
    QString error;
    std::optional<office::WordDocument> doc = services.office.newFromTemplate(path, &error);
    if (!doc) {
        p.showMessage(seq.missingWordTemplate + storedPath);
        return PrintOutcome::Stopped;
    }
    QStringList texts;
    for (const office::DocField& f : doc->fields())
        texts << f.text;
    // fillWord gets the field texts in document order, and value i is written back to field i by
    // index.
    const FieldFillResult fill = seq.fillWord(texts);
    if (!fill.ok()) {
        p.warning(fill.refusal);
        return PrintOutcome::Stopped;
    }
    for (int i = 0; i < fill.values.size(); ++i)
        doc->replaceField(i, fill.values[i]);
    if (!services.office.print(*doc, printer, seq.jobTitle, &error)) {
        p.error(error);
        return PrintOutcome::Stopped;
    }
    return PrintOutcome::Printed;
}

} // namespace

PrintOutcome runTemplatePrint(const TemplatePrintSequence& seq, const TemplatePrintSetup& setup,
                              TemplatePrintServices& services)
{
    Prompter& p = Prompter::instance();
    const QString printer = choosePrinter(setup.workstationPrinter, setup.officePrinter);
    if (printer.isEmpty()) {
        p.warning(seq.noPrinter);
        return PrintOutcome::Stopped;
    }
    // The two choices are exclusive; should both be set, the text template wins.
    const bool text = setup.textFlag == QLatin1String("T");
    if (!text && setup.laserFlag != QLatin1String("T")) {
        p.warning(seq.noKind);
        return PrintOutcome::Stopped;
    }
    const bool textMissing = text && setup.textTemplate.trimmed().isEmpty();
    const bool laserMissing = !text && setup.laserTemplate.trimmed().isEmpty();
    if (laserMissing && seq.laserCheckedFirst) {
        p.warning(seq.laserWithoutTemplate);
        return PrintOutcome::Stopped;
    }
    if (textMissing) {
        p.warning(seq.textWithoutTemplate);
        return PrintOutcome::Stopped;
    }
    if (laserMissing) {
        p.warning(seq.laserWithoutTemplate);
        return PrintOutcome::Stopped;
    }

    // Stays default-built on the Word path; it is read only when the text template was chosen.
    TextFillResult filled;
    if (text) {
        const std::optional<QByteArray> bytes = readTextTemplate(setup.textTemplate, services, seq.readMessages);
        if (!bytes)
            return PrintOutcome::Stopped;
        filled = seq.fillText(*bytes);
        if (!filled.ok()) {
            p.warning(filled.refusal);
            return PrintOutcome::Stopped;
        }
    }

    // The question comes only after a text template was read and filled, so the user is not asked
    // about stationery for a template that cannot print.
    if (!p.confirm(seq.stationeryQuestion))
        return PrintOutcome::Declined;

    if (!text)
        return printWordTemplate(seq, printer, setup.laserTemplate, services);
    try {
        // The raw job goes to the chosen printer with an empty document title; seq.jobTitle is
        // used only by the Word print.
        PrintRaw(services.sink, printer, QString(), filled.text);
    } catch (const ERAWPrintError& e) {
        p.error(e.message());
        return PrintOutcome::Stopped;
    }
    return PrintOutcome::Printed;
}

} // namespace qm::trust
