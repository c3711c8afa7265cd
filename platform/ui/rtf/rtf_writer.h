#pragma once
// Writes a QTextDocument as rich text (RTF), in the form the old Windows
// rich-edit control wrote: code page 1252, a font table, a colour table when
// colours are used, then each paragraph as \pard, its alignment (\ql is the
// default), indents (\li \ri \fi), spacing (\sb \sa) and tab stops, its runs
// of text with the changes of font, size, bold, italic, underline,
// strike-out, super/subscript and colour, and \par. Tabs, line breaks and the
// special spaces and hyphens become control words; other characters outside
// ASCII become \'hh when windows-1252 holds them, else \uN with "?" as the
// fallback. Pictures and other objects are left out; tables and lists are
// written as their paragraphs.
#include <QByteArray>

class QTextDocument;

namespace qm::rtf {

QByteArray writeRtf(const QTextDocument& document);

} // namespace qm::rtf
