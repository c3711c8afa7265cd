/*
 * Builds minimal .docx or .dotx packages in memory for tests. makeDocx writes the content types,
 * the package relationships, optional header and footer parts with their relationships, and a
 * document.xml around the given body, then packs everything with DocxPackage. The other helpers
 * return WordprocessingML fragments (runs, complex and form text fields, text boxes, paragraphs)
 * to compose that body. Text and field codes are escaped, while `props` is raw XML placed inside
 * w:rPr.
 */
#include "docx_fixture.h"

#include "platform/office/docx_package.h"

namespace qm::test {

namespace {
// toHtmlEscaped replaces &, <, > and " with entities, so text such as "A&B" cannot break the XML.
QString esc(const QString& s) { return s.toHtmlEscaped(); }
// Empty props give no w:rPr element at all, not an empty one.
QString rpr(const QString& props) { return props.isEmpty() ? QString() : QStringLiteral("<w:rPr>%1</w:rPr>").arg(props); }
} // namespace

QByteArray makeDocx(const QString& bodyXml, bool asTemplate)
{
    return makeDocx(bodyXml, asTemplate, {});
}

QByteArray makeDocx(const QString& bodyXml, bool asTemplate, const DocxStories& stories)
{
    // asTemplate changes only the main part's content type in [Content_Types].xml.
    const QString mainType = asTemplate
        ? QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml")
        : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    // Declared on the root of document.xml and of each header or footer part; textBox needs the mc
    // and wps prefixes.
    const QString ns = QStringLiteral(R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                                      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
                                      R"(xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape")");
    const QString xmlHead = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
    QString overrides, relationships;
    office::DocxPackage pkg;
    // Holds references to the stories' strings; an empty story adds no part, override or
    // relationship.
    const struct {
        const QString& inner;
        const char* kind;
    } sides[] = {{stories.header, "header"}, {stories.footer, "footer"}};
    for (const auto& side : sides) {
        if (side.inner.isEmpty())
            continue;
        const QString kind = QString::fromLatin1(side.kind);
        const QString element = kind == QLatin1String("header") ? QStringLiteral("w:hdr") : QStringLiteral("w:ftr");
        // Gives "header1.xml" or "footer1.xml", with fixed ids rId1 for the header and rId2 for
        // the footer. These sit in document.xml.rels, apart from the rId1 in _rels/.rels.
        const QString part = kind + QStringLiteral("1.xml");
        overrides += QStringLiteral(R"(<Override PartName="/word/%1" ContentType="application/)"
                                    R"(vnd.openxmlformats-officedocument.wordprocessingml.%2+xml"/>)")
                         .arg(part, kind);
        relationships += QStringLiteral(R"(<Relationship Id="rId%1" Type="http://schemas.openxmlformats.org/)"
                                        R"(officeDocument/2006/relationships/%2" Target="%3"/>)")
                             .arg(kind == QLatin1String("header") ? QStringLiteral("1") : QStringLiteral("2"), kind,
                                  part);
        pkg.setPart(QStringLiteral("word/") + part,
                    (xmlHead + QStringLiteral("<%1 %2>%3</%1>").arg(element, ns, side.inner)).toUtf8());
    }
    pkg.setPart(QStringLiteral("[Content_Types].xml"),
                QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                               R"(<Default Extension="xml" ContentType="application/xml"/>)"
                               R"(<Override PartName="/word/document.xml" ContentType="%1"/>%2</Types>)")
                    .arg(mainType, overrides)
                    .toUtf8());
    pkg.setPart(QStringLiteral("_rels/.rels"),
                QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                           R"(</Relationships>)"));
    // document.xml.rels is written only when a header or footer was given.
    if (!relationships.isEmpty())
        pkg.setPart(QStringLiteral("word/_rels/document.xml.rels"),
                    (xmlHead +
                     QStringLiteral(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)") +
                     relationships + QStringLiteral("</Relationships>"))
                        .toUtf8());
    pkg.setPart(QStringLiteral("word/document.xml"),
                (xmlHead + QStringLiteral("<w:document %1><w:body>").arg(ns) + bodyXml +
                 QStringLiteral("</w:body></w:document>"))
                    .toUtf8());
    return pkg.toBytes();
}

QString textBox(const QString& paragraphs)
{
    // The same paragraphs go in both the wps Choice and the VML Fallback, since arg fills every
    // %1; a reader taking either branch sees the text.
    return QStringLiteral("<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:wsp><wps:txbx>"
                          "<w:txbxContent>%1</w:txbxContent></wps:txbx></wps:wsp></w:drawing></mc:Choice>"
                          "<mc:Fallback><w:pict><w:txbxContent>%1</w:txbxContent></w:pict></mc:Fallback>"
                          "</mc:AlternateContent></w:r>")
        .arg(paragraphs);
}

QString textRun(const QString& text, const QString& props)
{
    // xml:space="preserve" keeps leading and trailing spaces in the run's text.
    return QStringLiteral(R"(<w:r>%1<w:t xml:space="preserve">%2</w:t></w:r>)").arg(rpr(props), esc(text));
}

QString complexField(const QString& code, const QString& result, const QString& props)
{
    // Emits begin, instrText, separate, the optional result run and end, each in its own run with
    // the same properties. An empty result leaves nothing between separate and end.
    return QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="begin"/></w:r>)"
                          R"(<w:r>%1<w:instrText xml:space="preserve">%2</w:instrText></w:r>)"
                          R"(<w:r>%1<w:fldChar w:fldCharType="separate"/></w:r>)")
               .arg(rpr(props), esc(code))
        + (result.isEmpty() ? QString() : textRun(result, props))
        + QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="end"/></w:r>)").arg(rpr(props));
}

QString formTextField(const QString& name, const QString& result, const QString& props)
{
    // The field name goes in ffData; the result run is always emitted, with an empty w:t when
    // `result` is empty.
    return QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="%2"/>)"
                          R"(<w:enabled/><w:calcOnExit w:val="0"/><w:textInput/></w:ffData></w:fldChar></w:r>)"
                          R"(<w:r>%1<w:instrText xml:space="preserve"> FORMTEXT </w:instrText></w:r>)"
                          R"(<w:r>%1<w:fldChar w:fldCharType="separate"/></w:r>)")
               .arg(rpr(props), esc(name))
        + textRun(result, props) + QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="end"/></w:r>)").arg(rpr(props));
}

// `inner` is inserted as XML, unescaped.
QString paragraph(const QString& inner) { return QStringLiteral("<w:p>%1</w:p>").arg(inner); }

} // namespace qm::test
