/*
 * Builds and drives the Statements window. The constructor lays out the date range, file type,
 * file-number range, heading, message, printer and one row per tax, and connects each button to a
 * member. FormCreate must run next: it fills the combo boxes and loads the office heading,
 * message, printer and first-tax settings in one read-only transaction. btn_RunClick copies the
 * widgets into a StatementRequest, checks it, selects the files and runs the statement report once
 * per file. It either collects the results for one preview window or passes each to
 * printStatement. A printer configured through Printer Setup is kept and preferred by printOne.
 */
#include "trust/statement_run_window.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "platform/db/control_lock.h"
#include "platform/report/report_error.h"
#include "platform/report/report_runner.h"
#include "platform/seams/prompter.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/report/report_renderer.h"
#include "printing/print_services.h"
#include "trust/run_wizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qm::trust {

namespace {

// The first tax shows this holding account when CONTROL names none.
const QString kDefaultTax1Account = QStringLiteral("H2");

} // namespace

// Every widget gets this window as its Qt parent, so it is deleted with the window.
// WA_DeleteOnClose makes closing the window, for example through Exit, destroy it.
Tfrm_StatementRun::Tfrm_StatementRun(ReportContext reports, QWidget* parent)
    : QWidget(parent), m_reports(std::move(reports))
{
    setObjectName(QStringLiteral("frm_StatementRun"));
    setWindowTitle(QStringLiteral("Statements"));
    setAttribute(Qt::WA_DeleteOnClose);

    // Sets the object name and returns the same pointer with its created type, so creating and
    // naming a widget fits in one assignment.
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto button = [&](const QString& caption, const char* name) {
        auto* b = named(new QPushButton(caption, this), name);
        // Turning autoDefault off keeps these buttons from becoming the default button when they
        // take focus.
        b->setAutoDefault(false);
        return b;
    };

    dte_From = RunWizard::makeDateEdit(this, QStringLiteral("dte_From"));
    dte_To = RunWizard::makeDateEdit(this, QStringLiteral("dte_To"));
    dbcbo_ApplyToFile = named(new QComboBox(this), "dbcbo_ApplyToFile");
    ed_From = named(new QLineEdit(this), "ed_From");
    ed_To = named(new QLineEdit(this), "ed_To");
    btn_SearchFileFrom = button(QStringLiteral("..."), "btn_SearchFileFrom");
    btn_SearchFileTo = button(QStringLiteral("..."), "btn_SearchFileTo");
    btn_SearchFileFrom->setToolTip(QStringLiteral("Search for Open Files"));
    btn_SearchFileTo->setToolTip(QStringLiteral("Search for Open Files"));
    ed_Heading = named(new QLineEdit(this), "ed_Heading");
    red_Message = named(new QTextEdit(this), "red_Message");
    red_Message->setAcceptRichText(false);
    ed_ReportPrinter = named(new QLineEdit(this), "ed_ReportPrinter");
    prtcbo_Report = named(new QComboBox(this), "prtcbo_Report");
    btn_PrinterSetup = button(QStringLiteral("Setup..."), "btn_PrinterSetup");
    btn_PrinterSetup->setToolTip(QStringLiteral("Printer Setup"));

    auto* dates = new QHBoxLayout;
    dates->addWidget(dte_From);
    dates->addWidget(new QLabel(QStringLiteral("To"), this));
    dates->addWidget(dte_To);
    auto* range = new QHBoxLayout;
    range->addWidget(ed_From);
    range->addWidget(btn_SearchFileFrom);
    range->addWidget(new QLabel(QStringLiteral("and"), this));
    range->addWidget(ed_To);
    range->addWidget(btn_SearchFileTo);
    auto* printer = new QHBoxLayout;
    // Stretch factor 1 gives the spare width of the printer row to the name field.
    printer->addWidget(ed_ReportPrinter, 1);
    printer->addWidget(prtcbo_Report);
    printer->addWidget(btn_PrinterSetup);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Print Statement Activity From"), dates);
    form->addRow(QStringLiteral("Print Statements for File Type"), dbcbo_ApplyToFile);
    form->addRow(QStringLiteral("Print Statements between"), range);
    form->addRow(QStringLiteral("Statement Heading"), ed_Heading);
    form->addRow(QStringLiteral("Statement Message"), red_Message);
    form->addRow(QStringLiteral("Select Printer"), printer);

    auto* taxBox = new QGroupBox(QStringLiteral("Show Tax Collected for the period on Clients Statement"), this);
    auto* taxGrid = new QGridLayout(taxBox);
    // One row per tax. n is 0-based for the arrays, while captions and object names are 1-based: n
    // == 0 gives "Show Tax 1" and "cbx_Tax1".
    for (int n = 0; n < kStatementTaxes; ++n) {
        const QByteArray no = QByteArray::number(n + 1);
        cbx_Tax[n] = named(new QCheckBox(QStringLiteral("Show Tax %1").arg(n + 1), this), ("cbx_Tax" + no).constData());
        dbcbo_Tax[n] = named(new QComboBox(this), ("dbcbo_Tax" + no).constData());
        // The old form spelt the second narration field in lower case.
        ed_Tax[n] = named(new QLineEdit(this), (n == 1 ? QByteArray("ed_tax2") : "ed_Tax" + no).constData());
        taxGrid->addWidget(cbx_Tax[n], n, 0);
        taxGrid->addWidget(new QLabel(QStringLiteral("Holding Account "), this), n, 1);
        taxGrid->addWidget(dbcbo_Tax[n], n, 2);
        taxGrid->addWidget(new QLabel(QStringLiteral("Total Tax Narration"), this), n, 3);
        taxGrid->addWidget(ed_Tax[n], n, 4);
        // n is captured by value, so each checkbox enables or disables only its own row.
        connect(cbx_Tax[n], &QCheckBox::toggled, this, [this, n] { taxTicked(n); });
        // A new checkbox starts unticked and emits no toggled signal, so this call sets the row's
        // first, disabled state.
        taxTicked(n);
    }

    ProgressBar = named(new QProgressBar(this), "ProgressBar");
    // A 0..1 range at value 0 shows an empty bar until a run sets the range to the number of
    // files.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    lbl_NowProcessing = named(new QLabel(kNowProcessingFile, this), "lbl_NowProcessing");

    btn_Preview = button(QStringLiteral("Preview First Statement"), "btn_Preview");
    btn_Run = button(QStringLiteral("Begin the Statement Run"), "btn_Run");
    btn_Exit = button(QStringLiteral("Exit"), "btn_Exit");
    btn_Help = button(QStringLiteral("Help"), "btn_Help");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_Preview);
    buttons->addWidget(btn_Run);
    buttons->addStretch();
    buttons->addWidget(btn_Help);
    buttons->addWidget(btn_Exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(taxBox);
    layout->addWidget(lbl_NowProcessing);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);

    // Preview and Run share btn_RunClick. The flag chooses printing (true) or collecting previews
    // (false).
    connect(btn_Preview, &QPushButton::clicked, this, [this] { btn_RunClick(false); });
    connect(btn_Run, &QPushButton::clicked, this, [this] { btn_RunClick(true); });
    connect(btn_Exit, &QPushButton::clicked, this, &QWidget::close);
    connect(btn_Help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("Quillmar.chm::/Statements.htm")); });
    connect(btn_SearchFileFrom, &QPushButton::clicked, this, [this] { searchFile(ed_From); });
    connect(btn_SearchFileTo, &QPushButton::clicked, this, [this] { searchFile(ed_To); });
    connect(btn_PrinterSetup, &QPushButton::clicked, this, &Tfrm_StatementRun::btn_PrinterSetupClick);
    // Picking a printer copies its name into ed_ReportPrinter, which is the field request() reads.
    // The combo box itself is never read.
    connect(prtcbo_Report, &QComboBox::textActivated, ed_ReportPrinter, &QLineEdit::setText);

    // The default printStatement forwards to printOne. btn_RunClick always calls through this
    // public member, so assigning another function changes how every statement of a run is
    // printed.
    printStatement = [this](const report::ReportData& data, const QString& name) { printOne(data, name); };
}

