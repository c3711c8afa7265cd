#pragma once
// Small ".docx" files built in the tests, and pieces of their XML.
#include <QByteArray>
#include <QString>

namespace qm::test {

// A package holding `bodyXml` as the content of w:body.
QByteArray makeDocx(const QString& bodyXml, bool asTemplate = false);

// The stories beside the main text: the inner XML (paragraphs) of one
// header and one footer part, each left out when empty.
struct DocxStories {
    QString header;
    QString footer;
};
QByteArray makeDocx(const QString& bodyXml, bool asTemplate, const DocxStories& stories);

// A floating text box holding `paragraphs`, as a run; like Word, it carries
// a copy of the box for older readers (mc:Fallback).
QString textBox(const QString& paragraphs);

// A run of text; `props` is the inner XML of w:rPr ("<w:b/>").
QString textRun(const QString& text, const QString& props = {});
// A complex field in one paragraph's runs: begin, code, separate, result, end.
QString complexField(const QString& code, const QString& result, const QString& props = {});
// A text form field showing `result` (the bracketed name of a template).
QString formTextField(const QString& name, const QString& result, const QString& props = {});
QString paragraph(const QString& inner);

} // namespace qm::test
