/*
 * Builds what a statement run needs: the office's details from the CONTROL row, a check of the
 * user's request, the open files chosen by number, range, type or all, and each file's report
 * parameters. StatementParams finds the addressee (a holding account's short name, or the file's
 * clients) and the balance at the end of the day before From, then statementParams lays these out
 * as the report's parameter list. statementFailuresText reports the files that produced no
 * statement.
 */
#include "engine/statement_run.h"

#include "engine/ext_trust_account_functions.h"
#include "platform/db/control_lock.h"
#include "platform/text/format.h"

namespace qm::trust {

using report::ReportParam;
using report::ReportParams;

namespace {

// A NULL column, or one the row lacks, gives an empty string instead of the variant's own text.
QString text(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

// Empty parts still get their separator, so {"Unit 2", ""} gives "Unit 2 " with a trailing blank.
QString joined(const QStringList& parts) { return parts.join(QLatin1Char(' ')); }

// The report takes the opening balance as a currency value with four decimals.
QString currencyText(Money m)
{
    // Works on whole cents with the sign kept apart, so -12345 cents becomes "-" + "123" + "." +
    // "45" + "00" = "-123.4500", and 0 gives "0.0000".
    const qint64 c = m.inCents();
    const qint64 a = c < 0 ? -c : c;
    return QStringLiteral("%1%2.%3").arg(c < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(
        QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0')) + QStringLiteral("00"));
}

} // namespace

StatementOffice ReadStatementOffice(db::Transaction& tx)
{
    const QVariantMap c = db::readControlRow(tx);
    StatementOffice o;
    o.company = text(c, "COMPANYNAME");
    o.address = joined({text(c, "ADDRESS1").trimmed(), text(c, "ADDRESS2").trimmed()});
    o.locality = joined({text(c, "SUBURB"), text(c, "STATE"), text(c, "POSTCODE")});
    // The prefix is added even when ABN is empty.
    o.abn = QStringLiteral("ABN: ") + text(c, "ABN");
    o.heading = text(c, "STATEMENTDESCRIPTION");
    o.message = text(c, "STATEMENTMESSAGE");
    o.printer = text(c, "REPORTPRINTER");
    // Only exactly "T" turns the first tax on; NULL or any other text leaves it off.
    o.tax1Select = text(c, "TAX1SELECT") == QLatin1String("T");
    o.tax1Narration = text(c, "TAX1NARRATION");
    return o;
}

QString statementPrinter(const QString& typed, const QString& workstation, const QString& office)
{
    // The first name that is not blank wins, in the order typed, workstation, office, and it is
    // returned trimmed; all blank gives an empty name.
    for (const QString* name : {&typed, &workstation, &office})
        if (!name->trimmed().isEmpty())
            return name->trimmed();
    return {};
}

std::optional<QString> statementRunCheck(const StatementRequest& r)
{
    // Only the first problem found is returned, in this order, so the user fixes one thing at a
    // time.
    if (!r.from.isValid())
        return QStringLiteral("Please select a From Date!");
    if (!r.to.isValid())
        return QStringLiteral("Please select a To Date!");
    if (r.heading.trimmed().isEmpty())
        return QStringLiteral("Please enter a Statement Heading");
    if (r.printer.trimmed().isEmpty())
        return QStringLiteral("Please select a Printer to print your Statements to!");
    // A tax not shown is never checked; the message numbers taxes from 1.
    for (int n = 0; n < kStatementTaxes; ++n) {
        const StatementTax& t = r.taxes[n];
        if (!t.shown)
            continue;
        if (t.account.trimmed().isEmpty())
            return QStringLiteral("You have selected Tax %1 to show but not chosen a Holding Account, please rectify")
                .arg(n + 1);
        if (t.narration.trimmed().isEmpty())
            return QStringLiteral("You have selected Tax %1 to show but not entered a Tax narration, please rectify")
                .arg(n + 1);
    }
    return std::nullopt;
}

std::vector<QString> SelectStatementFiles(db::Transaction& tx, const QString& fileType, const QString& fromFile,
                                          const QString& toFile)
{
    const QString open = QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = 'Open'");
    // Typed ends are compared as texts of any length: one longer than a file
    // number selects nothing rather than failing.
    const QString typed = QStringLiteral("CAST(? AS VARCHAR(100))");
    QList<QVariantList> rows;
    // From alone selects that one file; From and To select the range, both ends included; without
    // From, a To is ignored and the choice falls to the file type, or to every open file.
    if (!fromFile.trimmed().isEmpty() && toFile.trimmed().isEmpty())
        rows = db::queryRows(tx, open + QStringLiteral(" AND FILENUMBER = ") + typed, {text::fileNumber(fromFile)});
    else if (!fromFile.trimmed().isEmpty())
        rows = db::queryRows(tx,
                             open + QStringLiteral(" AND FILENUMBER >= %1 AND FILENUMBER <= %1 ORDER BY FILENUMBER")
                                        .arg(typed),
                             {text::fileNumber(fromFile), text::fileNumber(toFile)});
    else if (!fileType.isEmpty())
        rows = db::queryRows(tx, open + QStringLiteral(" AND FILETYPE = ? ORDER BY FILENUMBER"), {fileType});
    else
        rows = db::queryRows(tx, open + QStringLiteral(" ORDER BY FILENUMBER"));
    std::vector<QString> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.push_back(r[0].toString());
    return out;
}

// Every client's mailing name is joined with " & ", but address and locality come from the first
// client only; no clients leaves all three empty.
StatementAddressee addresseeOf(const QList<LedgerClient>& clients)
{
    StatementAddressee a;
    QStringList names;
    for (const auto& c : clients)
        names << c.mailingName.trimmed();
    a.names = names.join(QStringLiteral(" & "));
    if (!clients.isEmpty()) {
        const LedgerClient& c = clients.first();
        a.address = joined({c.address1.trimmed(), c.address2.trimmed()});
        a.locality = joined({c.suburb.trimmed(), c.state.trimmed(), c.postcode.trimmed()});
    }
    return a;
}

ReportParams statementParams(const StatementRequest& r, const StatementOffice& o, const QString& fileNumber,
                             const StatementAddressee& to, Money opening)
{
    // The report receives these in this order, so a parameter added or moved shifts every one
    // after it.
    ReportParams p = {ReportParam::set(report::reportDate(r.from)),
                      ReportParam::set(report::reportDate(r.to)),
                      ReportParam::set(fileNumber.trimmed()),
                      ReportParam::set(to.names),
                      ReportParam::set(to.address),
                      ReportParam::set(to.locality),
                      ReportParam::set(o.company),
                      ReportParam::set(o.address),
                      ReportParam::set(o.locality),
                      ReportParam::set(o.abn),
                      ReportParam::set(r.heading),
                      ReportParam::set(currencyText(opening)),
                      ReportParam::set(r.message)};
    // All narrations come first, then all short names; a tax not shown still takes its two places
    // as empty strings, so the positions after it stay the same.
    for (const StatementTax& t : r.taxes)
        p << ReportParam::set(t.shown ? t.narration : QString());
    for (const StatementTax& t : r.taxes)
        p << ReportParam::set(t.shown ? t.shortName : QString());
    return p;
}

ReportParams StatementParams(db::Transaction& tx, const StatementRequest& r, const StatementOffice& o,
                             const QString& fileNumber)
{
    StatementAddressee to;
    // A holding account gets its short name and a single blank for address and locality; any other
    // file is addressed to its clients.
    if (text::isHoldingAccount(fileNumber.trimmed())) {
        to.names = db::queryValue(tx, QStringLiteral("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = ?"),
                                  {fileNumber.trimmed()})
                       .toString();
        to.address = to.locality = QStringLiteral(" ");
    } else {
        to = addresseeOf(readFileClients(tx, fileNumber));
    }
    // The opening balance is the file's balance at the end of the day before the From date, so
    // From's own entries appear on the statement.
    const Money opening = FileBalanceAtEndOfMoney(tx, text::accountNumber(fileNumber), r.from.addDays(-1));
    return statementParams(r, o, fileNumber, to, opening);
}

QString statementFailuresText(const std::vector<StatementFailure>& failures, bool run)
{
    QStringList lines;
    // A finished run puts the completion text and a blank line above the count.
    if (run)
        lines << kStatementRunComplete << QString();
    // The count line is written even when nothing failed, then one "file: reason" line per
    // failure.
    lines << QStringLiteral("Statements not produced: %1").arg(static_cast<qsizetype>(failures.size()));
    for (const auto& f : failures)
        lines << QStringLiteral("%1: %2").arg(f.fileNumber, f.reason);
    return lines.join(QLatin1Char('\n'));
}

} // namespace qm::trust
