#include "platform/office/word_document.h"

#include "platform/office/docx_package.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace qm::office {

// Keeps only the characters XML 1.0 allows and drops the rest instead of escaping them: "A\x01B"
// becomes "AB". A surrogate pair is kept whole, while a lone surrogate lies outside both allowed
// ranges and is dropped.
QString xmlCharactersOf(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(c).append(text.at(i + 1)); // U+10000 to U+10FFFF
            ++i;
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        if (allowed)
            out.append(c);
    }
    return out;
}

namespace {

// The smallest package newEmpty builds: content types, the package relationship to
// word/document.xml, and a body with one empty paragraph and a section setting.
const char* const kEmptyContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";
const char* const kEmptyRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";
const char* const kEmptyDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p/>)"
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>)"
    R"(</w:body></w:document>)";

// The main document part named by the package relationships.
QString mainPartName(const DocxPackage& pkg)
{
    pugi::xml_document rels;
    const QByteArray data = pkg.part(QStringLiteral("_rels/.rels"));
    if (rels.load_buffer(data.constData(), static_cast<size_t>(data.size()))) {
        for (pugi::xml_node r : rels.document_element().children()) {
            const std::string type = r.attribute("Type").value();
            // Only the ending of the relationship type is compared, so any namespace before
            // "/officeDocument" matches; leading slashes are stripped from the target and a target
            // the package lacks is skipped, leaving word/document.xml as the fallback.
            if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
                QString target = QString::fromUtf8(r.attribute("Target").value());
                while (target.startsWith(QLatin1Char('/')))
                    target.remove(0, 1);
                if (pkg.has(target))
                    return target;
            }
        }
    }
    return QStringLiteral("word/document.xml");
}

bool isPropertyElement(pugi::xml_node n)
{
    const char* name = n.name();
    const char* colon = std::strchr(name, ':');
    const std::string local = colon ? colon + 1 : name;
    // A local name ending in "Pr", such as "rPr" from "w:rPr", or tblGrid counts as a property
    // element; these are kept when content around them is removed, so a cut-down paragraph, run or
    // table keeps its properties. "Pr" alone does not count.
    return (local.size() > 2 && local.compare(local.size() - 2, 2, "Pr") == 0) || local == "tblGrid";
}

void removeFollowing(pugi::xml_node n)
{
    // n itself stays; only the siblings after it that are not property elements go.
    // removePreceding is the mirror image.
    for (pugi::xml_node s = n.next_sibling(); s;) {
        pugi::xml_node next = s.next_sibling();
        if (!isPropertyElement(s))
            n.parent().remove_child(s);
        s = next;
    }
}

void removePreceding(pugi::xml_node n)
{
    for (pugi::xml_node s = n.previous_sibling(); s;) {
        pugi::xml_node prev = s.previous_sibling();
        if (!isPropertyElement(s))
            n.parent().remove_child(s);
        s = prev;
    }
}

// The header and footer parts of the main part, in the order its
// relationships name them.
QStringList headerAndFooterParts(const DocxPackage& pkg, const QString& mainPart)
{
    const qsizetype slash = mainPart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : mainPart.left(slash + 1);
    // For "word/document.xml" this gives "word/_rels/document.xml.rels"; a part with no folder
    // gives "_rels/<name>.rels".
    const QString relsName = folder + QStringLiteral("_rels/") + mainPart.mid(slash + 1) + QStringLiteral(".rels");
    QStringList parts;
    pugi::xml_document rels;
    const QByteArray data = pkg.part(relsName);
    if (!rels.load_buffer(data.constData(), static_cast<size_t>(data.size())))
        return parts;
    for (pugi::xml_node r : rels.document_element().children()) {
        const std::string type = r.attribute("Type").value();
        const auto endsWith = [&](const char* tail) {
            const size_t n = std::strlen(tail);
            return type.size() >= n && type.compare(type.size() - n, n, tail) == 0;
        };
        if (!endsWith("/header") && !endsWith("/footer"))
            continue;
        // External targets point outside the package and have no part to read.
        if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            continue;
        QString target = QString::fromUtf8(r.attribute("Target").value());
        // A target starting with "/" is package-absolute; any other is relative to the main part's
        // folder and cleaned, so "header1.xml" becomes "word/header1.xml". A part named twice is
        // listed once.
        target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QDir::cleanPath(folder + target);
        if (pkg.has(target) && !parts.contains(target))
            parts.append(target);
    }
    return parts;
}

