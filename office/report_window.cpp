/*
 * Implements the report window and the launch sequence that creates it. ShowReport resolves the
 * file name in the reports folder, and ShowReportFile creates a Tfrm_Report through openWindow and
 * runs the report into it. runReportFile fills m_data and builds m_renderer, which the preview,
 * Print, Print Setup and Export to PDF all use. updateCommands enables those buttons only while a
 * renderer exists. A QPrinter accepted in Print Setup is used by the prints that follow, in place
 * of the printer name. Closing the window of a deposit slip that listed keys asks whether to
 * accept the slip.
 */
#include "office/report_window.h"

#include "platform/report/report_error.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/report/report_preview.h"
#include "platform/ui/report/report_renderer.h"
#include "platform/report/report_runner.h"
#include "platform/seams/prompter.h"
#include "engine/deposit_slip_acceptance.h"
#include "printing/print_services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace qm::trust {

namespace {

// The hourglass for as long as it lives (or until released).
class WaitCursor {
public:
    // on and off do nothing when already in that state, so each override cursor pushed is popped
    // exactly once, including by the destructor on any exit path.
    void on()
    {
        if (!m_on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_on = true;
        }
    }
    void off()
    {
        if (m_on) {
            QApplication::restoreOverrideCursor();
            m_on = false;
        }
    }
    ~WaitCursor() { off(); }

private:
    bool m_on = false;
};

} // namespace

