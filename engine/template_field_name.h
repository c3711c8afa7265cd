#pragma once
// The name of a Word template field: its text "(Name)" or "(Name:width)".
#include <QString>

#include <optional>

namespace qm::trust {

struct TemplateFieldName {
    QString name;
    std::optional<int> width;  // set when the text gives one
    bool widthValid = true;    // false when the width is not a whole number of 0 or more
};

// A text that begins with "(" loses its first and last character; the rest
// is split at the first ":" into the name and the width.
TemplateFieldName parseTemplateFieldText(const QString& text);

} // namespace qm::trust
