/*
 * Turns a CHEQUE or RECEIPT row and the CONTROL row into print decisions, printer setups and the
 * value structs the templates are filled from. A cheque print runs in order: withPrintStateNow
 * refreshes DATEPRINTED and CANCELLED, mayPrintCheque decides and asks before a reprint,
 * stampChequePrinted writes the print date, and unstampChequePrinted takes it back when the print
 * did not go out. Both stamp calls go through setDatePrinted, an UPDATE that matches only while
 * DATEPRINTED still holds the expected value, each in a committed transaction of its own. Receipts
 * need only a current row.
 */
#include "engine/cheque_receipt_printing.h"

#include "engine/money.h"
#include "engine/trust_entry_checks.h"
#include "platform/db/firebird.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"

namespace qm::trust {

namespace {

// NULL reads as an empty string, so every column read here can be trimmed and compared without a
// separate null check.
QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
QString column(const QVariantMap& row, const char* name) { return textOf(row.value(QLatin1String(name))); }

TemplatePrintSetup setupOf(const QVariantMap& control, const QString& workstationPrinter, const char* printer,
                           const char* textFlag, const char* textTemplate, const char* laserFlag,
                           const char* laserTemplate)
{
    return {workstationPrinter,
            column(control, printer),
            column(control, textFlag),
            column(control, textTemplate),
            column(control, laserFlag),
            column(control, laserTemplate)};
}

} // namespace

QString choosePrinter(const QString& workstationPrinter, const QString& officePrinter)
{
    // A printer name of only blanks counts as unset; the chosen name is returned untrimmed.
    if (!workstationPrinter.trimmed().isEmpty())
        return workstationPrinter;
    return officePrinter.trimmed().isEmpty() ? QString() : officePrinter;
}

TemplatePrintSetup chequePrintSetup(const QVariantMap& control, const QString& workstationPrinter)
{
    return setupOf(control, workstationPrinter, "CHEQUEPRINTER", "CHEQUEPRTTEXT", "CHEQUETEMPLATETEXT",
                   "CHEQUEPRTLASERINK", "CHEQUETEMPLATELASERINK");
}

TemplatePrintSetup receiptPrintSetup(const QVariantMap& control, const QString& workstationPrinter)
{
    return setupOf(control, workstationPrinter, "RECEIPTPRINTER", "RECEIPTPRTTEXT", "RECEIPTTEMPLATETEXT",
                   "RECEIPTPRTLASERINK", "RECEIPTTEMPLATELASERINK");
}

ControlValues controlValuesOf(const QVariantMap& control)
{
    ControlValues values;
    // Keys are upper-cased; two names that differ only in case end as one key, and the one later
    // in the map's order wins.
    for (auto it = control.constBegin(); it != control.constEnd(); ++it)
        values.insert(it.key().toUpper(), textOf(it.value()));
    return values;
}

Decision mayPrintCheque(const QVariantMap& row, bool chequePrintingDisabled, bool reprintConfirmed)
{
    // Checked first, so a workstation that may not write cheques is refused even when no payment
    // is current.
    if (chequePrintingDisabled)
        return Decision::refused(chequesDisabledText());
    if (row.isEmpty())
        return Decision::refused(QStringLiteral("There is no payment to print!"));
    if (column(row, "CTYPE").trimmed() != QLatin1String("Cheque"))
        return Decision::refused(QStringLiteral("Only a payment of type Cheque can be printed as a cheque!"));
    // Only T (any case, blanks trimmed) means cancelled; NULL or any other text lets the print go
    // on.
    if (column(row, "CANCELLED").trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
        return Decision::refused(QStringLiteral("This cheque has been cancelled and cannot be printed!"));
    const QVariant printed = row.value(QStringLiteral("DATEPRINTED"));
    // A missing or NULL DATEPRINTED passes; a stored one asks, and the caller calls again with
    // reprintConfirmed true after a Yes to get done.
    if (printed.isValid() && !printed.isNull() && !reprintConfirmed)
        return Decision::ask(QStringLiteral("Cheque ") + column(row, "REF").trimmed() +
                             QStringLiteral(" was printed on ") + text::formatShortDate(printed.toDateTime().date()) +
                             QStringLiteral(", print it again?"));
    return Decision::done();
}

Decision mayPrintReceipt(const QVariantMap& row)
{
    if (row.isEmpty())
        return Decision::refused(QStringLiteral("There is no receipt to print!"));
    return Decision::done();
}

QString printReference(db::Transaction& tx, const QString& fileNo, const QString& mainLastName)
{
    QStringList names;
    // The file number goes through text::fileNumber before it is matched; ORDER BY V.NUMBER keeps
    // the clients in link order.
    const auto rows = db::queryRows(tx,
                                    QStringLiteral("SELECT C.MAILINGNAME FROM VFXREF V JOIN CLIENT C ON C.NUMBER = "
                                                   "V.CLIENTNO WHERE V.FILENO = ? ORDER BY V.NUMBER"),
                                    {text::fileNumber(fileNo)});
    for (const auto& r : rows)
        if (const QString name = textOf(r.value(0)).trimmed(); !name.isEmpty())
            names << name;
    // Example: names A Smith, blank, B Jones give A Smith & B Jones; all blank, or no link at all,
    // gives the trimmed last name.
    return names.isEmpty() ? mainLastName.trimmed() : names.join(QStringLiteral(" & "));
}

ChequeValues chequeValuesOf(const QVariantMap& row, const QString& filePrefix, const QString& reference,
                            const QDate& printedAt, const QString& shortDateFormat)
{
    ChequeValues v;
    v.amount = Money::fromVariant(row.value(QStringLiteral("AMOUNT")));
    v.fileNumber = column(row, "FILENUMBER");
    v.filePrefix = filePrefix;
    v.clientName = reference;
    v.chequeNumber = column(row, "REF");
    v.payee = column(row, "PAYEE");
    v.description = column(row, "DESCRIPTION");
    v.datePrinted = printedAt;
    v.shortDateFormat = shortDateFormat;
    return v;
}

ReceiptValues receiptValuesOf(const QVariantMap& row, const QString& filePrefix, const QString& reference)
{
    ReceiptValues v;
    v.amount = Money::fromVariant(row.value(QStringLiteral("AMOUNT")));
    v.receiptDate = row.value(QStringLiteral("RDATETIME")).toDateTime();
    v.receiptType = column(row, "RTYPE");
    v.bsb = column(row, "BSB");
    v.vorp = column(row, "VORP");
    v.drawer = column(row, "DRAWER");
    v.receiptNumber = column(row, "RECEIPTNO");
    v.paidBy = column(row, "PAIDBY");
    v.particulars = column(row, "PARTICULARS");
    v.bankName = column(row, "BANKNAME");
    v.branchName = column(row, "BRANCHNAME");
    v.fileNumber = column(row, "FILENUMBER");
    v.filePrefix = filePrefix;
    v.reference = reference;
    return v;
}

namespace {

// One UPDATE of DATEPRINTED in a committed transaction of its own; the rows it changed.
int setDatePrinted(const Session& session, const QString& ref, const QVariant& value, const QVariant& expected)
{
    db::Transaction tx(session.connection, db::TxKind::ReadCommitted);
    try {
        // IS NOT DISTINCT FROM lets a NULL expected value match a NULL DATEPRINTED, so a cheque
        // never printed can be stamped; with a plain =, a NULL would match no row and every first
        // print would be refused.
        const int rows =
            db::exec(tx,
                     QStringLiteral("UPDATE CHEQUE SET DATEPRINTED = ? WHERE REF = ? AND DATEPRINTED IS NOT DISTINCT FROM ?"),
                     {value, ref, expected});
        // Committed before returning, so the stamp is stored before the caller goes on to print.
        tx.commit();
        return rows;
    } catch (const std::exception&) {
        // Rolled back and rethrown; both callers turn the exception into Decision::failed.
        tx.rollbackQuietly();
        throw;
    }
}

QVariant timestampOrNull(const QVariant& v)
{
    // Invalid or NULL gives a null QVariant, bound as SQL NULL; anything else is passed as a
    // QDateTime.
    return v.isValid() && !v.isNull() ? QVariant(v.toDateTime()) : QVariant();
}

} // namespace

QVariantMap withPrintStateNow(const Session& session, const QVariantMap& row)
{
    // No current payment: returned as it is, without a query.
    if (row.isEmpty())
        return row;
    db::Transaction tx(session.connection, db::TxKind::ReadOnly);
    const QList<QVariantList> now = db::queryRows(
        tx, QStringLiteral("SELECT DATEPRINTED, CANCELLED FROM CHEQUE WHERE REF = ?"), {row.value(QStringLiteral("REF"))});
    tx.commit();
    QVariantMap fresh = row;
    // Only a single matching row replaces the two columns; with no row for the REF, the window's
    // values stay.
    if (now.size() == 1) {
        fresh.insert(QStringLiteral("DATEPRINTED"), now.first().value(0));
        fresh.insert(QStringLiteral("CANCELLED"), now.first().value(1));
    }
    return fresh;
}

Decision stampChequePrinted(const Session& session, const QString& ref, const QDateTime& printedAt,
                            const QVariant& shown)
{
    try {
        // Any count but one means DATEPRINTED no longer held the shown value or the REF is gone,
        // so nothing was stamped.
        if (setDatePrinted(session, ref, printedAt, timestampOrNull(shown)) != 1)
            return Decision::refused(QStringLiteral("Cheque ") + ref.trimmed() +
                                     QStringLiteral(" has been printed, cancelled or removed on another workstation "
                                                    "since it was shown, so it has not been printed. Please look at "
                                                    "it again."));
    } catch (const std::exception& e) {
        return Decision::failed(QStringLiteral("The cheque has not been printed, because its print date could not "
                                               "be saved first: ") +
                                db::errorText(e));
    }
    return Decision::done();
}

Decision unstampChequePrinted(const Session& session, const QString& ref, const QDateTime& printedAt,
                              const QVariant& shown)
{
    try {
        // The row count is not checked: when DATEPRINTED no longer holds printedAt, nothing is
        // written and the result is still done.
        setDatePrinted(session, ref, timestampOrNull(shown), printedAt);
    } catch (const std::exception& e) {
        return Decision::failed(QStringLiteral("The cheque was not printed, but the print date saved before printing "
                                               "could not be taken back, so it will ask before it is printed: ") +
                                db::errorText(e));
    }
    return Decision::done();
}

} // namespace qm::trust
