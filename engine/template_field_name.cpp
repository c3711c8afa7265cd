/*
 * Splits a template field text into a name and an optional width: "(Amount:12)" gives "Amount" and
 * 12, while "(Amount:x)" or "(Amount:-3)" leaves width unset and widthValid false.
 */
#include "engine/template_field_name.h"

namespace qm::trust {

TemplateFieldName parseTemplateFieldText(const QString& text)
{
    QString inner = text;
    if (inner.startsWith(QLatin1Char('(')))
        inner = inner.mid(1, inner.size() - 2);
    TemplateFieldName f;
    const qsizetype colon = inner.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        f.name = inner;
        return f;
    }
    f.name = inner.left(colon);
    bool ok = false;
    const int w = inner.mid(colon + 1).trimmed().toInt(&ok);
    f.widthValid = ok && w >= 0;
    if (f.widthValid)
        f.width = w;
    return f;
}

} // namespace qm::trust
