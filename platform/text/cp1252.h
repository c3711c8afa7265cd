#pragma once
// Windows code page 1252, the 8-bit text of old printer templates.
#include <QByteArray>
#include <QString>

namespace qm::text {

// Characters the code page lacks become '?'.
QByteArray toCp1252(const QString& s);
QString fromCp1252(const QByteArray& bytes);

} // namespace qm::text
