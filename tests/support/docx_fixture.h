#pragma once
// Small ".docx" files built in the tests, and pieces of their XML.
#include <QByteArray>
#include <QString>

namespace qm::test {

// A package holding `bodyXml` as the content of w:body.
QByteArray makeDocx(const QString& bodyXml, bool asTemplate = false);

// A run of text; `props` is the inner XML of w:rPr ("<w:b/>").
QString textRun(const QString& text, const QString& props = {});
// A complex field in one paragraph's runs: begin, code, separate, result, end.
QString complexField(const QString& code, const QString& result, const QString& props = {});
// A text form field showing `result` (the bracketed name of a template).
QString formTextField(const QString& name, const QString& result, const QString& props = {});
QString paragraph(const QString& inner);

} // namespace qm::test