struct StringWriter : pugi::xml_writer {
    // Collects pugixml output in memory so it can be stored as a part.
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

// used runs parallel to walked, and fields is the public copy of the walked fields without their
// locations.
struct WordDocument::Impl {
    DocxPackage pkg;
    QString mainPart;
    pugi::xml_document xml;
    std::unique_ptr<WordNames> w;
    std::vector<WalkedField> walked;
    std::vector<DocField> fields;
    std::vector<bool> used;

    pugi::xml_node body() const
    {
        pugi::xml_node root = xml.document_element();
        pugi::xml_node b = root.child(w->n("body").c_str());
        // Falls back to the root element when there is no body child.
        return b ? b : root;
    }

    void scan()
    {
        walked = walkFields(body(), *w);
        fields.clear();
        for (const WalkedField& f : walked)
            fields.push_back(f.field);
        // Resetting used means every field can be replaced again after a rescan, and indices
        // always refer to the latest scan.
        used.assign(walked.size(), false);
    }

    pugi::xml_node newRun(pugi::xml_node parent, pugi::xml_node before, pugi::xml_node style,
                          const QString& text)
    {
        const std::string rName = w->n("r");
        pugi::xml_node run = parent.insert_child_before(rName.c_str(), before);
        if (style) {
            // Copying the style run's rPr gives the new text the formatting the field had.
            if (pugi::xml_node props = style.child(w->n("rPr").c_str()))
                run.append_copy(props);
        }
        // Text, with tabs and line ends as their own elements.
        static const QRegularExpression breaks(QStringLiteral("(\r\n|[\t\r\n\v\f])"));
        int pos = 0;
        auto addText = [&](const QString& s) {
            if (s.isEmpty())
                return;
            const QString carried = xmlCharactersOf(s);
            if (carried.isEmpty())
                return;
            pugi::xml_node t = run.append_child(w->n("t").c_str());
            // Preserving space keeps leading and trailing blanks of the inserted text.
            t.append_attribute("xml:space") = "preserve";
            t.text().set(carried.toUtf8().constData());
        };
        QRegularExpressionMatchIterator it = breaks.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            addText(text.mid(pos, m.capturedStart() - pos));
            const QString sep = m.captured(1);
            if (sep == QLatin1String("\t")) {
                run.append_child(w->n("tab").c_str());
            } else {
                pugi::xml_node br = run.append_child(w->n("br").c_str());
                if (sep == QLatin1String("\f"))
                    br.append_attribute(w->n("type").c_str()) = "page";
            }
            pos = static_cast<int>(m.capturedEnd());
        }
        addText(text.mid(pos));
        return run;
    }

    // Moves what a run holds before `mark` into a run of its own in front of it.
    void splitBefore(pugi::xml_node run, pugi::xml_node mark)
    {
        const std::string rPr = w->n("rPr");
        bool any = false;
        // Only content elements count: if nothing but rPr lies before the mark, no empty run is
        // made.
        for (pugi::xml_node c = run.first_child(); c && c != mark; c = c.next_sibling())
            any = any || (c.type() == pugi::node_element && rPr != c.name());
        if (!any)
            return;
        pugi::xml_node nr = run.parent().insert_child_before(w->n("r").c_str(), run);
        // The new run gets a copy of the run's properties, so both halves keep the same
        // formatting.
        if (pugi::xml_node props = run.child(rPr.c_str()))
            nr.append_copy(props);
        for (pugi::xml_node c = run.first_child(); c && c != mark;) {
            pugi::xml_node next = c.next_sibling();
            if (rPr != c.name())
                nr.append_move(c);
            c = next;
        }
    }

