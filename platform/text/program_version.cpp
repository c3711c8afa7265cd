/*
 * Brings version texts of one to four dot-separated unsigned numbers to a four-part form, so equal
 * versions compare equal as text. Any other text is kept as it is, trimmed.
 */
#include "platform/text/program_version.h"

#include <QStringList>

namespace qm {

QString normalizedVersion(const QString& version)
{
    const QString t = version.trimmed();
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4)
        return t;
    QStringList out;
    for (const QString& p : parts) {
        bool ok = false;
        const uint n = p.toUInt(&ok);
        if (!ok || p.isEmpty() || p.startsWith(QLatin1Char('+')))
            return t;
        out << QString::number(n);
    }
    while (out.size() < 4)
        out << QStringLiteral("0");
    return out.join(QLatin1Char('.'));
}

QString programVersion()
{
    return normalizedVersion(QStringLiteral(QUILLMAR_VERSION));
}

bool sameVersion(const QString& a, const QString& b)
{
    return normalizedVersion(a) == normalizedVersion(b);
}

} // namespace qm
