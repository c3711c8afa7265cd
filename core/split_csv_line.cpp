/*
 * Splits one line into fields in a single pass that tracks whether a field is open. Commas and
 * quotes both end an open field, and a quote also opens one.
 */
#include "core/split_csv_line.h"

namespace qm {

bool SplitCsvLine(const QString& line, QStringList& items)
{
    QString buffer;
    bool inField = false;
    for (const QChar c : line) {
        if (c == QLatin1Char(',')) {
            if (inField) {
                items << buffer;
                buffer.clear();
                inField = false;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quote also ends a field made of bare characters, so a"b gives "a" then "b".
            if (inField) {
                items << buffer;
                buffer.clear();
                inField = false;
            } else {
                inField = true;
            }
        } else {
            buffer += c;
            inField = true;
        }
    }
    // An opening quote with nothing after it leaves the buffer empty and adds no item.
    if (!buffer.isEmpty())
        items << buffer;
    return true;
}

} // namespace qm
