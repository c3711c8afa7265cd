#pragma once
#include <QString>
#include <QStringList>

namespace qm {

// Splits a line of comma-separated text into `items` (appending). Quotes,
// single or double, only delimit fields and are dropped; a comma right after
// another comma or a closing quote gives no item; "" gives an empty item.
bool SplitCsvLine(const QString& line, QStringList& items);

} // namespace qm
