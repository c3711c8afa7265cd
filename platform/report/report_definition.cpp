/*
 * Reads a JSON report definition into a ReportDefinition and refuses anything malformed by
 * throwing ReportError with the file name and the reason. parse checks the format number, then
 * reads the parameters, header, query, key, filters, groups, columns, totals, notes and field
 * formats in that order, so that later checks can look up the parameters and groups already read.
 * Each small helper reads one value of one JSON shape and throws on any other shape. Parameter and
 * group names are matched without regard to case.
 */
#include "platform/report/report_definition.h"

#include "platform/report/report_error.h"
#include "platform/report/report_sql.h"
#include "platform/report/report_template.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace qm::report {

namespace {

// Never returns: every failure of the definition ends here as ErrMalformed, with a message naming
// the file and the reason.
[[noreturn]] void malformed(const QString& file, const QString& why)
{
    throw ReportError(ErrMalformed, QStringLiteral("The report file %1 is not a valid report definition: %2")
                                        .arg(file, why));
}

// A missing or null key reads as empty unless it is required. Any value that is not text is
// refused, and a required text made only of spaces counts as empty.
QString stringOf(const QJsonObject& o, const char* key, const QString& file, bool required = false)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) {
        if (required)
            malformed(file, QStringLiteral("\"%1\" is missing.").arg(QLatin1String(key)));
        return {};
    }
    if (!v.isString())
        malformed(file, QStringLiteral("\"%1\" must be a text.").arg(QLatin1String(key)));
    if (required && v.toString().trimmed().isEmpty())
        malformed(file, QStringLiteral("\"%1\" is empty.").arg(QLatin1String(key)));
    return v.toString();
}

// Accepts a single text as a one-line list, or a list whose every entry is a text; a missing or
// null value gives an empty list.
QStringList linesOf(const QJsonValue& v, const char* what, const QString& file)
{
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isString())
        return {v.toString()};
    if (!v.isArray())
        malformed(file, QStringLiteral("\"%1\" must be a list of texts.").arg(QLatin1String(what)));
    QStringList out;
    for (const auto& e : v.toArray()) {
        if (!e.isString())
            malformed(file, QStringLiteral("\"%1\" must be a list of texts.").arg(QLatin1String(what)));
        out << e.toString();
    }
    return out;
}

// A missing or null key gives an empty array, so an optional list simply has no entries.
QJsonArray arrayOf(const QJsonObject& o, const char* key, const QString& file)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray())
        malformed(file, QStringLiteral("\"%1\" must be a list.").arg(QLatin1String(key)));
    return v.toArray();
}

QJsonObject objectIn(const QJsonValue& v, const char* what, const QString& file)
{
    if (!v.isObject())
        malformed(file, QStringLiteral("each entry of \"%1\" must be an object.").arg(QLatin1String(what)));
    return v.toObject();
}

// A letter or underscore, then letters, digits, underscores or dollar signs: "Acct_1$" passes,
// while "1st" and "due date" do not.
const QRegularExpression& identifier()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re;
}

ParamType paramTypeOf(const QString& s, const QString& file)
{
    // A missing type means text.
    if (s.isEmpty() || s == QLatin1String("text"))
        return ParamType::Text;
    if (s == QLatin1String("account"))
        return ParamType::Account;
    if (s == QLatin1String("date"))
        return ParamType::Date;
    if (s == QLatin1String("money"))
        return ParamType::Money;
    if (s == QLatin1String("integer"))
        return ParamType::Integer;
    malformed(file, QStringLiteral("unknown parameter type \"%1\".").arg(s));
}

WhenEmpty whenEmptyOf(const QString& s, const QString& file)
{
    // A missing whenEmpty gives WhenEmpty::Default.
    if (s.isEmpty())
        return WhenEmpty::Default;
    if (s == QLatin1String("today"))
        return WhenEmpty::Today;
    if (s == QLatin1String("earliest"))
        return WhenEmpty::Earliest;
    if (s == QLatin1String("latest"))
        return WhenEmpty::Latest;
    if (s == QLatin1String("null"))
        return WhenEmpty::Null;
    if (s == QLatin1String("required"))
        return WhenEmpty::Required;
    malformed(file, QStringLiteral("unknown \"whenEmpty\" \"%1\".").arg(s));
}

// Unlike the type and whenEmpty, the test has no default, and the caller reads it as required.
FilterTest filterTestOf(const QString& s, const QString& file)
{
    if (s == QLatin1String("nonzero"))
        return FilterTest::NonZero;
    if (s == QLatin1String("zero"))
        return FilterTest::Zero;
    if (s == QLatin1String("positive"))
        return FilterTest::Positive;
    if (s == QLatin1String("negative"))
        return FilterTest::Negative;
    malformed(file, QStringLiteral("unknown filter test \"%1\".").arg(s));
}

} // namespace