Tfrm_Report::Tfrm_Report(db::ConnectionPtr conn, QWidget* parent) : QWidget(parent), m_conn(std::move(conn))
{
    setObjectName(QStringLiteral("frm_Report"));
    setWindowTitle(QStringLiteral("Quillmar Report"));
    // The window deletes itself when closed, so callers must not keep its pointer past closing.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    m_print = button(QStringLiteral("btn_Print"), QStringLiteral("&Print"));
    m_setup = button(QStringLiteral("btn_PrintSetup"), QStringLiteral("Print &Setup..."));
    m_export = button(QStringLiteral("btn_ExportPdf"), QStringLiteral("&Export to PDF..."));
    m_zoomOut = button(QStringLiteral("btn_ZoomOut"), QStringLiteral("Zoom &Out"));
    m_zoomIn = button(QStringLiteral("btn_ZoomIn"), QStringLiteral("Zoom &In"));
    bar->addStretch();
    m_pages = new QLabel(this);
    m_pages->setObjectName(QStringLiteral("lbl_Pages"));
    bar->addWidget(m_pages);
    bar->addStretch();
    m_close = button(QStringLiteral("btn_Close"), QStringLiteral("&Close"));

    m_preview = new report::ReportPreview(this);
    m_preview->setObjectName(QStringLiteral("Preview"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_preview, 1);

    connect(m_print, &QPushButton::clicked, this, &Tfrm_Report::printReport);
    connect(m_setup, &QPushButton::clicked, this, &Tfrm_Report::printSetup);
    connect(m_export, &QPushButton::clicked, this, &Tfrm_Report::exportPdf);
    connect(m_zoomIn, &QPushButton::clicked, m_preview, &report::ReportPreview::zoomIn);
    connect(m_zoomOut, &QPushButton::clicked, m_preview, &report::ReportPreview::zoomOut);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // Every command starts disabled until a report has been run or shown.
    updateCommands();
}

Tfrm_Report::~Tfrm_Report() = default;

void Tfrm_Report::updateCommands()
{
    const bool have = m_renderer != nullptr;
    m_print->setEnabled(have);
    m_setup->setEnabled(have);
    m_export->setEnabled(have);
    m_zoomIn->setEnabled(have);
    m_zoomOut->setEnabled(have);
    // The label is cleared when there is no renderer. Otherwise it reads, for example, "3
    // page(s)".
    m_pages->setText(have ? QStringLiteral("%1 page(s)").arg(m_renderer->pageCount()) : QString());
}

void Tfrm_Report::fail(const QString& message)
{
    // The message is kept so callers can read it through lastError after a failed run.
    m_lastError = message;
    Prompter::instance().showMessage(message);
}

bool Tfrm_Report::runReport(const QString& reportsDir, const QString& reportFile, const QString& printerName,
                            const report::ReportParams& params)
{
    return runReportFile(resolveReportFile(reportsDir, reportFile), printerName, params);
}

bool Tfrm_Report::runReportFile(const QString& path, const QString& printerName, const report::ReportParams& params)
{
    // All earlier state is cleared first, so a failed rerun leaves the window empty instead of
    // still showing the previous report.
    m_path = path;
    m_printer = printerName.trimmed();
    m_lastError.clear();
    m_data.reset();
    m_renderer.reset();
    m_setupPrinter.reset();
    m_preview->setRenderer(nullptr);
    updateCommands();

    // The hourglass is turned on only when the runner calls beforeQuery, not for everything before
    // that point.
    WaitCursor wait;
    try {
        report::RunOptions options;
        options.shortDateFormat = m_shortDate;
        options.beforeQuery = [&wait] { wait.on(); };
        report::ReportRunner runner(m_conn, options);
        m_data = std::make_unique<report::ReportData>(runner.run(path, params));
        // The printer name passed in comes first. Only when it is blank is the report's own
        // printer used.
        if (m_printer.isEmpty())
            m_printer = m_data->printer.trimmed();
        m_renderer = std::make_shared<report::ReportRenderer>(*m_data, m_shortDate);
        m_preview->setRenderer(m_renderer);
        updateCommands();
        return true;
    } catch (const report::ReportError& e) {
        // The cursor is restored before the message is shown.
        wait.off();
        m_data.reset();
        fail(e.message());
    } catch (const std::exception& e) {
        wait.off();
        m_data.reset();
        // Any other exception is reported with the ErrQueryFailed code in the same "Error n: text"
        // form.
        fail(QStringLiteral("Error %1: %2").arg(report::ErrQueryFailed).arg(QString::fromLocal8Bit(e.what())));
    }
    updateCommands();
    return false;
}

// m_data holds only the first report, while the renderer gets all of them, one after another. An
// empty vector leaves the window empty with its commands disabled.
void Tfrm_Report::showReports(const QString& path, const QString& printerName,
                              const std::vector<report::ReportData>& reports)
{
    m_path = path;
    m_printer = printerName.trimmed();
    m_lastError.clear();
    m_setupPrinter.reset();
    m_data.reset();
    m_renderer.reset();
    if (!reports.empty()) {
        m_data = std::make_unique<report::ReportData>(reports.front());
        m_renderer = std::make_shared<report::ReportRenderer>(reports, m_shortDate);
    }
    m_preview->setRenderer(m_renderer);
    updateCommands();
}

void Tfrm_Report::printReport()
{
    if (!m_renderer)
        return;
    print::PrintJobSink& sink = programPrintServices().sink;
    // With no Print Setup choice and nowhere to print, the user is offered a PDF export instead of
    // a print.
    if (!m_setupPrinter && report::nowhereToPrint(sink)) {
        if (Prompter::instance().message(report::kNowhereToPrintText, MsgType::Confirmation, BtnYes | BtnNo) == BtnYes)
            exportPdf();
        return;
    }
    WaitCursor wait;
    wait.on();
    try {
        // A printer accepted in Print Setup overrides m_printer. Otherwise the report file's base
        // name is passed along, for example "Ledger" for a path ending in "Ledger.rpt".
        if (m_setupPrinter)
            report::printReport(*m_renderer, *m_setupPrinter);
        else
            report::printReport(*m_renderer, m_printer, sink, QFileInfo(m_path).completeBaseName());
    } catch (const report::ReportError& e) {
        wait.off();
        fail(e.message());
    }
}

void Tfrm_Report::printSetup()
{
    if (!m_renderer)
        return;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The dialog preselects m_printer only when it names an installed printer, and it offers the
    // whole page range.
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printer);
    if (!info.isNull())
        printer->setPrinterName(info.printerName());
    printer->setFromTo(1, m_renderer->pageCount());
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setMinMax(1, m_renderer->pageCount());
    // A cancelled dialog leaves any earlier setup in place.
    if (Prompter::instance().execDialog(dialog) == QDialog::Accepted) {
        m_setupPrinter = std::move(printer);
        m_printer = m_setupPrinter->printerName();
    }
}

