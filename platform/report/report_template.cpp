/*
 * Expands report texts that hold brace references and lists the names they refer to. scan does the
 * one parse that all three public functions share: it sends plain text to one callback and each
 * parsed reference to another. expandTemplate resolves each reference through the caller's param
 * and field functions or the row count, while templateFields and templateParams only collect
 * names.
 */
#include "platform/report/report_template.h"

namespace qm::report {

namespace {

struct Ref {
    QString name;     // with its "?" or "#"
    QString fallback;
    bool hasFallback = false;
};

// Calls `literal` with plain text and `ref` with each reference.
template <typename L, typename R>
void scan(const QString& tpl, L literal, R ref)
{
    const int n = static_cast<int>(tpl.size());
    int i = 0;
    while (i < n) {
        const QChar c = tpl[i];
        if (c == QLatin1Char('{') && i + 1 < n && tpl[i + 1] == QLatin1Char('{')) {
            literal(QStringLiteral("{"));
            i += 2;
        } else if (c == QLatin1Char('}') && i + 1 < n && tpl[i + 1] == QLatin1Char('}')) {
            literal(QStringLiteral("}"));
            i += 2;
        } else if (c == QLatin1Char('{')) {
            const int end = static_cast<int>(tpl.indexOf(QLatin1Char('}'), i + 1));
            if (end < 0) {
                literal(tpl.mid(i));
                return;
            }
            const QString body = tpl.mid(i + 1, end - i - 1);
            Ref r;
            const int bar = static_cast<int>(body.indexOf(QLatin1Char('|')));
            // The name is trimmed but the fallback is not: "{ NAME | none}" refers to NAME with
            // the fallback " none".
            r.name = (bar < 0 ? body : body.left(bar)).trimmed();
            if (bar >= 0) {
                r.hasFallback = true;
                r.fallback = body.mid(bar + 1);
            }
            ref(r);
            i = end + 1;
        } else {
            literal(QString(c));
            ++i;
        }
    }
}

// "#count:file:files" -> "1 file", "2 files" (a missing plural adds "s").
QString countedText(const QString& name, qint64 count)
{
    // Parts beyond the third are ignored; "#count:box" with a count of 3 gives "3 boxs".
    const QStringList parts = name.split(QLatin1Char(':'));
    const QString one = parts.value(1);
    const QString many = parts.size() > 2 ? parts.value(2) : one + QLatin1Char('s');
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

ExpandedText expandTemplate(const QString& tpl, const TemplateValues& values)
{
    ExpandedText out;
    scan(
        tpl, [&](const QString& s) { out.text += s; },
        [&](const Ref& r) {
            QString v;
            if (r.name.startsWith(QLatin1Char('?')))
                v = values.param ? values.param(r.name.mid(1)) : QString();
            else if (r.name == QLatin1String("#count"))
                v = QString::number(values.count);
            else if (r.name.startsWith(QLatin1String("#count:")))
                v = countedText(r.name, values.count);
            else
                v = values.field ? values.field(r.name) : QString();
            ++out.references;
            if (!v.trimmed().isEmpty())
                out.allEmpty = false;
            // A blank value counts as empty: "{NAME|none}" with NAME "  " gives "none" and leaves
            // allEmpty true, while {#count} yields digits even at zero and so clears it.
            out.text += (v.trimmed().isEmpty() && r.hasFallback) ? r.fallback : v;
        });
    return out;
}

QStringList templateFields(const QString& tpl)
{
    QStringList out;
    scan(
        tpl, [](const QString&) {},
        [&](const Ref& r) {
            // Names keep their order of appearance, repeats included.
            if (!r.name.startsWith(QLatin1Char('?')) && !r.name.startsWith(QLatin1Char('#')))
                out << r.name;
        });
    return out;
}

QStringList templateParams(const QString& tpl)
{
    QStringList out;
    scan(
        tpl, [](const QString&) {},
        [&](const Ref& r) {
            if (r.name.startsWith(QLatin1Char('?')))
                out << r.name.mid(1);
        });
    return out;
}

} // namespace qm::report
