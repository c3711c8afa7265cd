#pragma once
// Reads rich text (RTF) into a QTextDocument: the subset the notes editor and
// the old Windows rich-edit control write - fonts, sizes, bold, italic,
// underline, strike-out, super- and subscript, colours, alignment, indents,
// paragraph spacing, tab stops, tabs, line and paragraph breaks - and skips
// what it does not show (style sheets, pictures, objects, document
// information, any \* destination). Input is untrusted: nesting, \bin
// lengths, input size, paragraphs and characters are bounded, and malformed
// input never fails - the reader keeps what it read.
#include <QByteArray>
#include <QString>

class QTextDocument;

namespace qm::rtf {

struct ReadLimits {
    int maxDepth = 256;                          // nested groups; deeper ones are skipped
    qsizetype maxInputBytes = 16 * 1024 * 1024;  // the rest of a longer input is not read
    int maxParagraphs = 100000;
    qsizetype maxCharacters = 4 * 1024 * 1024;   // characters of text put in the document
};

struct ReadReport {
    bool rtf = false;      // read as RTF; false when read as plain text
    bool damaged = false;  // unbalanced braces, a cut-off escape or control word, too deep nesting
    bool limited = false;  // a size limit stopped the reading; the document holds the part before it
};

// True when the bytes are rich text: "{\rtf" after an optional UTF-8 byte
// order mark and white space.
bool isRtf(const QByteArray& bytes);

// Replaces the document's content with the bytes read as RTF, or, when they
// are not RTF, as plain text (see decodePlainText). The document's undo
// history is cleared.
ReadReport readRtf(const QByteArray& bytes, QTextDocument& document, const ReadLimits& limits = {});

// The text alone of an RTF or plain text blob; paragraphs end in "\n"
// except the last.
QString rtfToPlainText(const QByteArray& bytes);

} // namespace qm::rtf
