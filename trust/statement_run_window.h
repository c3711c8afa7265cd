#pragma once
// Tfrm_StatementRun, "Statements": trust-account statements of open files
// over a period, previewed together in one report window or printed one
// file after the other. The rules (checks, selection, parameters) are the
// engine's statement run; this window gathers the choices and runs the loop.
#include "engine/statement_run.h"
#include "office/report_launchers.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace qm::report {
struct ReportData;
}

namespace qm::trust {

class Tfrm_StatementRun : public QWidget {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected; `reports` says where the
    // report lives, the workstation's printer and how a preview is shown.
    explicit Tfrm_StatementRun(ReportContext reports, QWidget* parent = nullptr);
    ~Tfrm_StatementRun() override;

    // Fills the lists and the fields from CONTROL. Throws on a database error.
    void FormCreate();

    QDateEdit* dte_From;
    QDateEdit* dte_To;
    QComboBox* dbcbo_ApplyToFile;
    QLineEdit* ed_From;
    QLineEdit* ed_To;
    QPushButton* btn_SearchFileFrom;
    QPushButton* btn_SearchFileTo;
    QLineEdit* ed_Heading;
    QTextEdit* red_Message;
    QLineEdit* ed_ReportPrinter;
    QComboBox* prtcbo_Report;
    QPushButton* btn_PrinterSetup;
    std::array<QCheckBox*, kStatementTaxes> cbx_Tax;
    std::array<QComboBox*, kStatementTaxes> dbcbo_Tax;
    std::array<QLineEdit*, kStatementTaxes> ed_Tax;
    QProgressBar* ProgressBar;
    QLabel* lbl_NowProcessing;
    QPushButton* btn_Preview;
    QPushButton* btn_Run;
    QPushButton* btn_Exit;
    QPushButton* btn_Help;

    // Sends one file's statement to the printer; by default lays it out and
    // prints it on the named printer (or the one set up by Printer Setup).
    // Throws report::ReportError when it cannot.
    std::function<void(const report::ReportData&, const QString& printer)> printStatement;

    // Preview (false) or the run (true).
    void btn_RunClick(bool run);
    void btn_PrinterSetupClick();
    void searchFile(QLineEdit* target);
    // The report window of the last preview (nullptr when none was shown).
    Tfrm_Report* lastPreview() const { return m_lastPreview; }

private:
    StatementRequest request() const;
    void setBusy(bool busy);
    void taxTicked(int n);
    void printOne(const report::ReportData& data, const QString& printer);

    ReportContext m_reports;
    std::unique_ptr<QPrinter> m_setupPrinter;
    QPointer<Tfrm_Report> m_lastPreview;
};

} // namespace qm::trust