Tfrm_StatementRun::~Tfrm_StatementRun() = default;

void Tfrm_StatementRun::FormCreate()
{
    RunWizard::fillFileTypes(dbcbo_ApplyToFile, QStringLiteral("(Select All File Types)"));
    for (QComboBox* box : dbcbo_Tax)
        RunWizard::fillHoldingAccounts(box);
    prtcbo_Report->addItems(report::availablePrinters());
    // Index -1 shows no choice, so the text in ed_ReportPrinter decides the printer until the user
    // picks one.
    prtcbo_Report->setCurrentIndex(-1);

    // All CONTROL reads share one read-only transaction, which is committed before any widget is
    // filled.
    db::Transaction tx(m_reports.conn, db::TxKind::ReadOnly);
    const StatementOffice office = ReadStatementOffice(tx);
    const QString tax1Holding = db::readControlRow(tx).value(QStringLiteral("TAX1HOLDING")).toString().trimmed();
    tx.commit();
    ed_Heading->setText(office.heading);
    red_Message->setPlainText(office.message);
    // With an empty first argument, the printer comes from the workstation's report printer or the
    // office printer. btn_RunClick later passes the field text in that slot.
    ed_ReportPrinter->setText(statementPrinter(QString(), m_reports.reportPrinter, office.printer));
    // setChecked emits toggled when the state changes, so taxTicked enables the tax 1 row when
    // tax1Select is true. Rows 2 onward keep the disabled state set in the constructor.
    cbx_Tax[0]->setChecked(office.tax1Select);
    ed_Tax[0]->setText(office.tax1Select ? office.tax1Narration : QString());
    // The narration and holding account are filled only when the office selects tax 1. Example:
    // with tax1Select true and TAX1HOLDING blank, kDefaultTax1Account is chosen. With tax1Select
    // false, both start empty.
    RunWizard::chooseAccount(dbcbo_Tax[0],
                             office.tax1Select ? (tax1Holding.isEmpty() ? kDefaultTax1Account : tax1Holding) : QString());
}

