/*
 * Shows the data module's document register query in a grid with a search edit over it and routes
 * every button to an action on that query. Add and Edit first put the query into insert or edit,
 * then run Tfrm_DocRegEdit on the same query. The dialog's result goes to finishDocumentEdit,
 * which posts or cancels the row. A receipt is printed only after that step succeeds. Receipts are
 * rendered to a PDF in memory and sent to the program's print sink. Each action catches its
 * exceptions and reports them through the Prompter, so a failing step leaves the window open.
 */
#include "office/document_register_window.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/document_register.h"
#include "platform/db/control_lock.h"
#include "platform/seams/prompter.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/search_edit.h"
#include "office/document_register_edit.h"
#include "printing/print_services.h"

#include <QBuffer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPdfWriter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace qm::trust {

namespace {

const QString kHelpTopic = QStringLiteral("Quillmar.chm::/DocRegister2.htm");

// Gives each button an object name as well as a caption, so it can be found by name.
QPushButton* button(const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Reports only failures; any other outcome kind passes without a message.
void showOutcome(const Decision& d)
{
    if (d.kind == Decision::Kind::Failed)
        Prompter::instance().error(d.text);
}

} // namespace

// m_docs is the data module's register query, so the grid, search edit and actions all share that
// one dataset and its current row.
Tfrm_DocumentRegister::Tfrm_DocumentRegister(ReportContext reports, QWidget* parent)
    : QWidget(parent), m_docs(dm->qry_DocReg), m_reports(std::move(reports))
{
    setObjectName(QStringLiteral("frm_DocumentRegister"));
    setWindowTitle(QStringLiteral("Document Tracking Register"));

    showDocuments(*m_docs, DocumentFilter::All);
    // The document types table is opened here only if it is closed; a table already open is left
    // as it is.
    if (!dm->tbl_DocType->isOpen())
        dm->tbl_DocType->open();

    gb_Search = new QGroupBox(QStringLiteral(" Enter Document Ref to search by "));
    gb_Search->setObjectName(QStringLiteral("gb_Search"));
    srch_Document = new ui::TSearchEdit;
    srch_Document->setObjectName(QStringLiteral("srch_Document"));
    srch_Document->setDataSource(m_docs);
    // The search starts on DOCUMENTREF to match the group box title; a column header click changes
    // both together.
    srch_Document->setDataField(QStringLiteral("DOCUMENTREF"));
    (new QHBoxLayout(gb_Search))->addWidget(srch_Document);

    gridModel = new ui::DataSetModel(m_docs, this);
    gridModel->addColumn(QStringLiteral("FILENUMBER"), QStringLiteral("File Number"));
    gridModel->addColumn(QStringLiteral("TTYPE"), QStringLiteral("Type"));
    gridModel->addColumn(QStringLiteral("DOCUMENTREF"), QStringLiteral("Document Ref"));
    gridModel->addCheckColumn(QStringLiteral("RECEIVED"), QStringLiteral("Received"));
    gridModel->addColumn(QStringLiteral("DATERECEIVED"), QStringLiteral("Date Received"));
    gridModel->addCheckColumn(QStringLiteral("SENT"), QStringLiteral("Sent"));
    gridModel->addColumn(QStringLiteral("DATESENT"), QStringLiteral("Date Sent"));
    dbg_Documents = new ui::DataGrid;
    dbg_Documents->setObjectName(QStringLiteral("dbg_Documents"));
    dbg_Documents->setDataSetModel(gridModel);

    btn_Add = button(QStringLiteral("Add"), "btn_Add");
    btn_Edit = button(QStringLiteral("Edit "), "btn_Edit");
    btn_Delete = button(QStringLiteral("&Delete"), "btn_Delete");
    btn_ShowReceived = button(QStringLiteral("Show Documents Received"), "btn_ShowReceived");
    btn_ShowSent = button(QStringLiteral("Show Documents Sent"), "btn_ShowSent");
    btn_ShowAll = button(QStringLiteral("Show All"), "btn_ShowAll");
    btn_PrintReceived = button(QStringLiteral("Print Documents Received"), "btn_PrintReceived");
    btn_PrintSent = button(QStringLiteral("Print Documents Sent"), "btn_PrintSent");
    btn_Exit = button(QStringLiteral("Exit"), "btn_Exit");
    btn_Help = button(QStringLiteral("Help"), "btn_Help");

    auto* buttons = new QHBoxLayout;
    // The order of this list is the order of the buttons from left to right.
    for (QPushButton* b : {btn_Add, btn_Edit, btn_Delete, btn_ShowReceived, btn_ShowSent, btn_ShowAll,
                           btn_PrintReceived, btn_PrintSent, btn_Exit, btn_Help})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gb_Search);
    // Stretch factor 1 gives the grid all the spare height; the search box and button row keep
    // their natural sizes.
    layout->addWidget(dbg_Documents, 1);
    layout->addLayout(buttons);

