/*
 * Resolves the text of a letter's fields. Grammar tokens become their singular or plural word from
 * a fixed table. Letter variables are looked up in rows read once into a LetterContext.
 * readLetterContext fills that context with one readRow query per table plus one joined query for
 * the file's clients. ResolveLetterVariable then picks a row by TABLEDESC and reads a column
 * through LetterRow::text, which formats the value with valueText and trims it. Credential columns
 * are dropped both when rows are read and again when a name is resolved.
 */
#include "engine/letter_variables.h"

#include "platform/db/firebird.h"
#include "platform/text/dates.h"

#include <QDateTime>

namespace qm::letters {

namespace {

// One token's exact text, its two words, and the rule that decides which count chooses between
// them.
struct GrammarToken {
    const char* token;
    const char* singular;
    const char* plural;
    enum Rule { Clients, Vendors, Purchasers, Certificates, Searches, Mortgages, Encumbrances } rule;
};

// ResolveGrammarToken scans this list in order and stops at the first entry whose token equals the
// text whole, so a duplicate entry later in the list would never be reached.
constexpr GrammarToken kTokens[] = {
    {"(I/We)", "I", "We", GrammarToken::Clients},
    {"(My/Our)", "My", "Our", GrammarToken::Clients},
    {"(my/our)", "my", "our", GrammarToken::Clients},
    {"(me/us)", "me", "us", GrammarToken::Clients},
    {"(client/clients)", "client", "clients", GrammarToken::Clients},
    {"(owner/owners)", "owner", "owners", GrammarToken::Clients},
    {"(vendor/vendors)", "vendor", "vendors", GrammarToken::Vendors},
    {"(purchaser/purchasers)", "purchaser", "purchasers", GrammarToken::Purchasers},
    {"(certificate/certificates)", "certificate", "certificates", GrammarToken::Certificates},
    {"(search/searches)", "search", "searches", GrammarToken::Searches},
    {"(mortgage/mortgages)", "mortgage", "mortgages", GrammarToken::Mortgages},
    {"(encumbrance/encumbrances)", "encumbrance", "encumbrances", GrammarToken::Encumbrances},
};

// NULL gives empty text and a date goes through formatShortDate. A timestamp at exactly midnight
// shows its date alone, so a date stored as a timestamp gets no 00:00:00 tail. Any other time adds
// hh:mm:ss after a blank.
QString valueText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return text::formatShortDate(v.toDate());
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return text::formatShortDate(dt.date());
        return text::formatShortDate(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("hh:mm:ss"));
    }
    // Any other type uses QVariant's own string conversion.
    return v.toString();
}

// The column read instead once a client's forwarding address applies.
QString forwardingColumn(const QString& column)
{
    // Only these columns have a forwarding counterpart; any other name is read as it stands even
    // once forwarding applies.
    static const QHash<QString, QString> kForwarded = {
        {"ADDRESS1", "FWDADDRESS1"}, {"ADDRESS2", "FWDADDRESS2"}, {"SUBURB", "FWDSUBURB"},
        {"STATE", "FWDSTATE"},       {"POSTCODE", "FWDPOSTCODE"}, {"COUNTRY", "FWDCOUNTRY"},
        {"PHONEWORK", "FWDWORK"},    {"PHONEHOME", "FWDHOME"},    {"FAX", "FWDFAX"},
        {"MOBILE", "FWDMOBILE"},     {"EMAIL", "FWDEMAIL"},
    };
    return kForwarded.value(column, column);
}

