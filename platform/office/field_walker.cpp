/*
 * Finds the top-level fields of WordprocessingML text in document order with a recursive walker
 * that keeps a stack of open fields. Runs feed text into the outermost open field only while every
 * open field is in its result part, and field instructions only while exactly one field is open
 * and before its separate mark, so a nested field adds its displayed text to the outer field and
 * nothing else. Element names are compared against WordNames, which takes the namespace prefix
 * from the root element. loadWordXml must succeed before any walk, since its depth limit is what
 * bounds the walker's recursion.
 */
#include "platform/office/field_walker.h"

#include <cstring>

namespace qm::office {

namespace {
const char* const kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

QString utf8(const char* s) { return QString::fromUtf8(s); }

// Example: "mc:Fallback" gives "Fallback"; a name without a colon is returned as is.
const char* localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

class Walker {
public:
    // Every name is built once with the document's own prefix, so each check during the walk is a
    // plain string compare.
    explicit Walker(const WordNames& w)
        : r(w.n("r")), p(w.n("p")), t(w.n("t")), tab(w.n("tab")), br(w.n("br")), cr(w.n("cr")),
          nbh(w.n("noBreakHyphen")), fldChar(w.n("fldChar")), fldCharType(w.n("fldCharType")),
          instrText(w.n("instrText")), fldSimple(w.n("fldSimple")), instr(w.n("instr")), del(w.n("del")),
          moveFrom(w.n("moveFrom")), txbx(w.n("txbxContent")), rPr(w.n("rPr")), pPr(w.n("pPr")),
          ffData(w.n("ffData")), name(w.n("name")), val(w.n("val")), textInput(w.n("textInput")),
          checkBox(w.n("checkBox")), ddList(w.n("ddList")), type(w.n("type"))
    {
    }

    std::vector<WalkedField> result;

    // Runs and simple fields go to their own methods; skipped elements are left out with their
    // whole subtree, and every other element is entered recursively.
    void walk(const pugi::xml_node& node)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char* nm = c.name();
            if (nm == r) {
                run(c);
            } else if (nm == fldSimple) {
                simple(c);
            } else if (nm == del || nm == moveFrom || nm == txbx || nm == rPr || nm == pPr
                       || std::strcmp(localName(nm), "Fallback") == 0) {
                continue;  // deleted text, other stories, properties, duplicate content
            } else {
                walk(c);
                // A paragraph end inside a showing field becomes "\r" in its displayed text; the
                // null run means it never becomes the style run.
                if (nm == p)
                    displayed(QStringLiteral("\r"), pugi::xml_node());
            }
        }
    }

private:
    struct Open {
        WalkedField wf;
        bool inResult = false;
        bool isSimple = false;
    };
    std::vector<Open> stack;

    const std::string r, p, t, tab, br, cr, nbh, fldChar, fldCharType, instrText, fldSimple, instr, del, moveFrom,
        txbx, rPr, pPr, ffData, name, val, textInput, checkBox, ddList, type;

    // True only when some field is open and every open one has passed its separate mark; a simple
    // field counts as in its result from the start. Example: a nested field's code lies in the
    // outer field's result, but the inner entry is not yet in its result, so that code text is not
    // shown.
    bool showing() const
    {
        if (stack.empty())
            return false;
        for (const Open& o : stack)
            if (!o.inResult)
                return false;
        return true;
    }

    void displayed(const QString& s, const pugi::xml_node& runNode)
    {
        if (!showing())
            return;
        // Text goes to the outermost field, since only top-level fields are reported; the first
        // run that adds non-empty text becomes the style run.
        Open& top = stack.front();
        top.wf.field.text += s;
        if (!top.wf.where.styleRun && runNode && !s.isEmpty())
            top.wf.where.styleRun = runNode;
    }

