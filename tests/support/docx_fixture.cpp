#include "docx_fixture.h"

#include "platform/office/docx_package.h"

namespace qm::test {

namespace {
QString esc(const QString& s) { return s.toHtmlEscaped(); }
QString rpr(const QString& props) { return props.isEmpty() ? QString() : QStringLiteral("<w:rPr>%1</w:rPr>").arg(props); }
} // namespace

QByteArray makeDocx(const QString& bodyXml, bool asTemplate)
{
    const QString mainType = asTemplate
        ? QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml")
        : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    office::DocxPackage pkg;
    pkg.setPart(QStringLiteral("[Content_Types].xml"),
                QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                               R"(<Default Extension="xml" ContentType="application/xml"/>)"
                               R"(<Override PartName="/word/document.xml" ContentType="%1"/></Types>)")
                    .arg(mainType)
                    .toUtf8());
    pkg.setPart(QStringLiteral("_rels/.rels"),
                QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                           R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
                           R"(</Relationships>)"));
    pkg.setPart(QStringLiteral("word/document.xml"),
                (QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                                R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><w:body>)")
                 + bodyXml + QStringLiteral("</w:body></w:document>"))
                    .toUtf8());
    return pkg.toBytes();
}

QString textRun(const QString& text, const QString& props)
{
    return QStringLiteral(R"(<w:r>%1<w:t xml:space="preserve">%2</w:t></w:r>)").arg(rpr(props), esc(text));
}

QString complexField(const QString& code, const QString& result, const QString& props)
{
    return QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="begin"/></w:r>)"
                          R"(<w:r>%1<w:instrText xml:space="preserve">%2</w:instrText></w:r>)"
                          R"(<w:r>%1<w:fldChar w:fldCharType="separate"/></w:r>)")
               .arg(rpr(props), esc(code))
        + (result.isEmpty() ? QString() : textRun(result, props))
        + QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="end"/></w:r>)").arg(rpr(props));
}

QString formTextField(const QString& name, const QString& result, const QString& props)
{
    return QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="begin"><w:ffData><w:name w:val="%2"/>)"
                          R"(<w:enabled/><w:calcOnExit w:val="0"/><w:textInput/></w:ffData></w:fldChar></w:r>)"
                          R"(<w:r>%1<w:instrText xml:space="preserve"> FORMTEXT </w:instrText></w:r>)"
                          R"(<w:r>%1<w:fldChar w:fldCharType="separate"/></w:r>)")
               .arg(rpr(props), esc(name))
        + textRun(result, props) + QStringLiteral(R"(<w:r>%1<w:fldChar w:fldCharType="end"/></w:r>)").arg(rpr(props));
}

QString paragraph(const QString& inner) { return QStringLiteral("<w:p>%1</w:p>").arg(inner); }

} // namespace qm::test