void Tfrm_StatementRun::taxTicked(int n)
{
    // Only the enabled state follows the tick. request() reads the account and narration of every
    // row whether or not it is ticked.
    dbcbo_Tax[n]->setEnabled(cbx_Tax[n]->isChecked());
    ed_Tax[n]->setEnabled(cbx_Tax[n]->isChecked());
}

StatementRequest Tfrm_StatementRun::request() const
{
    // Copies the current widget values without judging them; statementRunCheck does that
    // afterwards.
    StatementRequest r;
    r.from = RunWizard::dateOf(dte_From);
    r.to = RunWizard::dateOf(dte_To);
    r.fileType = RunWizard::chosenFileType(dbcbo_ApplyToFile);
    r.fromFile = ed_From->text();
    r.toFile = ed_To->text();
    r.heading = ed_Heading->text();
    r.message = red_Message->toPlainText();
    r.printer = ed_ReportPrinter->text();
    for (int n = 0; n < kStatementTaxes; ++n) {
        r.taxes[n].shown = cbx_Tax[n]->isChecked();
        r.taxes[n].account = RunWizard::chosenAccount(dbcbo_Tax[n]);
        r.taxes[n].shortName = RunWizard::chosenAccountName(dbcbo_Tax[n]);
        r.taxes[n].narration = ed_Tax[n]->text();
    }
    return r;
}

void Tfrm_StatementRun::setBusy(bool busy)
{
    // Help, the file search buttons and Printer Setup stay enabled during a run.
    btn_Preview->setEnabled(!busy);
    btn_Run->setEnabled(!busy);
    btn_Exit->setEnabled(!busy);
}