    void finish(Open&& o)
    {
        // With no displayed text, the style falls back to the first w:r inside a simple field
        // (null if there is none) or to the run holding the begin mark.
        if (!o.wf.where.styleRun)
            o.wf.where.styleRun = o.isSimple ? o.wf.where.first.child(r.c_str()) : o.wf.where.first;
        DocField& f = o.wf.field;
        f.code = f.code.trimmed();
        // A FORMTEXT instruction makes the kind FormText unless ffData already chose a form kind;
        // a checkbox, for example, keeps FormCheckBox.
        if (f.code.startsWith(QLatin1String("FORMTEXT")) && (f.kind == FieldKind::Complex || f.kind == FieldKind::Simple))
            f.kind = FieldKind::FormText;
        result.push_back(std::move(o.wf));
    }

    void run(const pugi::xml_node& rn)
    {
        for (pugi::xml_node c = rn.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const char* nm = c.name();
            if (nm == t) {
                displayed(utf8(c.text().get()), rn);
            } else if (nm == tab) {
                displayed(QStringLiteral("\t"), rn);
            } else if (nm == br) {
                // Only type="page" gives a form feed; a line break, a column break or no type
                // gives "\v", the same as w:cr.
                displayed(std::strcmp(c.attribute(type.c_str()).value(), "page") == 0 ? QStringLiteral("\f")
                                                                                         : QStringLiteral("\v"),
                          rn);
            } else if (nm == cr) {
                displayed(QStringLiteral("\v"), rn);
            } else if (nm == nbh) {
                displayed(QStringLiteral("-"), rn);
            } else if (nm == instrText) {
                // Collected only for the outermost field before its separate mark, across any
                // number of runs; instructions of nested fields are left out. finish trims the
                // whole code.
                if (stack.size() == 1 && !stack.front().inResult)
                    stack.front().wf.field.code += utf8(c.text().get());
            } else if (nm == fldChar) {
                mark(c, rn);
            }
        }
    }

    void mark(const pugi::xml_node& fc, const pugi::xml_node& rn)
    {
        const char* kind = fc.attribute(fldCharType.c_str()).value();
        if (std::strcmp(kind, "begin") == 0) {
            Open o;
            o.wf.where.first = rn;
            o.wf.where.beginMark = fc;
            // Form field data sits inside the begin mark: the bookmark name comes from w:name's
            // w:val, and the first of textInput, checkBox and ddList that is present sets the
            // kind.
            if (pugi::xml_node ff = fc.child(ffData.c_str())) {
                o.wf.field.formName = utf8(ff.child(name.c_str()).attribute(val.c_str()).value());
                if (ff.child(textInput.c_str()))
                    o.wf.field.kind = FieldKind::FormText;
                else if (ff.child(checkBox.c_str()))
                    o.wf.field.kind = FieldKind::FormCheckBox;
                else if (ff.child(ddList.c_str()))
                    o.wf.field.kind = FieldKind::FormDropDown;
            }
            stack.push_back(std::move(o));
        } else if (std::strcmp(kind, "separate") == 0) {
            // A separate mark applies to the innermost open field; one met directly inside a
            // simple field is ignored.
            if (!stack.empty() && !stack.back().isSimple)
                stack.back().inResult = true;
        } else if (std::strcmp(kind, "end") == 0) {
            if (stack.empty() || stack.back().isSimple)
                return;  // an end without its begin
            Open o = std::move(stack.back());
            stack.pop_back();
            // A nested field is simply dropped, its text having gone to the outer field; only when
            // the outermost one closes is its location completed and the field reported. A begin
            // that never meets its end is not reported.
            if (stack.empty()) {
                o.wf.where.last = rn;
                o.wf.where.endMark = fc;
                finish(std::move(o));
            }
        }
    }

    // A simple field's content is its result, so it is showing from the start; its first and last
    // node are the w:fldSimple element itself.
    void simple(const pugi::xml_node& el)
    {
        Open o;
        o.isSimple = true;
        o.inResult = true;
        o.wf.field.kind = FieldKind::Simple;
        o.wf.field.code = utf8(el.attribute(instr.c_str()).value());
        o.wf.where.first = el;
        o.wf.where.last = el;
        stack.push_back(std::move(o));
        // The depth recorded after the push lets the field find its own entry again once its
        // children are walked.
        const size_t depth = stack.size();
        walk(el);
        // Complex fields left open inside a simple field end with it.
        while (stack.size() > depth)
            stack.pop_back();
        Open done = std::move(stack.back());
        stack.pop_back();
        // Inside another field a simple field is dropped, like a nested complex field.
        if (stack.empty())
            finish(std::move(done));
    }
};
} // namespace

