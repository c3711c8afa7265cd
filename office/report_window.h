#pragma once
// The report window "Quillmar Report": previews a report, prints it on the
// report printer, exports it to PDF. Meant as an MDI child of the main
// window; works as a window of its own too. Closing a deposit slip's window
// runs the deposit-slip acceptance.
#include "platform/db/firebird.h"
#include "platform/report/report_data.h"
#include "platform/report/report_param.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPrinter;
class QPushButton;

namespace qm::report {
class ReportPreview;
class ReportRenderer;
} // namespace qm::report

namespace qm::trust {

class Tfrm_Report : public QWidget {
    Q_OBJECT
public:
    // `conn` is the program's own connection; report queries run read-only on it.
    explicit Tfrm_Report(db::ConnectionPtr conn, QWidget* parent = nullptr);
    ~Tfrm_Report() override;

    // Runs the report `reportFile` of the folder `reportsDir` with the
    // parameters in order and shows it. `printerName` is where Print sends
    // it (empty: the report's own printer, else the system default). On
    // failure shows "Error n: text" and stays open and empty. True when the report ran.
    bool runReport(const QString& reportsDir, const QString& reportFile, const QString& printerName,
                   const report::ReportParams& params);
    // The same with the report file's full path (saved reports).
    bool runReportFile(const QString& path, const QString& printerName, const report::ReportParams& params);
    // Shows reports already run, one after the other (the statements of a
    // run previewed together); `path` is the definition they came from.
    void showReports(const QString& path, const QString& printerName, const std::vector<report::ReportData>& reports);
    // The site's short date format, for the report's dates ("dd/MM/yyyy").
    void setShortDateFormat(const QString& f) { m_shortDate = f; }

    QString reportPath() const { return m_path; }
    QString printerName() const { return m_printer; }
    const report::ReportData* reportData() const { return m_data.get(); }
    const report::ReportRenderer* renderer() const { return m_renderer.get(); }
    report::ReportPreview* preview() const { return m_preview; }
    // The message of the last failure ("Error n: text"), empty when none.
    QString lastError() const { return m_lastError; }

public slots:
    void printReport();
    void printSetup();
    void exportPdf();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void fail(const QString& message);
    void updateCommands();

    db::ConnectionPtr m_conn;
    QString m_path;
    QString m_printer;
    QString m_lastError;
    QString m_shortDate = QStringLiteral("dd/MM/yyyy");
    bool m_closing = false;
    std::unique_ptr<report::ReportData> m_data;
    std::shared_ptr<report::ReportRenderer> m_renderer;
    std::unique_ptr<QPrinter> m_setupPrinter; // set by Print Setup; used by the next prints
    report::ReportPreview* m_preview = nullptr;
    QLabel* m_pages = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_setup = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QPushButton* m_close = nullptr;
};

// The report file `fileName` in the folder `reportsDir` (which may end in
// "\" or "/"); the name matches without regard to case.
QString resolveReportFile(const QString& reportsDir, const QString& fileName);

// What every launcher hands to the launch sequence.
struct ReportLaunch {
    db::ConnectionPtr conn;
    QString reportsDir;
    QString printer; // already resolved (see resolvePrinter); empty: the report's own
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QWidget* owner = nullptr;
    // Puts the new window on screen, for example as a maximised MDI child;
    // empty: a window of its own at the top left, the screen's size less 7 by 135 pixels.
    std::function<void(Tfrm_Report*)> present;
};

// The launch sequence: creates the report window, shows it and runs the
// report into it. The window frees itself when closed.
Tfrm_Report* ShowReport(const ReportLaunch& launch, const QString& reportFile, const report::ReportParams& params);
// The same for a report file given by its full path (saved reports).
Tfrm_Report* ShowReportFile(const ReportLaunch& launch, const QString& path, const report::ReportParams& params);

} // namespace qm::trust