    // Moves what a run holds after `mark` into a run of its own after it.
    void splitAfter(pugi::xml_node run, pugi::xml_node mark)
    {
        // A mark that is already the last child leaves nothing to move, and no empty run is made.
        if (!mark.next_sibling())
            return;
        const std::string rPr = w->n("rPr");
        pugi::xml_node nr = run.parent().insert_child_after(w->n("r").c_str(), run);
        if (pugi::xml_node props = run.child(rPr.c_str()))
            nr.append_copy(props);
        for (pugi::xml_node c = mark.next_sibling(); c;) {
            pugi::xml_node next = c.next_sibling();
            nr.append_move(c);
            c = next;
        }
    }

    // Removes everything from `first` to `last` in document order, both
    // included; paragraphs the range ends in are joined to the one it began in.
    void removeRange(pugi::xml_node first, pugi::xml_node last)
    {
        // Three cases: one node, siblings under one parent, or nodes in different branches, which
        // need their lowest common ancestor.
        if (first == last) {
            first.parent().remove_child(first);
            return;
        }
        if (first.parent() == last.parent()) {
            for (pugi::xml_node n = first; n;) {
                pugi::xml_node next = n.next_sibling();
                const bool end = n == last;
                n.parent().remove_child(n);
                if (end)
                    break;
                n = next;
            }
            return;
        }
        // up holds first and all its ancestors; walking up from last, the first parent found in up
        // is the common ancestor, la is last's ancestor directly under it, and fa is the entry
        // just before it in up. Example: first in a run of paragraph p1 and last in a run of p3,
        // both in the body, give common=body, fa=p1, la=p3.
        std::vector<pugi::xml_node> up;
        for (pugi::xml_node n = first; n; n = n.parent())
            up.push_back(n);
        pugi::xml_node common, la;
        for (pugi::xml_node n = last; n && n.parent(); n = n.parent()) {
            const auto it = std::find(up.begin(), up.end(), n.parent());
            if (it != up.end()) {
                common = n.parent();
                la = n;
                break;
            }
        }
        if (!common)
            return;
        pugi::xml_node fa = *(std::find(up.begin(), up.end(), common) - 1);

        // Trims upward from first: at each level the later siblings go, except property elements;
        // first itself is removed at its own level and its ancestors are kept.
        for (pugi::xml_node cur = first; cur.parent() != common;) {
            removeFollowing(cur);
            pugi::xml_node parent = cur.parent();
            if (cur == first)
                parent.remove_child(cur);
            cur = parent;
        }
        // Whole siblings between the two branches go, such as p2 in the example.
        for (pugi::xml_node n = fa.next_sibling(); n && n != la;) {
            pugi::xml_node next = n.next_sibling();
            common.remove_child(n);
            n = next;
        }
        // The mirror of the first trim: earlier siblings of last and its ancestors go, and last
        // itself is removed.
        for (pugi::xml_node cur = last; cur.parent() != common;) {
            removePreceding(cur);
            pugi::xml_node parent = cur.parent();
            if (cur == last)
                parent.remove_child(cur);
            cur = parent;
        }
        // Decided before first or last can be removed at the common level: joining needs both ends
        // to be paragraphs that kept part of their content.
        const bool joinable = fa != first && la != last && w->n("p") == fa.name() && w->n("p") == la.name();
        if (fa == first)
            common.remove_child(first);
        if (la == last)
            common.remove_child(last);
        // In the example, what is left of p3 moves into p1 without p3's pPr and p3 is removed, so
        // text after the field continues the paragraph where the field began.
        if (joinable) {
            const std::string pPr = w->n("pPr");
            for (pugi::xml_node c = la.first_child(); c;) {
                pugi::xml_node next = c.next_sibling();
                if (pPr != c.name())
                    fa.append_move(c);
                c = next;
            }
            common.remove_child(la);
        }
    }