void Tfrm_StatementRun::btn_RunClick(bool run)
{
    // btn_Run's enabled state acts as the busy flag for Preview and Run alike, so a click that
    // arrives while a run is in progress returns here.
    if (!btn_Run->isEnabled())
        return;
    Prompter& prompter = Prompter::instance();
    const StatementRequest r = request();
    // A returned message means the request is refused. It is shown and nothing is read from the
    // database.
    if (const auto refused = statementRunCheck(r)) {
        prompter.message(*refused, MsgType::Warning, BtnOk);
        return;
    }
    // Only the printing run asks for confirmation, and any answer other than Yes cancels it. A
    // preview starts at once.
    if (run && prompter.message(kStatementRunQuestion, MsgType::Information, BtnYes | BtnNo) != BtnYes)
        return;

    setBusy(true);
    // Idle re-enables the buttons in its destructor, so every return and the catch path below
    // leave the window usable again.
    struct Idle {
        Tfrm_StatementRun* w;
        ~Idle() { w->setBusy(false); }
    } idle{this};
    try {
        db::Transaction tx(m_reports.conn, db::TxKind::ReadOnly);
        const std::vector<QString> files = SelectStatementFiles(tx, r.fileType, r.fromFile, r.toFile);
        // An empty selection commits the transaction and warns, leaving the progress bar
        // untouched.
        if (files.empty()) {
            tx.commit();
            prompter.message(kNoStatementFiles, MsgType::Warning, BtnOk);
            return;
        }
        const StatementOffice office = ReadStatementOffice(tx);
        // Here the printer typed or chosen in the window comes first, then the same fallbacks
        // FormCreate uses.
        const QString printer = statementPrinter(r.printer, m_reports.reportPrinter, office.printer);
        const QString path = resolveReportFile(m_reports.reportsDir, kStatementReport);
        // The bar counts files. With 12 files the range is 0..12, and each finished file, whether
        // printed, collected or failed, adds one.
        ProgressBar->setRange(0, static_cast<int>(files.size()));
        ProgressBar->setValue(0);

        report::RunOptions options;
        options.shortDateFormat = m_reports.shortDateFormat;
        // One runner serves every file of the run.
        report::ReportRunner runner(m_reports.conn, options);
        std::vector<report::ReportData> previews;
        std::vector<StatementFailure> failures;
        int done = 0;
        for (const QString& file : files) {
            lbl_NowProcessing->setText(kNowProcessingFile + file.trimmed());
            const report::ReportParams params = StatementParams(tx, r, office, file);
            // One statement that cannot be produced must not stop the others.
            try {
                // A ReportError from running the report or from printStatement is recorded with
                // the trimmed file number, and the loop goes on. Any other exception leaves the
                // loop for the outer catch, which skips the remaining files and the commit.
                report::ReportData data = runner.run(path, params);
                if (run)
                    printStatement(data, printer);
                else
                    previews.push_back(std::move(data));
            } catch (const report::ReportError& e) {
                failures.push_back({file.trimmed(), e.message()});
            }
            ProgressBar->setValue(++done);
        }
        // The transaction stays open through the loop because StatementParams reads through it for
        // each file.
        tx.commit();

        if (!previews.empty()) {
            // The preview window has no parent. When ReportContext supplies present, that function
            // places it; otherwise it opens as its own top-level window.
            auto* preview = new Tfrm_Report(m_reports.conn);
            preview->setShortDateFormat(m_reports.shortDateFormat);
            preview->showReports(path, printer, previews);
            if (m_reports.present)
                m_reports.present(preview);
            else
                preview->show();
            // m_lastPreview is a QPointer, so lastPreview() returns nullptr once that window has
            // been deleted.
            m_lastPreview = preview;
        }
        // Failures are reported in both modes. The completion message appears only after a
        // printing run with no failures.
        if (!failures.empty())
            prompter.message(statementFailuresText(failures, run), MsgType::Warning, BtnOk);
        else if (run)
            prompter.message(kStatementRunComplete, MsgType::Warning, BtnOk);
        // Only a printing run resets the file type to its first entry and clears both dates. A
        // preview keeps them for the run that follows.
        if (run) {
            dbcbo_ApplyToFile->setCurrentIndex(0);
            RunWizard::clearDate(dte_From);
            RunWizard::clearDate(dte_To);
        }
        // The bar and label return to their idle look only on this path, not after an exception.
        ProgressBar->setValue(0);
        lbl_NowProcessing->setText(kNowProcessingFile);
    } catch (const std::exception& e) {
        prompter.error(db::errorText(e));
    }
}

void Tfrm_StatementRun::printOne(const report::ReportData& data, const QString& printer)
{
    // A printer set up through Printer Setup is used for every statement until the window closes.
    // Otherwise the statement goes to the named printer through the program's print sink, labelled
    // "Statement".
    const report::ReportRenderer renderer(data, m_reports.shortDateFormat);
    if (m_setupPrinter)
        report::printReport(renderer, *m_setupPrinter);
    else
        report::printReport(renderer, printer, programPrintServices().sink, QStringLiteral("Statement"));
}

void Tfrm_StatementRun::btn_PrinterSetupClick()
{
    try {
        QString name = ed_ReportPrinter->text().trimmed();
        // A blank name field makes the dialog start from the same fallback printer that FormCreate
        // shows.
        if (name.isEmpty()) {
            db::Transaction tx(m_reports.conn, db::TxKind::ReadOnly);
            name = statementPrinter(QString(), m_reports.reportPrinter, ReadStatementOffice(tx).printer);
            tx.commit();
        }
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        // A name with no matching printer leaves the QPrinter on its default printer.
        if (!info.isNull())
            printer->setPrinterName(info.printerName());
        QPrintDialog dialog(printer.get(), this);
        // Only an accepted dialog replaces m_setupPrinter; cancelling keeps any earlier setup. The
        // name field is not changed either way.
        if (Prompter::instance().execDialog(dialog) == QDialog::Accepted)
            m_setupPrinter = std::move(printer);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_StatementRun::searchFile(QLineEdit* target)
{
    try {
        TDlg_SearchFile picker(this);
        picker.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
        const int result = Prompter::instance().execDialog(picker);
        // The picker reports its choice through globals::SelectedNumber, not through a return
        // value. The field changes only when the dialog ends with mrOk and that value is not
        // blank.
        const QString chosen = globals::SelectedNumber.trimmed();
        if (result == ui::mrOk && !chosen.isEmpty())
            target->setText(chosen);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

} // namespace qm::trust