// Only the root's own attributes are searched, and the first one declaring the Word namespace
// decides. Example: xmlns set to that namespace gives an empty prefix, xmlns:ns0 gives "ns0:", and
// with neither "w:" is kept.
WordNames::WordNames(const pugi::xml_node& root)
{
    prefix = "w:";
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
        if (std::strcmp(a.value(), kWordNs) != 0)
            continue;
        const char* an = a.name();
        if (std::strcmp(an, "xmlns") == 0) {
            prefix.clear();
            break;
        }
        if (std::strncmp(an, "xmlns:", 6) == 0) {
            prefix = std::string(an + 6) + ":";
            break;
        }
    }
}

std::vector<WalkedField> walkFields(const pugi::xml_node& body, const WordNames& w)
{
    Walker walker(w);
    walker.walk(body);
    return std::move(walker.result);
}

std::vector<WalkedField> walkTextBoxFields(const pugi::xml_node& root, const WordNames& w)
{
    const std::string txbx = w.n("txbxContent");
    std::vector<WalkedField> out;
    // Depth first without recursion; loadWordXml has bounded the depth.
    for (pugi::xml_node n = root.first_child(); n;) {
        const bool element = n.type() == pugi::node_element;
        const bool fallback = element && std::strcmp(localName(n.name()), "Fallback") == 0;
        // Each w:txbxContent is walked on its own and the walk still descends into it; since
        // Walker skips text boxes, a text box inside another is reported once, by its own match
        // here.
        if (element && n.name() == txbx) {
            for (WalkedField& f : walkFields(n, w))
                out.push_back(std::move(f));
        }
        // A Fallback subtree is not entered, so the copy kept for older readers adds no fields.
        if (!fallback && n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs until an ancestor has a next sibling, stopping at root so the walk never leaves
        // its subtree.
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    return out;
}

bool loadWordXml(pugi::xml_document& doc, const QByteArray& xml, QString* error)
{
    // parse_ws_pcdata keeps whitespace-only text such as a w:t holding one space;
    // parse_declaration keeps the XML declaration node.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;
    const pugi::xml_parse_result pr = doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()), options);
    QString reason;
    if (!pr)
        reason = utf8(pr.description());
    else if (!doc.document_element())
        reason = QStringLiteral("No document element found");
    // Depth first without recursion, so that the depth itself is safe to measure.
    int depth = 0;
    // Runs only when parsing succeeded. Depth counts levels below the top-level nodes, text nodes
    // included, so a node 257 levels under the root element is refused.
    for (pugi::xml_node n = doc.first_child(); n && reason.isEmpty();) {
        if (n.first_child()) {
            n = n.first_child();
            if (++depth > kMaxWordDepth)
                reason = QStringLiteral("it is nested more than %1 levels deep").arg(kMaxWordDepth);
            continue;
        }
        // Each step up undoes one level; past the last top-level node n becomes null and the loop
        // ends.
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n)
            n = n.next_sibling();
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = QStringLiteral("The document's text cannot be read: %1").arg(reason);
    return false;
}

std::vector<DocField> listFields(const QByteArray& documentXml, QString* error)
{
    pugi::xml_document doc;
    if (!loadWordXml(doc, documentXml, error))
        return {};
    const pugi::xml_node root = doc.document_element();
    const WordNames w(root);
    // Without a w:body the whole root element is walked.
    pugi::xml_node body = root.child(w.n("body").c_str());
    std::vector<DocField> out;
    for (WalkedField& f : walkFields(body ? body : root, w))
        out.push_back(std::move(f.field));
    return out;
}

} // namespace qm::office
