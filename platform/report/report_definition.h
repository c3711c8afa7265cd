#pragma once
// A report definition: one JSON file per report in the reports folder, kept
// under the report's old ".rpt" name. reports/README.md describes the format.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QPair>
#include <QVector>

#include <optional>

namespace qm::report {

enum class ParamType {
    Text,    // bound as given
    Account, // a file number (right-aligned in 10) or a holding account ("H...", trimmed)
    Date,    // "YYYY,MM,DD", the short date or "yyyy-MM-dd"; bound as the day's start
    Money,   // decimal text; bound as the amount rounded to cents
    Integer
};

// What an empty value of a parameter stands for.
enum class WhenEmpty {
    Default,  // text and account: empty text; money and integer: 0; date: refused
    Today,
    Earliest, // 01/01/1900
    Latest,   // 31/12/9999
    Null,
    Required  // refused
};

struct ParamDef {
    QString name;
    ParamType type = ParamType::Text;
    QString prompt;
    WhenEmpty whenEmpty = WhenEmpty::Default;
};

// A balance carried from row to row: opening + credits - debits.
struct RunningDef {
    QString credit;  // field added
    QString debit;   // field subtracted
    QString opening; // "?param" or a field of the first row after each reset; empty: 0
    QString resetOn; // group field whose break starts the balance again; empty: never
};

struct ColumnDef {
    QString field;  // a field of the query, or the name of a running balance
    QString title;
    QString format; // see ValueFormat
    int width = 10; // relative width
    QString align;  // "left", "right", "center"; empty: right for amounts, left otherwise
    bool sum = false;
    std::optional<RunningDef> running;
};

struct GroupDef {
    QString field;
    QString header; // template; empty: the field's value
    QString footer; // template; empty: no footer row
};

enum class FilterTest { NonZero, Zero, Positive, Negative };

// Keeps the rows whose amount in cents passes the test (NULL counts as 0).
struct FilterDef {
    QString field;
    FilterTest test = FilterTest::NonZero;
};

struct ReportDefinition {
    QString fileName; // the file it came from (no folder)
    QString title;
    bool landscape = false;
    QString printer; // printer kept with the report, used when the caller gives none
    QVector<ParamDef> parameters;
    QString company;         // template of the company line of the header
    QStringList headerLines; // templates
    QString sql;
    QString key; // field whose values the report data lists (for example the receipts shown)
    QVector<FilterDef> filters;
    QVector<ColumnDef> columns;
    QVector<GroupDef> groups;
    bool totals = false;
    QString totalsLabel;
    QStringList notes; // templates printed after the table
    // Formats of fields that texts show but no column does (field -> format).
    QVector<QPair<QString, QString>> fieldFormats;

    // Throws ReportError 501 (missing or unreadable) or 502 (malformed).
    static ReportDefinition load(const QString& path);
    // Throws ReportError 502.
    static ReportDefinition parse(const QByteArray& json, const QString& fileName);

    int parameterIndex(const QString& name) const;
    int groupIndex(const QString& field) const; // -1 when no group has the field
};

} // namespace qm::report
