#pragma once
// Word files are told apart by their first bytes, never by their names.
#include <QByteArray>
#include <QString>

namespace qm::office {

enum class OfficeFileKind {
    Docx,     // a zip package ("PK"): ".docx", ".dotx"
    OleWord,  // an OLE compound file (D0 CF 11 E0): old ".doc", ".dot"
    Rtf,      // "{\rtf"
    Unknown,
};

OfficeFileKind officeFileKind(const QByteArray& firstBytes);
// Reads the first bytes of a file; Unknown when it cannot be read.
OfficeFileKind officeFileKindOfFile(const QString& path);

} // namespace qm::office
