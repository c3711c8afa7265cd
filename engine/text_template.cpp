/*
 * The template is kept as a list of segments, each marked as template text or an inserted value.
 * fill splits the first template segment that holds the placeholder into the text before it, the
 * encoded value and the text after it. contains and later fills search only template segments, and
 * text joins all segments in order.
 */
#include "engine/text_template.h"

#include "platform/text/cp1252.h"

namespace qm::trust {

TextTemplate::TextTemplate(const QByteArray& raw)
{
    // The cut comes before the search for a zero byte, so a zero byte past 2048 bytes is never
    // looked for.
    QByteArray t = raw.left(kMaxBytes);
    const qsizetype nul = t.indexOf('\0');
    if (nul >= 0)
        t.truncate(nul);
    m_segments.push_back({t, true});
}

bool TextTemplate::contains(const char* placeholder) const
{
    for (const Segment& s : m_segments)
        if (s.fromTemplate && s.bytes.contains(placeholder))
            return true;
    return false;
}

bool TextTemplate::fill(const char* placeholder, const QString& value)
{
    const QByteArray ph(placeholder);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (!m_segments[i].fromTemplate)
            continue;
        const qsizetype at = m_segments[i].bytes.indexOf(ph);
        if (at < 0)
            continue;
        const QByteArray whole = m_segments[i].bytes;
        // Example: "x.(DATE)y" filled at "(DATE)" keeps "x" before the value, because chop drops
        // the "." in front of the placeholder.
        QByteArray before = whole.left(at);
        if (!before.isEmpty())
            before.chop(1);  // the filler character
        const QByteArray after = whole.mid(at + ph.size());
        m_segments[i].bytes = before;
        // The new "after" segment stays searchable for later fills; the loop returns at once, so
        // the shifted indices are never revisited.
        m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          {Segment{text::toCp1252(value), false}, Segment{after, true}});
        return true;
    }
    return false;
}

QByteArray TextTemplate::text() const
{
    QByteArray out;
    for (const Segment& s : m_segments)
        out += s.bytes;
    return out;
}

} // namespace qm::trust