QString oneClient(const LetterRow& client, const QString& name, const QDate& today)
{
    // FULLNAMES is built rather than read: first and last name joined by a blank, or the last name
    // alone when there is no first name (FIRSTNAME empty and LASTNAME "Smith" gives "Smith").
    if (name == QLatin1String("FULLNAMES")) {
        const QString first = client.text(QStringLiteral("FIRSTNAME"));
        const QString last = client.text(QStringLiteral("LASTNAME"));
        return first.isEmpty() ? last : first + QLatin1Char(' ') + last;
    }
    const QVariant fwd = client.values.value(QStringLiteral("FWDADDRDATE"));
    // Forwarding applies from FWDADDRDATE onward, that day included; a NULL or invalid date never
    // forwards.
    const bool forwarded = !fwd.isNull() && fwd.toDate().isValid() && today >= fwd.toDate();
    return client.text(forwarded ? forwardingColumn(name) : name);
}

// Selects every non-credential column of `table` with the given WHERE clause, and only the first
// row returned fills the values. With no row the columns are still listed and the values stay
// empty, so hasColumn still answers for the table.
LetterRow readRow(db::Transaction& tx, const QString& table, const QString& where, const QVariantList& params)
{
    LetterRow row;
    for (const QString& c : db::tableColumns(tx, table))
        if (!isCredentialColumn(c))
            row.columns.append(c);
    // The column list comes from the table itself, never from a template.
    db::Statement st(tx, QStringLiteral("SELECT %1 FROM %2 %3").arg(row.columns.join(QStringLiteral(", ")), table, where));
    st.execute(params);
    if (st.next())
        for (int i = 0; i < row.columns.size(); ++i)
            row.values.insert(row.columns[i], st.value(i));
    return row;
}

} // namespace

QString LetterRow::text(const QString& name) const
{
    // A name missing from values gives an invalid QVariant, which counts as null, so it comes back
    // empty.
    return valueText(values.value(name)).trimmed();
}

bool ResolveGrammarToken(QString& token, bool vendorPlural, bool purchaserPlural, int certificateCount,
                         int mortgageCount, int encumbranceCount, int searchCount)
{
    for (const GrammarToken& t : kTokens) {
        if (token != QLatin1String(t.token))
            continue;
        bool plural = false;
        switch (t.rule) {
        // Client words turn plural when either the vendor or the purchaser side is plural; the
        // counted rules turn plural at two, so a count of 0 or 1 stays singular.
        case GrammarToken::Clients: plural = vendorPlural || purchaserPlural; break;
        case GrammarToken::Vendors: plural = vendorPlural; break;
        case GrammarToken::Purchasers: plural = purchaserPlural; break;
        case GrammarToken::Certificates: plural = certificateCount >= 2; break;
        case GrammarToken::Searches: plural = searchCount >= 2; break;
        case GrammarToken::Mortgages: plural = mortgageCount >= 2; break;
        case GrammarToken::Encumbrances: plural = encumbranceCount >= 2; break;
        }
        // The token is rewritten in place only on a match; otherwise it is left as it was and
        // false is returned.
        token = QLatin1String(plural ? t.plural : t.singular);
        return true;
    }
    return false;
}

bool isCredentialColumn(const QString& column)
{
    // Compared upper-cased, so "upassword" or "ApiSecret" are caught as well.
    const QString c = column.toUpper();
    // UPASSWORD holds a password hash; a column of that kind added later is
    // kept out the same way.
    return c.endsWith(QLatin1String("PASSWORD")) || c.contains(QLatin1String("SECRET"));
}

