#pragma once
// A text template of a dot-matrix printer: 8-bit text whose placeholders in
// parentheses are replaced by values. Printer control characters, form feeds
// and line ends pass through unchanged.
#include <QByteArray>
#include <QString>

#include <vector>

namespace qm::trust {

class TextTemplate {
public:
    static constexpr int kMaxBytes = 2048;

    // Only the first 2048 bytes are used, and the text ends at its first zero byte.
    explicit TextTemplate(const QByteArray& raw);

    // Whether the template's own text holds the placeholder.
    bool contains(const char* placeholder) const;
    // Replaces the first occurrence of the placeholder in the template's own
    // text (never in a value put in before) by the value, in code page 1252.
    // The template character in front of the placeholder, its filler, goes
    // with it; a placeholder with no template character in front loses none.
    // False when the placeholder is not there.
    bool fill(const char* placeholder, const QString& value);

    QByteArray text() const;

private:
    struct Segment {
        QByteArray bytes;
        bool fromTemplate;
    };
    std::vector<Segment> m_segments;
};

} // namespace qm::trust