    bool replace(int index, const QString* text)
    {
        // An out-of-range index or one already used returns false, since the stored location no
        // longer holds after its field was edited.
        if (index < 0 || index >= static_cast<int>(walked.size()) || used[static_cast<size_t>(index)])
            return false;
        used[static_cast<size_t>(index)] = true;
        const FieldLocation& where = walked[static_cast<size_t>(index)].where;
        // The style is taken before anything moves: the style run may lie inside the field.
        pugi::xml_document styleHolder;
        pugi::xml_node style;
        if (where.styleRun)
            style = styleHolder.append_copy(where.styleRun);
        // With field marks, the runs at both ends are split so only the field's own part is
        // removed and text sharing those runs stays.
        if (where.beginMark) {
            splitBefore(where.first, where.beginMark);
            splitAfter(where.last, where.endMark);
        }
        // The new run goes in front of first, so removing the range leaves it where the field was;
        // null text just removes the field.
        if (text)
            newRun(where.first.parent(), where.first, style, *text);
        removeRange(where.first, where.last);
        return true;
    }

    void appendText(pugi::xml_node node, QString& out) const
    {
        // Tabs give \t, br and cr give \v, and each paragraph adds \n after its text; field
        // instructions, deleted text and properties are skipped. Example: a paragraph with "a", a
        // tab and "b" gives "a\tb\n".
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char* nm = c.name();
            if (w->n("t") == nm) {
                out += QString::fromUtf8(c.text().get());
            } else if (w->n("tab") == nm) {
                out += QLatin1Char('\t');
            } else if (w->n("br") == nm || w->n("cr") == nm) {
                out += QLatin1Char('\v');
            } else if (w->n("instrText") == nm || w->n("del") == nm || w->n("rPr") == nm || w->n("pPr") == nm) {
                continue;
            } else {
                appendText(c, out);
                if (w->n("p") == nm)
                    out += QLatin1Char('\n');
            }
        }
    }
};

WordDocument::WordDocument() : d(std::make_unique<Impl>()) {}
WordDocument::WordDocument(WordDocument&&) noexcept = default;
WordDocument& WordDocument::operator=(WordDocument&&) noexcept = default;
WordDocument::~WordDocument() = default;

std::optional<WordDocument> WordDocument::fromDocx(const QByteArray& bytes, QString* error)
{
    std::optional<DocxPackage> pkg = DocxPackage::fromBytes(bytes, error);
    if (!pkg)
        return std::nullopt;
    WordDocument doc;
    doc.d->pkg = std::move(*pkg);
    doc.d->mainPart = mainPartName(doc.d->pkg);
    const QByteArray xml = doc.d->pkg.part(doc.d->mainPart);
    // A package that does not open or a main part that does not parse gives nullopt, with the
    // message left in error.
    if (!loadWordXml(doc.d->xml, xml, error))
        return std::nullopt;
    doc.d->w = std::make_unique<WordNames>(doc.d->xml.document_element());
    doc.d->scan();
    return doc;
}

WordDocument WordDocument::newEmpty()
{
    DocxPackage pkg;
    pkg.setPart(QStringLiteral("[Content_Types].xml"), kEmptyContentTypes);
    pkg.setPart(QStringLiteral("_rels/.rels"), kEmptyRels);
    pkg.setPart(QStringLiteral("word/document.xml"), kEmptyDocument);
    QByteArray bytes = pkg.toBytes();
    // The package is built from the constant parts and parsed through fromDocx like any loaded
    // file.
    return std::move(*fromDocx(bytes));
}

const std::vector<DocField>& WordDocument::fields() const { return d->fields; }
int WordDocument::fieldCount() const { return static_cast<int>(d->fields.size()); }
bool WordDocument::replaceField(int index, const QString& text) { return d->replace(index, &text); }
bool WordDocument::removeField(int index) { return d->replace(index, nullptr); }
void WordDocument::rescan() { d->scan(); }

