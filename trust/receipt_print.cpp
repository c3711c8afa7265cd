#include "trust/receipt_print.h"

#include "platform/ui/prompter.h"
#include "trust/raw_printing.h"

namespace qm::trust {

namespace {

PrintOutcome printWordReceipt(const QString& printer, const QString& storedPath, const ReceiptValues& receipt,
                              const ControlValues& control, TemplatePrintServices& services)
{
    Prompter& p = Prompter::instance();
    const QString path = services.mapPath ? services.mapPath(storedPath) : storedPath;
    QString error;
    std::optional<office::WordDocument> doc = services.office.newFromTemplate(path, &error);
    if (!doc) {
        p.showMessage(QStringLiteral("ERROR - Receipt template name, the following template appears to be missing:")
                      + storedPath);
        return PrintOutcome::Stopped;
    }
    QStringList texts;
    for (const office::DocField& f : doc->fields())
        texts << f.text;
    const FieldFillResult fill = ReceiptFieldValues(texts, receipt, control);
    for (int i = 0; i < fill.values.size(); ++i)
        doc->replaceField(i, fill.values[i]);
    if (!services.office.print(*doc, printer, QStringLiteral("Receipt"), &error)) {
        p.error(error);
        return PrintOutcome::Stopped;
    }
    return PrintOutcome::Printed;
}

} // namespace

PrintOutcome printReceipt(const TemplatePrintSetup& setup, const ReceiptValues& receipt, const ControlValues& control,
                          TemplatePrintServices& services)
{
    Prompter& p = Prompter::instance();
    const QString printer = choosePrinter(setup.workstationPrinter, setup.officePrinter);
    if (printer.isEmpty()) {
        p.warning(QStringLiteral("You must setup your Receipt Printer before printing any receipts"));
        return PrintOutcome::Stopped;
    }
    const bool text = setup.textFlag == QLatin1String("T");
    if (!text && setup.laserFlag != QLatin1String("T")) {
        p.warning(QStringLiteral("You must select your Receipt Printer (Dot Matrix) or Laser/Inkjet before printing any receipts"));
        return PrintOutcome::Stopped;
    }
    if (!text && setup.laserTemplate.trimmed().isEmpty()) {
        p.warning(QStringLiteral("You have selected your Receipt Printer as (Laser/Inkjet) but you have not specified a Word Template"));
        return PrintOutcome::Stopped;
    }
    if (text && setup.textTemplate.trimmed().isEmpty()) {
        p.warning(QStringLiteral("You have selected your Receipt Printer as (Dot Matrix) but you have not specified a text template"));
        return PrintOutcome::Stopped;
    }

    TextFillResult filled;
    if (text) {
        const std::optional<QByteArray> bytes = readTextTemplate(
            setup.textTemplate, services,
            {QStringLiteral("You must setup your Receipt Printer Template before printing any receipts, use Help"),
             QStringLiteral("Could not open Receipt Template: "), QStringLiteral(", Check in Supervisor | System Options"),
             QStringLiteral("Error in trying to read your Receipt Printer Template, contact Halvex Support")});
        if (!bytes)
            return PrintOutcome::Stopped;
        filled = FillReceiptText(*bytes, receipt);
        if (!filled.ok()) {
            p.warning(filled.refusal);
            return PrintOutcome::Stopped;
        }
    }

    if (!p.confirm(QStringLiteral("Receipt stationery loaded in printer and aligned?")))
        return PrintOutcome::Declined;

    if (!text)
        return printWordReceipt(printer, setup.laserTemplate, receipt, control, services);
    try {
        PrintRaw(services.sink, printer, QString(), filled.text);
    } catch (const ERAWPrintError& e) {
        p.error(e.message());
        return PrintOutcome::Stopped;
    }
    return PrintOutcome::Printed;
}

} // namespace qm::trust
