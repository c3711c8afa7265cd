/*
 * Provides the Ledger Enquiry window. The user types or picks a file or holding account number,
 * and the data module's shared qry_Ledger query is reopened read-only for that account. The grid
 * then shows it with a running Balance column. m_account holds the account currently shown and is
 * cleared whenever the query is closed for a new lookup. Print uses m_account, and Archive is
 * enabled only while a holding account is loaded. The window closes the shared query when it
 * opens, before each lookup, after an archive run and when it is destroyed.
 */
#include "trust/ledger_enquiry_window.h"

#include "core/access_rights.h"
#include "core/archive_log.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "engine/file_archive.h"
#include "engine/file_queries.h"
#include "engine/ledger_accounts.h"
#include "engine/ledger_archive.h"
#include "platform/seams/prompter.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/preview_line_delegate.h"
#include "trust/ledger_balance_model.h"
#include "office/report_launchers.h"
#include "trust/trust_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

const QString Tfrm_LedgerEnquiry::kHelpTopic = QStringLiteral("Quillmar.chm::/chap05_5.htm");

Tfrm_LedgerEnquiry::Tfrm_LedgerEnquiry(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frm_LedgerEnquiry"));
    setWindowTitle(QStringLiteral("Ledger Enquiry"));
    // Closing destroys the window, and its destructor then closes the shared ledger query.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    ed_LENQNumber = lineEdit("ed_LENQNumber", this);
    lbl_LedgerEnqTitle = named(new QLabel(this), "lbl_LedgerEnqTitle");
    TB97Search = button(QStringLiteral("File"), "TB97Search", this);
    TB97Search->setToolTip(QStringLiteral("Search for a File"));
    btn_TRHoldAccSearch = button(QStringLiteral("Holding"), "btn_TRHoldAccSearch", this);
    btn_TRHoldAccSearch->setToolTip(QStringLiteral("Search for a Holding Account to Debit"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Enter File No or Holding Account No."), this));
    top->addWidget(ed_LENQNumber);
    top->addWidget(TB97Search);
    top->addWidget(btn_TRHoldAccSearch);
    top->addWidget(lbl_LedgerEnqTitle, 1);
    layout->addLayout(top);

    dxDBGrid10 = named(new ui::DataGrid(this), "dxDBGrid10");
    // The model reads dm->qry_Ledger directly, so each reopen of that query refills the grid
    // without rebinding.
    ledgerModel = new LedgerBalanceModel(dm->qry_Ledger, this);
    const QString dateTime = text::shortDateFormat() + QStringLiteral(" hh:mm:ss");
    ledgerModel->setColumns({{QStringLiteral("LTYPE"), QStringLiteral("Type"), {}, false, false},
                             {QStringLiteral("REF"), QStringLiteral("Ref"), {}, false, false},
                             {QStringLiteral("LDATETIME"), QStringLiteral("Date Time"), dateTime, false, false},
                             {QStringLiteral("LUSER"), QStringLiteral("User"), {}, false, false},
                             {QStringLiteral("PAYEE"), QStringLiteral("Payee"), {}, false, false},
                             {QStringLiteral("DB_AMOUNT"), QStringLiteral("Debit"), {}, false, false},
                             {QStringLiteral("CR_AMOUNT"), QStringLiteral("Credit"), {}, false, false}});
    // Added after setColumns, so the computed column follows the seven data columns.
    ledgerModel->addBalanceColumn(QStringLiteral("Balance"));
    // The rows come in date and sequence order; the balance follows that order.
    dxDBGrid10->setDataSetModel(ledgerModel);
    // The delegate is attached to the grid and draws a preview line from the DETAILS field.
    new ui::PreviewLineDelegate(dxDBGrid10, QStringLiteral("DETAILS"));
    layout->addWidget(dxDBGrid10, 1);

    btn_PrintLedger = button(QStringLiteral("Print Ledger"), "btn_PrintLedger", this);
    btn_ArchiveTrans = button(QStringLiteral("Archive Holding Acct Transactions"), "btn_ArchiveTrans", this);
    // Archive stays off until ed_LENQNumberEnter loads an account that text::isHoldingAccount
    // accepts.
    btn_ArchiveTrans->setEnabled(false);
    btn_Exit = button(QStringLiteral("Exit"), "btn_Exit", this);
    HelpBtn = button(QStringLiteral("Help"), "HelpBtn", this);
    auto* row = new QHBoxLayout;
    row->addWidget(btn_PrintLedger);
    row->addWidget(btn_ArchiveTrans);
    row->addStretch();
    row->addWidget(btn_Exit);
    row->addWidget(HelpBtn);
    layout->addLayout(row);

    connect(ed_LENQNumber, &QLineEdit::returnPressed, this, &Tfrm_LedgerEnquiry::ed_LENQNumberEnter);
    connect(TB97Search, &QPushButton::clicked, this, &Tfrm_LedgerEnquiry::TB97SearchClick);
    connect(btn_TRHoldAccSearch, &QPushButton::clicked, this, &Tfrm_LedgerEnquiry::btn_TRHoldAccSearchClick);
    connect(btn_PrintLedger, &QPushButton::clicked, this, &Tfrm_LedgerEnquiry::btn_PrintLedgerClick);
    connect(btn_ArchiveTrans, &QPushButton::clicked, this, &Tfrm_LedgerEnquiry::btn_ArchiveTransClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfrm_LedgerEnquiry::btn_ExitClick);
    connect(HelpBtn, &QPushButton::clicked, this, &Tfrm_LedgerEnquiry::HelpBtnClick);

    dm->qry_Ledger->close(); // the grid starts empty
    ed_LENQNumber->setFocus();
}

Tfrm_LedgerEnquiry::~Tfrm_LedgerEnquiry()
{
    // Both checks are needed because the data module or its query may already be gone when this
    // runs late in shutdown.
    if (dm && dm->qry_Ledger)
        dm->qry_Ledger->close();
}

void Tfrm_LedgerEnquiry::ed_LENQNumberEnter()
{
    try {
        const QString key = ed_LENQNumber->text().trimmed();
        db::DataSet* ledger = dm->qry_Ledger;
        // The view is cleared before anything can throw, so a failed lookup leaves an empty grid,
        // no m_account and Archive disabled.
        ledger->close();
        m_account.clear();
        btn_ArchiveTrans->setEnabled(false);
        // An empty entry just clears the view.
        if (key.isEmpty())
            return;
        const QString account = text::accountNumber(key);
        dm->refreshDefault();
        dm->dbtr_QuillMar->commit(); // the ledger as committed now (an archive run moves rows)
        // An unknown account still opens the query, and the title keeps its previous text.
        if (const auto found = findLedgerAccount(*dm->defaultTx, account))
            lbl_LedgerEnqTitle->setText(found->title);
        // The account is a bound value, padded for a file: any text typed is only a value.
        openTableQuery(*ledger, fileLedgerQuery(account));
        // The enquiry never edits ledger rows.
        ledger->setReadOnly(true);
        // This is set only after the query has opened, so Print never reports on an account whose
        // lookup threw.
        m_account = account;
        btn_ArchiveTrans->setEnabled(text::isHoldingAccount(account));
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_LedgerEnquiry::TB97SearchClick()
{
    try {
        // The false flag pairs with the File button, while btn_TRHoldAccSearchClick passes true
        // for holding accounts.
        const QString chosen = pickLedgerAccount(this, false);
        if (chosen.isEmpty())
            return;
        const QString number = text::fileNumber(chosen);
        const auto found = findLedgerAccount(*dm->defaultTx, number);
        // A pick that no longer matches a ledger account changes nothing on screen.
        if (!found)
            return;
        lbl_LedgerEnqTitle->setText(found->title);
        ed_LENQNumber->setText(number.trimmed());
        // Reloading through the Return handler keeps one rule for the query, m_account and the
        // Archive button.
        ed_LENQNumberEnter();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_LedgerEnquiry::btn_TRHoldAccSearchClick()
{
    try {
        const QString number = pickLedgerAccount(this, true);
        if (number.isEmpty())
            return;
        if (const auto found = findLedgerAccount(*dm->defaultTx, number))
            lbl_LedgerEnqTitle->setText(found->title);
        // Holding account numbers are used as picked, with no file-number conversion.
        ed_LENQNumber->setText(number);
        ed_LENQNumberEnter();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_LedgerEnquiry::btn_PrintLedgerClick()
{
    // With nothing loaded there is no ledger to print.
    if (m_account.isEmpty())
        return;
    ReportContext ctx = programReportContext(this);
    // The report opens as an MDI child next to this window.
    ctx.present = [this](Tfrm_Report* r) { presentAsMdiChild(this, r); };
    m_lastReport = launchClientLedger(ctx, m_account);
}

void Tfrm_LedgerEnquiry::btn_ArchiveTransClick()
{
    try {
        // Moving ledger rows out of the live books is trust account processing.
        if (!HasAccessRight(*dm->defaultTx, globals::CurrentUser, QStringLiteral("TrustAcc"))) {
            Prompter::instance().warning(kNoAccessText);
            return;
        }
        const ArchiveResult r = archiveHoldingAccount(
            dm->dbQuillMar,
            [] {
                dm->connectArchive();
                // Moves left in limbo first: their records would stop this one.
                appendArchiveLog(QStringLiteral("Archive Holding Acct Transactions"),
                                 recoverArchiveMoves(dm->dbQuillMar, dm->dbArchive));
                return dm->dbArchive;
            },
            ed_LENQNumber->text());
        dm->qry_Ledger->close(); // its rows may be gone
        showDecision(r.decision);
        // The reload shows the rows that remain and re-derives the title and button state.
        ed_LENQNumberEnter();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_LedgerEnquiry::btn_ExitClick()
{
    // Inside an MDI area the frame is closed, which also closes this widget; on its own, the
    // window closes itself.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_LedgerEnquiry::HelpBtnClick() { ShowHelpTopic(kHelpTopic); }

} // namespace qm::trust
