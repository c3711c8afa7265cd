#pragma once
// Zip archives built in the tests, with whatever entry names a test needs
// (unchecked, so hostile names and links can be made too).
#include <QByteArray>

#include <vector>

namespace qm::test {

struct ZipEntry {
    QByteArray name;
    QByteArray data;
    bool link = false; // a Unix symbolic link whose target is `data`
};

QByteArray makeZip(const std::vector<ZipEntry>& entries);
// An archive without entries (libzip writes none itself).
QByteArray emptyZip();

} // namespace qm::test