void WordDocument::makeDocument()
{
    const QString ctName = QStringLiteral("[Content_Types].xml");
    QByteArray ct = d->pkg.part(ctName);
    const QByteArray docMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    // Template and macro-enabled main content types are replaced by the plain document type, so
    // the package is taken as an ordinary ".docx".
    for (const char* other : {"application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
                              "application/vnd.ms-word.template.macroEnabledTemplate.main+xml",
                              "application/vnd.ms-word.document.macroEnabled.main+xml"})
        ct.replace(other, docMain);
    d->pkg.setPart(ctName, ct);

    // Drop a macro project and the relationships that point at it.
    DocxPackage kept;
    for (const QString& name : d->pkg.names()) {
        // Parts whose names contain vbaProject or vbaData are left out of the new package.
        if (name.contains(QLatin1String("vbaProject"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("vbaData"), Qt::CaseInsensitive))
            continue;
        QByteArray data = d->pkg.part(name);
        if (name.endsWith(QLatin1String(".rels"))) {
            pugi::xml_document rels;
            if (rels.load_buffer(data.constData(), static_cast<size_t>(data.size()))) {
                bool changed = false;
                pugi::xml_node root = rels.document_element();
                for (pugi::xml_node r = root.first_child(); r;) {
                    pugi::xml_node next = r.next_sibling();
                    const std::string type = r.attribute("Type").value();
                    if (type.find("vbaProject") != std::string::npos || type.find("wordVbaData") != std::string::npos) {
                        root.remove_child(r);
                        changed = true;
                    }
                    r = next;
                }
                // A relationships part is serialized again only when an entry was removed, so
                // untouched parts keep their original bytes.
                if (changed) {
                    StringWriter sw;
                    rels.save(sw, "", pugi::format_raw, pugi::encoding_utf8);
                    data = QByteArray::fromStdString(sw.out);
                }
            }
        }
        if (name == ctName) {
            pugi::xml_document types;
            if (types.load_buffer(data.constData(), static_cast<size_t>(data.size()))) {
                pugi::xml_node root = types.document_element();
                bool changed = false;
                for (pugi::xml_node o = root.first_child(); o;) {
                    pugi::xml_node next = o.next_sibling();
                    // Override entries whose PartName contains "vba" are removed so no content
                    // type names a part that is gone.
                    if (std::string(o.attribute("PartName").value()).find("vba") != std::string::npos) {
                        root.remove_child(o);
                        changed = true;
                    }
                    o = next;
                }
                if (changed) {
                    StringWriter sw;
                    types.save(sw, "", pugi::format_raw, pugi::encoding_utf8);
                    data = QByteArray::fromStdString(sw.out);
                }
            }
        }
        kept.setPart(name, data);
    }
    // The package is replaced as a whole; the main part name and its parsed tree do not change.
    d->pkg = std::move(kept);
}

std::vector<DocField> WordDocument::fieldsOutsideMainText() const
{
    std::vector<DocField> out;
    const auto add = [&out](std::vector<WalkedField>&& walked) {
        for (WalkedField& f : walked)
            if (!f.field.text.isEmpty())
                out.push_back(std::move(f.field));
    };
    // Each header and footer part is parsed on its own with its own names; a part that does not
    // parse is skipped. These fields are only reported, and replaceField does not reach them.
    for (const QString& name : headerAndFooterParts(d->pkg, d->mainPart)) {
        pugi::xml_document part;
        if (!loadWordXml(part, d->pkg.part(name)))
            continue;
        const pugi::xml_node root = part.document_element();
        const WordNames w(root);
        add(walkFields(root, w));
        add(walkTextBoxFields(root, w));
    }
    // Text-box fields of the main body are added after those of headers and footers; only fields
    // with non-empty text are kept.
    add(walkTextBoxFields(d->body(), *d->w));
    return out;
}

QString WordDocument::plainText() const
{
    QString out;
    d->appendText(d->body(), out);
    return out;
}

QByteArray WordDocument::toDocx(QString* error) const
{
    StringWriter sw;
    d->xml.save(sw, "", pugi::format_raw, pugi::encoding_utf8);
    // The package is copied so the document's stored parts do not change; only the copy's main
    // part is replaced by the serialized tree.
    DocxPackage pkg = d->pkg;
    pkg.setPart(d->mainPart, QByteArray::fromStdString(sw.out));
    return pkg.toBytes(error);
}

} // namespace qm::office
