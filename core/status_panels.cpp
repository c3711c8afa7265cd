/*
 * Computes the status-bar panel widths and formats the file and clock texts shown in them.
 */
#include "core/status_panels.h"

#include <QLocale>

#include <algorithm>

namespace qm {

QList<int> statusPanelWidths(int windowWidth)
{
    QList<int> w{320, 50, 100, 100, 100, 160};
    if (windowWidth < 800)
        w[0] = std::max(0, windowWidth - 458);
    return w;
}

QString fileStatusText(const QString& prefix, const QString& number, const QString& description)
{
    return QStringLiteral("File: [") + prefix.trimmed() + number.trimmed() + QStringLiteral("] ") +
           description.trimmed();
}

QString statusClockText(const QDateTime& t)
{
    // The C locale keeps the day and month names in English whatever the system locale is.
    const QLocale c = QLocale::c();
    return c.toString(t, QStringLiteral("HH:mm")) + c.toString(t.date(), QStringLiteral("   ddd, dd MMM yyyy"));
}

} // namespace qm
