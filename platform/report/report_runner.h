#pragma once
// Runs a report definition against the database and returns its data.
#include "platform/db/firebird.h"
#include "platform/report/report_data.h"
#include "platform/report/report_definition.h"
#include "platform/report/report_param.h"

#include <QDateTime>

#include <functional>

namespace qm::report {

struct RunOptions {
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QDateTime now; // invalid: the Clock's time
    // Called once the parameters are known, just before the query runs
    // (the report window shows its hourglass from there).
    std::function<void()> beforeQuery;
};

class ReportRunner {
public:
    explicit ReportRunner(db::ConnectionPtr conn, RunOptions options = {});

    // Loads the definition at `path` and runs it (see the other overload).
    ReportData run(const QString& path, const ReportParams& params);
    // Checks the query (one SELECT only), takes the parameters in order
    // (those not given, or given as prompted, are asked through the
    // Prompter with no proposal), runs the query in a read-only transaction
    // and builds the rows: filters, groups with their subtotals and counts,
    // running balances and totals, every amount summed in cents.
    // Throws ReportError.
    ReportData run(const ReportDefinition& def, const ReportParams& params, const QString& path = {});

private:
    db::ConnectionPtr m_conn;
    RunOptions m_options;
};

} // namespace qm::report
