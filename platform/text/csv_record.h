#pragma once
// One record of a standard comma-separated file: a field may be enclosed in
// double quotes, which then hold commas and doubled quotes ("" for one "),
// and empty fields are kept. Unlike the main window's SplitCsvLine, which
// keeps the old splitting, this is the reader for files made by other
// programs (spreadsheets export "Sydney, CBD" and O'Connor this way).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qm::text {

// The fields of one line (no line break inside it). A quoted field that is
// never closed runs to the end of the line.
QStringList readCsvRecord(const QString& line);

// The text of a file's bytes: a UTF-8 byte-order mark is dropped; bytes that
// are valid UTF-8 are read as such, anything else as code page 1252.
QString decodeTextFile(const QByteArray& bytes);

// The lines of a text: LF or CRLF (a lone CR too) end a line; a final line
// break does not start another line.
QStringList textLines(const QString& text);

} // namespace qm::text
