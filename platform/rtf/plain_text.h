#pragma once
// Text of a notes blob that is not rich text.
#include <QByteArray>
#include <QString>

namespace qm::rtf {

// Decodes a plain text blob: a UTF-8 or UTF-16 byte order mark decides;
// otherwise bytes that are valid UTF-8 are read as UTF-8 and anything else
// as windows-1252 (what the old Windows programs wrote). CR LF and lone CR
// become LF; NUL bytes are dropped.
QString decodePlainText(const QByteArray& bytes);

} // namespace qm::rtf
