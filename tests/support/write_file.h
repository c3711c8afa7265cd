#pragma once
// A file of the given bytes, made (or replaced) for a test; returns its path.
#include <QFile>
#include <QString>

namespace qm::test {

inline QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

} // namespace qm::test