    connect(btn_Add, &QPushButton::clicked, this, &Tfrm_DocumentRegister::btn_AddClick);
    connect(btn_Edit, &QPushButton::clicked, this, &Tfrm_DocumentRegister::btn_EditClick);
    connect(btn_Delete, &QPushButton::clicked, this, &Tfrm_DocumentRegister::btn_DeleteClick);
    connect(btn_ShowReceived, &QPushButton::clicked, this, [this] { filter(int(DocumentFilter::Received)); });
    connect(btn_ShowSent, &QPushButton::clicked, this, [this] { filter(int(DocumentFilter::Sent)); });
    connect(btn_ShowAll, &QPushButton::clicked, this, [this] { filter(int(DocumentFilter::All)); });
    connect(btn_PrintReceived, &QPushButton::clicked, this, [this] { print(StandardReport::DocumentsReceived); });
    connect(btn_PrintSent, &QPushButton::clicked, this, [this] { print(StandardReport::DocumentsSent); });
    connect(btn_Exit, &QPushButton::clicked, this, [this] {
        // When the widget sits inside a frame, such as an MDI sub-window, the frame is closed so
        // it does not stay behind empty.
        if (QWidget* frame = parentWidget())
            frame->close();
        else
            close();
    });
    connect(btn_Help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    connect(dbg_Documents, &ui::DataGrid::columnClicked, this, &Tfrm_DocumentRegister::dbg_DocumentsColumnClick);
    // After the search edit's own (case-insensitive, partial) locate.
    connect(srch_Document, &QLineEdit::textEdited, this, &Tfrm_DocumentRegister::srch_DocumentChange);
}

Tfrm_DocumentRegister::~Tfrm_DocumentRegister() = default;

// `which` is cast straight to DocumentFilter, so it must be one of that enum's values; a failure
// is reported and the window stays open.
void Tfrm_DocumentRegister::filter(int which)
{
    try {
        showDocuments(*m_docs, DocumentFilter(which));
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_DocumentRegister::runEditDialog()
{
    // Result starts as Cancel, so if the dialog throws, the pending insert or edit is still passed
    // to finishDocumentEdit as not saved rather than left open.
    int result = ui::mrCancel;
    bool receipt = false;
    try {
        Tfrm_DocRegEdit dialog(*m_docs, *dm->defaultTx, globals::CurrentUser, Clock::instance(), window());
        result = Prompter::instance().execDialog(dialog);
        // Read while the dialog still exists; it is destroyed at the end of the try block.
        receipt = dialog.receiptRequested();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
    // Save and Print Document Receipt both close with mrOk, so any result other than Cancel counts
    // as a save.
    const Decision d = finishDocumentEdit(*m_docs, result != ui::mrCancel);
    showOutcome(d);
    // The receipt needs a finished edit, a request for it, and a result other than Cancel before
    // it prints.
    if (d.isDone() && receipt && result != ui::mrCancel)
        printReceipt();
}

void Tfrm_DocumentRegister::printReceipt()
{
    try {
        // The control row gives the company name for the receipt and the office's report printer.
        const QVariantMap control = db::readControlRow(*dm->defaultTx);
        const QString company = control.value(QStringLiteral("COMPANYNAME")).toString();
        const QString office = control.value(QStringLiteral("REPORTPRINTER")).toString();
        // Built from the query's current row, which after the edit is the row just saved.
        const QStringList lines = documentReceiptLines(currentDocument(*m_docs), company, m_reports.shortDateFormat);

        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setTitle(QStringLiteral("Document Receipt"));
            writer.setCreator(QStringLiteral("Quillmar"));
            QTextDocument doc;
            doc.setPlainText(lines.join(u'\n'));
            doc.print(&writer);
        }
        print::PrintJobSink& sink = programPrintServices().sink;
        // resolvePrinter chooses between the report context's printer and the office's; when it
        // returns nothing, the sink's default printer is used.
        QString printer = resolvePrinter(m_reports.reportPrinter, office);
        if (printer.isEmpty())
            printer = sink.defaultPrinter();
        // An empty string means the job was accepted; any other text is the failure, shown after
        // the standard message.
        const QString failure =
            print::printDocument(sink, printer, QStringLiteral("Document Receipt"), print::JobFormat::Pdf, pdf);
        if (!failure.isEmpty())
            Prompter::instance().error(kReceiptNotPrinted + QStringLiteral("\n\n") + failure);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// If appendDocument throws, no dialog opens, because there is no row in insert to edit.
void Tfrm_DocumentRegister::btn_AddClick()
{
    try {
        appendDocument(*m_docs);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    runEditDialog();
}

void Tfrm_DocumentRegister::btn_EditClick()
{
    // Edit and Delete do nothing while the query is closed or has no rows.
    if (!m_docs->isOpen() || m_docs->isEmpty())
        return;
    try {
        m_docs->edit();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    runEditDialog();
}

void Tfrm_DocumentRegister::btn_DeleteClick()
{
    if (!m_docs->isOpen() || m_docs->isEmpty())
        return;
    if (!Prompter::instance().confirm(kDeleteDocument))
        return;
    // The delete runs only after the user confirms, and only its failure is reported.
    showOutcome(deleteDocument(*m_docs));
}

void Tfrm_DocumentRegister::dbg_DocumentsColumnClick(int column)
{
    // Columns without a field name are ignored, so the search keeps its current field.
    const QString field = dbg_Documents->fieldOf(column);
    if (field.isEmpty())
        return;
    srch_Document->setDataField(field);
    // For example, clicking the "File Number" column gives the title "Enter File Number to search
    // by".
    gb_Search->setTitle(QStringLiteral("Enter ") + dbg_Documents->captionOf(column) + QStringLiteral(" to search by"));
    srch_Document->setFocus();
}

void Tfrm_DocumentRegister::srch_DocumentChange(const QString& text)
{
    // Runs only while the search is on FILENUMBER, compared without regard to case; other fields
    // rely only on the search edit's own locate.
    if (srch_Document->dataField().compare(QStringLiteral("FILENUMBER"), Qt::CaseInsensitive) != 0)
        return;
    try {
        locateDocument(*m_docs, QStringLiteral("FILENUMBER"), text);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// Launches one of the register's two standard reports with the window's report context; errors are
// reported, not rethrown.
void Tfrm_DocumentRegister::print(StandardReport report)
{
    try {
        launchStandardReport(report, m_reports);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

} // namespace qm::trust
