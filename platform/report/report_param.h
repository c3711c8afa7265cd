#pragma once
// Parameter values: what a launcher hands over, and what a value becomes.
#include "platform/report/report_definition.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace qm::report {

// One positional parameter as a launcher sets it: a value (text, as the old
// launchers passed every value; dates as "YYYY,MM,DD"), or prompted (the
// user is asked when the report runs, with no proposal: the old "emptystr").
struct ReportParam {
    std::optional<QString> value;

    static ReportParam set(const QString& v) { return ReportParam{v}; }
    static ReportParam prompted() { return ReportParam{}; }
    bool isPrompted() const { return !value.has_value(); }
    bool operator==(const ReportParam&) const = default;
};
using ReportParams = QVector<ReportParam>;

// A parameter's value as the report uses it.
struct ResolvedParam {
    QString name;
    ParamType type = ParamType::Text;
    QString given;   // the text as set or typed
    QVariant value;  // bound value (QString, QDate, double, int or null)
    QString display; // as the header shows it
};

// The value of `def` for `text`. Throws ReportError 504 when it does not fit.
ResolvedParam resolveParam(const ParamDef& def, const QString& text, const QDate& today,
                           const QString& shortDateFormat);

// Reads a date in any of the forms a launcher or a user gives:
// "YYYY,MM,DD" (the old report form), the short date format, "yyyy-MM-dd".
QDate parseDate(const QString& text, const QString& shortDateFormat);

// "YYYY,MM,DD": the form in which launchers hand dates to a report.
QString reportDate(const QDate& d);

} // namespace qm::report