ReportDefinition ReportDefinition::load(const QString& path)
{
    // Messages about the parsed content name only the file name, while a failure to open gives the
    // full path.
    const QString name = QFileInfo(path).fileName();
    QFile f(path);
    // A folder or any other path that is not a file is reported the same way as a missing file.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        throw ReportError(ErrFileNotFound, QStringLiteral("Cannot open the report file %1.").arg(path));
    return parse(f.readAll(), name);
}

ReportDefinition ReportDefinition::parse(const QByteArray& json, const QString& file)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        malformed(file, QStringLiteral("%1 at offset %2.").arg(err.errorString()).arg(err.offset));
    if (!doc.isObject())
        malformed(file, QStringLiteral("the file must hold one object."));
    const QJsonObject o = doc.object();

    ReportDefinition d;
    d.fileName = file;
    // toInt(-1) turns a missing or non-number "format" into -1, so it fails just as any number
    // other than 1 does.
    if (o.value(QLatin1String("format")).toInt(-1) != 1)
        malformed(file, QStringLiteral("\"format\" must be 1."));
    d.title = stringOf(o, "title", file, true);
    const QString orientation = stringOf(o, "orientation", file);
    if (!orientation.isEmpty() && orientation != QLatin1String("portrait") &&
        orientation != QLatin1String("landscape"))
        malformed(file, QStringLiteral("\"orientation\" must be \"portrait\" or \"landscape\"."));
    d.landscape = orientation == QLatin1String("landscape");
    d.printer = stringOf(o, "printer", file);

    QSet<QString> names;
    for (const auto& v : arrayOf(o, "parameters", file)) {
        const QJsonObject p = objectIn(v, "parameters", file);
        ParamDef pd;
        pd.name = stringOf(p, "name", file, true);
        if (!identifier().match(pd.name).hasMatch())
            malformed(file, QStringLiteral("the parameter name \"%1\" is not a plain name.").arg(pd.name));
        // Names are stored in lower case, so "Start" and "start" count as the same parameter,
        // which matches the lookup in parameterIndex.
        if (names.contains(pd.name.toLower()))
            malformed(file, QStringLiteral("the parameter \"%1\" is defined twice.").arg(pd.name));
        names.insert(pd.name.toLower());
        pd.type = paramTypeOf(stringOf(p, "type", file), file);
        pd.prompt = stringOf(p, "prompt", file);
        // Without a prompt, the parameter's name is shown.
        if (pd.prompt.isEmpty())
            pd.prompt = pd.name;
        pd.whenEmpty = whenEmptyOf(stringOf(p, "whenEmpty", file), file);
        d.parameters.push_back(pd);
    }

    const QJsonValue header = o.value(QLatin1String("header"));
    // The header is optional; when present it must be an object, and its lines may be one text or
    // a list of texts.
    if (!header.isUndefined() && !header.isNull()) {
        if (!header.isObject())
            malformed(file, QStringLiteral("\"header\" must be an object."));
        d.company = stringOf(header.toObject(), "company", file);
        d.headerLines = linesOf(header.toObject().value(QLatin1String("lines")), "lines", file);
    }

    d.sql = stringOf(o, "sql", file, true);
    // Every placeholder must name a parameter (a refused query is reported when it runs).
    const BoundSql bound = bindNamedParameters(d.sql);
    // Parameters are read before the query so that each ":name" placeholder can be looked up here.
    for (const auto& p : bound.placeholders)
        if (d.parameterIndex(p.name) < 0)
            malformed(file, QStringLiteral("the query names the unknown parameter \":%1\".").arg(p.name));
    d.key = stringOf(o, "key", file);

    for (const auto& v : arrayOf(o, "filter", file)) {
        const QJsonObject f = objectIn(v, "filter", file);
        // Each filter needs both a field and a test.
        d.filters.push_back({stringOf(f, "field", file, true), filterTestOf(stringOf(f, "test", file, true), file)});
    }

    for (const auto& v : arrayOf(o, "groups", file)) {
        const QJsonObject g = objectIn(v, "groups", file);
        d.groups.push_back({stringOf(g, "field", file, true), stringOf(g, "header", file), stringOf(g, "footer", file)});
    }

    const QJsonArray cols = arrayOf(o, "columns", file);
    // A definition needs at least one column.
    if (cols.isEmpty())
        malformed(file, QStringLiteral("\"columns\" is missing or empty."));
    for (const auto& v : cols) {
        const QJsonObject c = objectIn(v, "columns", file);
        ColumnDef cd;
        cd.field = stringOf(c, "field", file, true);
        cd.title = stringOf(c, "title", file);
        cd.format = stringOf(c, "format", file);
        const QJsonValue w = c.value(QLatin1String("width"));
        // Unlike the other keys, a null width is refused: only a missing width keeps ColumnDef's
        // default, and a present one must be a JSON number whose integer value is above zero.
        if (!w.isUndefined()) {
            if (!w.isDouble() || w.toInt() <= 0)
                malformed(file, QStringLiteral("the width of \"%1\" must be a positive number.").arg(cd.field));
            cd.width = w.toInt();
        }
        cd.align = stringOf(c, "align", file);
        if (!cd.align.isEmpty() && cd.align != QLatin1String("left") && cd.align != QLatin1String("right") &&
            cd.align != QLatin1String("center"))
            malformed(file, QStringLiteral("the alignment of \"%1\" must be left, right or center.").arg(cd.field));
        // Any "sum" value that is not a boolean counts as false.
        cd.sum = c.value(QLatin1String("sum")).toBool(false);
        const QJsonValue rv = c.value(QLatin1String("running"));
        if (!rv.isUndefined() && !rv.isNull()) {
            if (!rv.isObject())
                malformed(file, QStringLiteral("\"running\" of \"%1\" must be an object.").arg(cd.field));
            const QJsonObject r = rv.toObject();
            // The four texts are credit, debit, opening and resetOn, in that order; all are
            // optional here and are checked below.
            RunningDef rd{stringOf(r, "credit", file), stringOf(r, "debit", file), stringOf(r, "opening", file),
                          stringOf(r, "resetOn", file)};
            if (rd.credit.isEmpty() && rd.debit.isEmpty())
                malformed(file, QStringLiteral("the running balance \"%1\" needs a credit or a debit field.")
                                    .arg(cd.field));
            // Groups are read before the columns, so resetOn can be checked here against their
            // fields.
            if (!rd.resetOn.isEmpty() && d.groupIndex(rd.resetOn) < 0)
                malformed(file, QStringLiteral("the running balance \"%1\" resets on \"%2\", which is no group.")
                                    .arg(cd.field, rd.resetOn));
            // An opening that starts with "?" names a parameter, so "?start" needs a parameter
            // called start; any other opening is not checked here.
            if (rd.opening.startsWith(QLatin1Char('?')) && d.parameterIndex(rd.opening.mid(1)) < 0)
                malformed(file, QStringLiteral("the running balance \"%1\" opens with the unknown parameter \"%2\".")
                                    .arg(cd.field, rd.opening));
            // A column is either summed or a running balance, never both.
            if (cd.sum)
                malformed(file, QStringLiteral("the running balance \"%1\" cannot also be summed.").arg(cd.field));
            cd.running = rd;
        }
        d.columns.push_back(cd);
    }

    const QJsonValue totals = o.value(QLatin1String("totals"));
    if (!totals.isUndefined() && !totals.isNull()) {
        if (!totals.isObject())
            malformed(file, QStringLiteral("\"totals\" must be an object."));
        // A "totals" object, even an empty one, turns the totals row on; its label is optional.
        d.totals = true;
        d.totalsLabel = stringOf(totals.toObject(), "label", file);
    }
    d.notes = linesOf(o.value(QLatin1String("notes")), "notes", file);
    const QJsonValue ff = o.value(QLatin1String("fieldFormats"));
    if (!ff.isUndefined() && !ff.isNull()) {
        if (!ff.isObject())
            malformed(file, QStringLiteral("\"fieldFormats\" must be an object of field names and formats."));
        const QJsonObject m = ff.toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!it.value().isString())
                malformed(file, QStringLiteral("the format of \"%1\" must be a text.").arg(it.key()));
            // Each entry pairs a field name with its format text.
            d.fieldFormats.push_back({it.key(), it.value().toString()});
        }
    }

    // Every free text that can carry "?name" references is checked against the parameters: the
    // header lines, notes, company, totals label, and each group's header and footer.
    QStringList texts = d.headerLines + d.notes;
    texts << d.company << d.totalsLabel;
    for (const auto& g : d.groups)
        texts << g.header << g.footer;
    for (const auto& t : texts)
        for (const auto& p : templateParams(t))
            if (d.parameterIndex(p) < 0)
                malformed(file, QStringLiteral("the text \"%1\" names the unknown parameter \"?%2\".").arg(t, p));
    return d;
}

// A linear search that returns the first case-insensitive match, or -1 when no parameter has the
// name.
int ReportDefinition::parameterIndex(const QString& name) const
{
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Searches the groups by field name the same way, giving -1 when there is no match.
int ReportDefinition::groupIndex(const QString& field) const
{
    for (int i = 0; i < groups.size(); ++i)
        if (groups[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace qm::report
