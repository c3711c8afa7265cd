#include "trust/cheque_print.h"

#include "platform/ui/prompter.h"
#include "trust/raw_printing.h"

namespace qm::trust {

namespace {

PrintOutcome printWordCheque(const QString& printer, const QString& storedPath, const ChequeValues& cheque,
                             TemplatePrintServices& services)
{
    Prompter& p = Prompter::instance();
    const QString path = services.mapPath ? services.mapPath(storedPath) : storedPath;
    QString error;
    std::optional<office::WordDocument> doc = services.office.newFromTemplate(path, &error);
    if (!doc) {
        p.showMessage(QStringLiteral("ERROR - Check template name, the following template appears to be missing:")
                      + storedPath);
        return PrintOutcome::Stopped;
    }
    QStringList texts;
    for (const office::DocField& f : doc->fields())
        texts << f.text;
    const FieldFillResult fill = ChequeFieldValues(texts, cheque);
    if (!fill.ok()) {
        p.warning(fill.refusal);
        return PrintOutcome::Stopped;
    }
    for (int i = 0; i < fill.values.size(); ++i)
        doc->replaceField(i, fill.values[i]);
    if (!services.office.print(*doc, printer, QStringLiteral("Cheque"), &error)) {
        p.error(error);
        return PrintOutcome::Stopped;
    }
    return PrintOutcome::Printed;
}

} // namespace

PrintOutcome printCheque(const TemplatePrintSetup& setup, const ChequeValues& cheque, TemplatePrintServices& services)
{
    Prompter& p = Prompter::instance();
    const QString printer = choosePrinter(setup.workstationPrinter, setup.officePrinter);
    if (printer.isEmpty()) {
        p.warning(QStringLiteral("You must select your Cheque Printer before printing any cheques"));
        return PrintOutcome::Stopped;
    }
    const bool text = setup.textFlag == QLatin1String("T");
    const bool laser = setup.laserFlag == QLatin1String("T");
    if (!text && !laser) {
        p.warning(QStringLiteral("You must select your Cheque Printer (Dot Matrix) or Laser/Inkjet before printing any cheques"));
        return PrintOutcome::Stopped;
    }
    // The two choices are exclusive; should both be set, the text template wins.
    if (text && setup.textTemplate.trimmed().isEmpty()) {
        p.warning(QStringLiteral("You have selected your Cheque Printer as (Dot Matrix) but you have not specified a text template"));
        return PrintOutcome::Stopped;
    }
    if (!text && setup.laserTemplate.trimmed().isEmpty()) {
        p.warning(QStringLiteral("You have selected your Cheque Printer as (Laser/Inkjet) but you have not specified a Word Template"));
        return PrintOutcome::Stopped;
    }

    TextFillResult filled;
    if (text) {
        const std::optional<QByteArray> bytes = readTextTemplate(
            setup.textTemplate, services,
            {QStringLiteral("You must setup your Cheque Printer Template before printing any cheques, use Help"),
             QStringLiteral("Could not open Cheque Template: "), QStringLiteral(", Check in Supervisor | System Options"),
             QStringLiteral("Error: Reading your Cheque Printer Template, try modifying the cheque template")});
        if (!bytes)
            return PrintOutcome::Stopped;
        filled = FillChequeText(*bytes, cheque);
        if (!filled.ok()) {
            p.warning(filled.refusal);
            return PrintOutcome::Stopped;
        }
    }

    if (!p.confirm(QStringLiteral("Cheque stationery loaded in printer and aligned?")))
        return PrintOutcome::Declined;

    if (!text)
        return printWordCheque(printer, setup.laserTemplate, cheque, services);
    try {
        PrintRaw(services.sink, printer, QString(), filled.text);
    } catch (const ERAWPrintError& e) {
        p.error(e.message());
        return PrintOutcome::Stopped;
    }
    return PrintOutcome::Printed;
}

} // namespace qm::trust
