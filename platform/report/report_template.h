#pragma once
// Texts of a report with values in braces:
//   {?name}      a parameter, as the header shows it
//   {FIELD}      a field of the query (the current row of a group, the last
//                row for the totals and notes), shown in its column's format
//   {#count}     the number of detail rows counted so far (group or report)
//   {#count:file:files}  the same followed by the word for one or for
//                several ("1 file", "2 files"; without the second word an
//                "s" is added)
//   {X|text}     any of them, with a text shown when the value is empty
//   {{ and }}    literal braces
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qm::report {

struct TemplateValues {
    std::function<QString(const QString&)> param;
    std::function<QString(const QString&)> field;
    qint64 count = 0;
};

struct ExpandedText {
    QString text;
    int references = 0;
    bool allEmpty = true; // every reference was empty (before its fallback)
};

ExpandedText expandTemplate(const QString& tpl, const TemplateValues& values);

// The fields a text refers to (not its parameters or counts).
QStringList templateFields(const QString& tpl);
// The parameters a text refers to.
QStringList templateParams(const QString& tpl);

} // namespace qm::report
