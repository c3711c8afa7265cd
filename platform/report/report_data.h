#pragma once
// A report as run: plain data, free of widgets, ready to be laid out.
#include "platform/report/report_param.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <vector>

namespace qm::report {

enum class RowKind { GroupHeader, Detail, GroupFooter, Total };

struct ReportRow {
    RowKind kind = RowKind::Detail;
    int level = 0;    // group level (0 = outermost); 0 for details and totals
    QString label;    // group header text, or the footer's or total's label
    QStringList cells; // one text per column (empty in a header; sums and balances in a footer)
    // Amounts in cents, one per column: a detail row's amounts and running
    // balances; a footer's or total's sums and closing balances.
    std::vector<std::optional<qint64>> cents;
    qint64 count = 0; // detail rows under a footer or total
};

struct ReportColumn {
    QString title;
    QString align; // "left", "right", "center"
    int width = 10;
    bool amount = false;
};

struct ReportData {
    QString reportFile; // path of the definition
    QString title;
    QString company;
    QStringList headerLines;
    QStringList notes;
    // A text report (the runs' saved reports): its lines as written, shown
    // in a fixed-pitch font so that its columns stay aligned; no columns or
    // rows then.
    QStringList textLines;
    bool landscape = false;
    QString printer; // the definition's own printer, if any
    QVector<ResolvedParam> params;
    QVector<ReportColumn> columns;
    QVector<ReportRow> rows;
    QStringList keys;    // the key field of each detail row, in order
    qint64 detailCount = 0;
    QDateTime printedAt;

    // Rows of one kind (tests and callers).
    QVector<ReportRow> rowsOf(RowKind kind) const
    {
        QVector<ReportRow> out;
        for (const auto& r : rows)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
};

} // namespace qm::report
