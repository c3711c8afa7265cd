#pragma once
// A Word document in memory (".docx"): its fields can be read, replaced by
// text or removed, and the result saved to bytes. Old ".doc"/".dot" files are
// turned into ".docx" by the office service before they get here.
#include "platform/office/field_walker.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm::office {

// `text` without the characters that XML 1.0 cannot carry (C0 controls other
// than tab, line feed and carriage return, U+FFFE, U+FFFF and lone
// surrogates): a document holding one, even written as a character
// reference, is no longer a document any word processor opens.
QString xmlCharactersOf(const QString& text);

class WordDocument {
public:
    // Reads ".docx" (or ".dotx") bytes.
    static std::optional<WordDocument> fromDocx(const QByteArray& bytes, QString* error = nullptr);
    // A new document with one empty paragraph.
    static WordDocument newEmpty();

    WordDocument(WordDocument&&) noexcept;
    WordDocument& operator=(WordDocument&&) noexcept;
    ~WordDocument();

    // The fields of the main text in document order, as found when the
    // document was read (or at the last rescan). Replacing a field does not
    // renumber the others: field k stays field k, like stepping from one field
    // to the next in the word processor.
    const std::vector<DocField>& fields() const;
    int fieldCount() const;
    // The fields showing text that lie outside the main text, which fields()
    // and merging leave alone: those of the headers and footers, then those
    // in the main text's text boxes.
    std::vector<DocField> fieldsOutsideMainText() const;
    // Puts `text` in place of field `index`, in the formatting of the field's
    // displayed text. Tabs and line ends in the text become tabs and line
    // breaks. False when there is no such field or it was replaced already.
    bool replaceField(int index, const QString& text);
    // Removes field `index` with its displayed text.
    bool removeField(int index);
    // Finds the fields again (after replacements the remaining ones get new numbers).
    void rescan();

    // A document, not a template: a template's content type becomes that of a
    // document and any macro project is dropped.
    void makeDocument();

    // The main text with paragraphs ended by "\n" (field results included, field codes not).
    QString plainText() const;
    QByteArray toDocx(QString* error = nullptr) const;

private:
    WordDocument();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace qm::office
