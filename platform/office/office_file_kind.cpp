/*
 * Tells Word formats apart by leading bytes: officeFileKindOfFile reads at most eight bytes of a
 * file and passes them to officeFileKind, which tests the three signatures in order.
 */
#include "platform/office/office_file_kind.h"

#include <QFile>

namespace qm::office {

OfficeFileKind officeFileKind(const QByteArray& b)
{
    if (b.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return OfficeFileKind::Docx;
    if (b.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")))
        return OfficeFileKind::OleWord;
    if (b.startsWith(QByteArrayLiteral("{\\rtf")))
        return OfficeFileKind::Rtf;
    return OfficeFileKind::Unknown;
}

OfficeFileKind officeFileKindOfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return OfficeFileKind::Unknown;
    // Eight bytes covers the longest signature; a shorter read simply fails the longer prefix
    // tests and can still match a shorter one.
    return officeFileKind(f.read(8));
}

} // namespace qm::office