std::optional<QString> ResolveLetterVariable(const LetterContext& context, const QString& fieldName,
                                             const QString& tableDesc, int refNo)
{
    // Names are upper-cased to match the upper-case column keys; ADDRESS3 and LTODX are read from
    // SUBURB and LTOBOX.
    QString name = fieldName.toUpper();
    if (name == QLatin1String("ADDRESS3"))
        name = QStringLiteral("SUBURB");
    else if (name == QLatin1String("LTODX"))
        name = QStringLiteral("LTOBOX");

    // nullopt means the name is not a column of the row's table, or is a credential; an existing
    // column holding NULL gives an empty string instead.
    auto column = [&](const LetterRow& row) -> std::optional<QString> {
        if (!row.hasColumn(name) || isCredentialColumn(name))
            return std::nullopt;
        return row.text(name);
    };

    if (tableDesc == QLatin1String("Company"))
        return column(context.company);
    if (tableDesc == QLatin1String("File"))
        return column(context.file);
    if (tableDesc == QLatin1String("User")) {
        // The column check comes before the STAFF check, so a misspelt user column is still
        // refused on a file with nobody in charge.
        if (!context.user.hasColumn(name) || isCredentialColumn(name))
            return std::nullopt;
        // A file with nobody in charge of it has no author to sign.
        if (context.file.text(QStringLiteral("STAFF")).isEmpty())
            return QString();
        return column(context.user);
    }
    // Any TABLEDESC other than the four known ones yields empty text and is never refused.
    if (tableDesc != QLatin1String("Client"))
        return QString();

    // Names are checked against CLIENT's columns rather than a client row, so the check also holds
    // on a file with no clients; FULLNAMES passes because oneClient builds it.
    if (name != QLatin1String("FULLNAMES") && (!context.clientColumns.hasColumn(name) || isCredentialColumn(name)))
        return std::nullopt;
    const int count = int(context.clients.size());
    // A REFNO past the last link gives empty text; for example, refNo 3 on a file with two links.
    if (refNo > count)
        return QString();
    if (refNo >= 1) {
        const auto& client = context.clients[refNo - 1];
        // A link whose CLIENT row was missing gives empty text.
        return client ? oneClient(*client, name, context.today) : QString();
    }
    // The separator goes only between values actually there, so a client
    // without one leaves no doubled or dangling " & ".
    const QString separator = name == QLatin1String("FULLNAMES") ? QStringLiteral(" and ") : QStringLiteral(" & ");
    QStringList parts;
    for (const auto& client : context.clients) {
        if (!client)
            continue;
        const QString v = oneClient(*client, name, context.today);
        if (!v.isEmpty())
            parts.append(v);
    }
    // For FULLNAMES with clients "John Smith", a missing row and "Ann Lee", the result is "John
    // Smith and Ann Lee"; with no clients it is empty.
    return parts.join(separator);
}

LetterContext readLetterContext(db::Transaction& tx, const QString& fileNo, const QString& userName,
                                const QDate& today)
{
    LetterContext c;
    c.today = today;
    // CONTROL is read with no WHERE clause, so its first row serves as the company.
    c.company = readRow(tx, QStringLiteral("CONTROL"), {}, {});
    c.file = readRow(tx, QStringLiteral("TFILE"), QStringLiteral("WHERE FILENUMBER = ?"), {fileNo});
    c.user = readRow(tx, QStringLiteral("LUSER"), QStringLiteral("WHERE USERNAME = ?"), {userName});

    for (const QString& col : db::tableColumns(tx, QStringLiteral("CLIENT")))
        if (!isCredentialColumn(col))
            c.clientColumns.columns.append(col);
    QStringList select;
    for (const QString& col : c.clientColumns.columns)
        select.append(QStringLiteral("C.") + col);
    // The LEFT JOIN keeps a link whose client is gone. QM$FOUND is then NULL and the link becomes
    // an empty optional, which keeps REFNO positions aligned with the links. Client columns start
    // at index 1, after QM$FOUND.
    db::Statement st(tx, QStringLiteral("SELECT C.NUMBER AS QM$FOUND, %1 FROM VFXREF X LEFT JOIN CLIENT C ON "
                                        "C.NUMBER = X.CLIENTNO WHERE X.FILENO = ? ORDER BY X.NUMBER")
                             .arg(select.join(QStringLiteral(", "))));
    st.execute({fileNo});
    while (st.next()) {
        if (st.value(0).isNull()) {
            c.clients.append(std::nullopt);
            continue;
        }
        LetterRow client;
        client.columns = c.clientColumns.columns;
        for (int i = 0; i < client.columns.size(); ++i)
            client.values.insert(client.columns[i], st.value(i + 1));
        c.clients.append(client);
    }
    return c;
}

} // namespace qm::letters
