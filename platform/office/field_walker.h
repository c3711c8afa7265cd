#pragma once
// The one walker over the fields of a Word document's main text, shared by
// the document merge and the template field scan.
//
// It finds, in document order, every top-level field: complex fields (begin,
// separate and end marks, split over any number of runs and paragraphs),
// simple fields (w:fldSimple) and form fields (FORMTEXT and friends). A field
// nested inside another one belongs to its outer field. The displayed text of
// a field is the text of its result, without field codes; a field without a
// result shows empty text.
#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace qm::office {

enum class FieldKind { Complex, Simple, FormText, FormCheckBox, FormDropDown };

struct DocField {
    FieldKind kind = FieldKind::Complex;
    QString code;      // the field's instruction, trimmed ("FORMTEXT", "DATE \\@ ...")
    QString text;      // the displayed text
    QString formName;  // a form field's bookmark name
};

// Where a field lies in the XML.
struct FieldLocation {
    pugi::xml_node first;      // run holding the begin mark, or the w:fldSimple element
    pugi::xml_node last;       // run holding the end mark (first, for a simple field)
    pugi::xml_node beginMark;  // the w:fldChar elements; null for a simple field
    pugi::xml_node endMark;
    pugi::xml_node styleRun;   // the run whose properties the displayed text has
};

struct WalkedField {
    DocField field;
    FieldLocation where;
};

// Element names of the WordprocessingML namespace as this document spells them.
struct WordNames {
    explicit WordNames(const pugi::xml_node& root);
    std::string prefix;  // "w:" usually
    std::string n(const char* local) const { return prefix + local; }
};

// Walks the main text below `body` (the document's w:body, or any element).
std::vector<WalkedField> walkFields(const pugi::xml_node& body, const WordNames& w);

// The fields inside the text boxes below `root`, in document order; the copy
// of a text box kept for older readers (mc:Fallback) is left out. The main
// text's walk passes over text boxes, so merging never reaches these.
std::vector<WalkedField> walkTextBoxFields(const pugi::xml_node& root, const WordNames& w);

// The fields of a main document part (word/document.xml); empty on bad XML.
std::vector<DocField> listFields(const QByteArray& documentXml, QString* error = nullptr);

// Word XML nested deeper than this is refused: the walks over a document's
// text go down one call per level, and a crafted file of a few kilobytes can
// nest hundreds of thousands of levels. Real letters stay below a few dozen.
constexpr int kMaxWordDepth = 256;

// Parses a Word XML part (keeping blank text, which is content in w:t). False,
// with the reason, on bad XML or XML nested deeper than kMaxWordDepth.
bool loadWordXml(pugi::xml_document& doc, const QByteArray& xml, QString* error = nullptr);

} // namespace qm::office