void Tfrm_Report::exportPdf()
{
    if (!m_renderer)
        return;
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The proposed file is in the Documents folder, named after the report file, for example
    // "Ledger.pdf".
    const QString proposal = QDir(dir).filePath(QFileInfo(m_path).completeBaseName() + QStringLiteral(".pdf"));
    QString path = Prompter::instance().saveFileName(QStringLiteral("Export to PDF"), proposal,
                                                     QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // ".pdf" is added only when the chosen name has no suffix at all, so "out" becomes "out.pdf"
    // but "out.txt" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    WaitCursor wait;
    wait.on();
    try {
        report::exportPdf(*m_renderer, path);
    } catch (const report::ReportError& e) {
        wait.off();
        fail(e.message());
    }
}

void Tfrm_Report::closeEvent(QCloseEvent* e)
{
    // m_closing makes sure the acceptance question is asked at most once, even if the close event
    // arrives again.
    if (!m_closing) {
        m_closing = true;
        // A slip that listed no deposit has nothing to accept.
        const bool emptySlip = m_data && m_data->keys.isEmpty();
        if (isDepositSlipReport(m_path) && !emptySlip) {
            try {
                Prompter& prompter = Prompter::instance();
                if (prompter.message(kAcceptDepositSlipQuestion, MsgType::Confirmation, BtnYes | BtnNo) == BtnYes) {
                    // The number the slip showed: another workstation that
                    // accepted a slip since has moved it on.
                    std::optional<int> shownNumber;
                    // The slip number is taken from the parameters the run resolved. It stays
                    // unset when there was no run data or the value was null.
                    if (m_data)
                        for (const report::ResolvedParam& p : m_data->params)
                            if (p.name == QLatin1String("slipNumber") && !p.value.isNull())
                                shownNumber = p.value.toInt();
                    const DepositSlipAcceptance r =
                        AcceptDepositSlip(m_conn, m_data ? std::optional<QStringList>(m_data->keys) : std::nullopt, 3,
                                          500, shownNumber);
                    prompter.message(r.message(), MsgType::Confirmation, BtnOk);
                }
            } catch (const std::exception& ex) {
                Prompter::instance().error(QString::fromLocal8Bit(ex.what()));
            }
        }
    }
    e->accept();
}

QString resolveReportFile(const QString& reportsDir, const QString& fileName)
{
    QString dir = reportsDir.trimmed();
    // For example, "C:\Reports\" and "outsbal.rpt" look first for "C:\Reports/outsbal.rpt", then
    // scan for a case-insensitive match such as "OutsBal.rpt". An empty folder means the current
    // directory.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('\\')) || dir.endsWith(QLatin1Char('/'))))
        dir.chop(1);
    const QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
    const QString exact = d.filePath(fileName);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = d.entryList(QDir::Files);
    for (const auto& entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return d.filePath(entry);
    // When nothing matches, the exact path is returned, so the run then fails with its own error.
    return exact;
}

namespace {

Tfrm_Report* openWindow(const ReportLaunch& launch)
{
    auto* w = new Tfrm_Report(launch.conn);
    w->setShortDateFormat(launch.shortDateFormat);
    // Without present, the window becomes a separate window owned by launch.owner, at the top left
    // of the owner's screen or the primary screen. For example, an available area of 1920 by 1080
    // gives 1913 by 945, with at least 320 by 240.
    if (launch.present) {
        launch.present(w);
    } else {
        if (launch.owner) {
            w->setParent(launch.owner, Qt::Window);
        }
        QScreen* screen = launch.owner && launch.owner->screen() ? launch.owner->screen() : QApplication::primaryScreen();
        if (screen) {
            const QRect g = screen->availableGeometry();
            w->move(g.topLeft());
            w->resize(qMax(320, g.width() - 7), qMax(240, g.height() - 135));
        }
        w->show();
    }
    return w;
}

} // namespace

Tfrm_Report* ShowReport(const ReportLaunch& launch, const QString& reportFile, const report::ReportParams& params)
{
    return ShowReportFile(launch, resolveReportFile(launch.reportsDir, reportFile), params);
}

Tfrm_Report* ShowReportFile(const ReportLaunch& launch, const QString& path, const report::ReportParams& params)
{
    // The window is created and presented before the report runs, so it is returned even when the
    // run fails, showing empty with its error.
    Tfrm_Report* w = openWindow(launch);
    w->runReportFile(path, launch.printer, params);
    return w;
}

} // namespace qm::trust
