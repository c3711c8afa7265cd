/*
 * Bank reconciliation window with four tabs: uncleared cheques and uncleared deposits to tick, the
 * reconciliation figures, and an electronic statement to read, match and edit. The three list data
 * sets share one long-lived ReadCommitted transaction, m_tx; commitTicks commits it before page
 * changes, calculations, reports, imports and closing, and any database error rolls it back.
 * Calculating, marking, accepting, matching and importing each run in their own short transaction
 * on the same connection. The buttons form a chain: Reconcile shows figures, a balanced draft
 * report enables the final report, and a balanced final report enables Accept and keeps the
 * figures Accept is given.
 */
#include "trust/reconcile_window.h"

#include "core/ini_settings.h"
#include "platform/ini/ini_file.h"

#include "engine/reconciliation_lists.h"
#include "engine/statement_matching.h"
#include "platform/db/control_lock.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/money_edit.h"
#include "platform/text/format_float.h"
#include "platform/ui/date_edit.h"

#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qm::trust {

using report::ReportParam;
using report::ReportParams;

namespace {

// These values match the order in which the constructor adds the tabs (indexes 0 to 3);
// setCurrentIndex, currentIndex and currentChanged use them as tab indexes.
enum Page { ChequesPage, DepositsPage, ReconcilePage, StatementPage };

// The picture for amounts in the list grids, in their footers' sums and in the slip tree's Amount
// column.
const QString kMoneyPicture = QStringLiteral("$#####,0.00");
// Cheque and deposit grids show minutes only; the statement grid uses its own date-only picture.
const QString kDateTimePicture = QStringLiteral("dd/MM/yyyy hh:mm");
// The date box shows this date as a blank: the statement date is empty.
const QDate kNoDate(1900, 1, 1);

// Restores the cursor when it goes out of scope, including when an exception leaves the scope.
// Callers hold it in std::optional so they can reset it before showing a message box.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString amountText(Money m) { return m.formatFixed(); }

// MoneyEdit holds a double, so each figure read from the screen goes through Money::fromDouble.
Money moneyOf(const ui::MoneyEdit* e) { return Money::fromDouble(e->value()); }

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Money boxes start disabled and serve as read-only displays; only the actual closing balance, and
// the opening balances before a first reconciliation, are enabled later.
ui::MoneyEdit* moneyEdit(const char* name, QWidget* parent)
{
    auto* e = new ui::MoneyEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEnabled(false);
    return e;
}

QPushButton* helpButton(const char* name, QWidget* parent, const QString& topic)
{
    QPushButton* b = button(QStringLiteral("Help"), name, parent);
    // `topic` is copied into the lambda, and the connection's context is the button, so the
    // handler goes away with the button.
    QObject::connect(b, &QPushButton::clicked, b, [topic] { ShowHelpTopic(topic); });
    return b;
}

// A grid over `model` in `box` with the sum of its amounts underneath.
ui::GridFooter* addGridWithFooter(ui::DataGrid* grid, ui::DataSetModel* model, QWidget* box, QBoxLayout* into,
                                  const char* footerName)
{
    // Every grid built this way has an AMOUNT column; the footer sums it with the money picture.
    grid->setDataSetModel(model);
    into->addWidget(grid, 1);
    auto* footer = new ui::GridFooter(grid, box);
    footer->setObjectName(QLatin1String(footerName));
    footer->addSum(QStringLiteral("AMOUNT"), kMoneyPicture);
    into->addWidget(footer);
    return footer;
}

QWidget* page(QTabWidget* tabs, const QString& caption, const char* name)
{
    auto* w = new QWidget(tabs);
    w->setObjectName(QLatin1String(name));
    tabs->addTab(w, caption);
    return w;
}

// Every list data set runs in the window's shared transaction, so ticks and statement edits are
// held there until commitTicks commits them.
db::DataSet* listDataSet(const std::shared_ptr<db::Transaction>& tx, QObject* parent)
{
    auto* ds = new db::DataSet(tx, parent);
    ds->setDisplayFormat(QStringLiteral("AMOUNT"), kMoneyPicture);
    return ds;
}

} // namespace

// Six parameters: statement date, presented cheques, presented receipts, unpresented cheques,
// unpresented receipts and trust balance. The final report's list starts with these same six.
ReportParams reconciliationReportParams(const QDate& statementDate, const ReconciliationFigures& f)
{
    return {ReportParam::set(report::reportDate(statementDate)), ReportParam::set(amountText(f.presentedCheques)),
            ReportParam::set(amountText(f.presentedReceipts)),   ReportParam::set(amountText(f.unpresentedCheques)),
            ReportParam::set(amountText(f.unpresentedReceipts)), ReportParam::set(amountText(f.trustBalance))};
}

ReportParams finalReconciliationReportParams(const QDate& statementDate, const ReconciliationFigures& f,
                                             const QDate& periodStart)
{
    ReportParams p = reconciliationReportParams(statementDate, f);
    // The final report adds drawn cheques, receipts and the period start as parameters seven to
    // nine.
    p << ReportParam::set(amountText(f.drawnCheques)) << ReportParam::set(amountText(f.receipts))
      << ReportParam::set(report::reportDate(periodStart));
    return p;
}

// m_tx is built from m_reports.conn after m_reports has been moved in, which needs m_reports
// declared before m_tx in the class. It is a shared_ptr so the data sets can share it.
Tfrm_Reconcile::Tfrm_Reconcile(ReportContext reports, QWidget* parent)
    : QWidget(parent),
      m_reports(std::move(reports)),
      m_tx(std::make_shared<db::Transaction>(m_reports.conn, db::TxKind::ReadCommitted))
{
    setObjectName(QStringLiteral("frm_Reconcile"));
    setWindowTitle(QStringLiteral("Reconciling Bank Statement"));
    qry_Cheque = listDataSet(m_tx, this);
    qry_Receipt = listDataSet(m_tx, this);
    // The statement table is set up here but opened only when first needed, by reloadPage,
    // refreshStatement or Insert Line; rows are ordered by RECNO.
    tbl_EStatement = listDataSet(m_tx, this);
    tbl_EStatement->setTable(QStringLiteral("ESTATEMENT"));
    tbl_EStatement->setOrder(QStringLiteral("RECNO"));

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    ts_UnclCheques = page(PageControl1, QStringLiteral("Uncleared Cheques"), "ts_UnclCheques");
    ts_UnclDeposits = page(PageControl1, QStringLiteral("Uncleared Deposits"), "ts_UnclDeposits");
    ts_Reconcile = page(PageControl1, QStringLiteral("Reconciliation"), "ts_Reconcile");
    ts_ReadStatement = page(PageControl1, QStringLiteral("Read Electronic Statement"), "ts_ReadStatement");
    // The builders place their widgets on the tab pages made above and bind grids to the data sets
    // already created, so this order is needed.
    buildChequePage();
    buildDepositPage();
    buildReconcilePage();
    buildStatementPage();

    BitBtn3 = button(QStringLiteral("Exit"), "BitBtn3", this);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(BitBtn3);
    layout->addLayout(row);
    // Exit goes through close(), so closeEvent commits the ticks.
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    // Connected only after the tabs are added, so the tab change that adding the first tab causes
    // does not run a commit and reload during construction.
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrm_Reconcile::PageControl1Change);
}

Tfrm_Reconcile::~Tfrm_Reconcile()
{
    // Closing commits the ticks; a window destroyed without closing leaves
    // nothing half done. The data sets keep the transaction alive until they go.
    m_tx->rollbackQuietly();
}

void Tfrm_Reconcile::connectModel(ui::DataSetModel* model)
{
    // A lock conflict shows the shared "row in use" text; any other failed edit shows its own
    // message.
    connect(model, &ui::DataSetModel::editFailed, this, [](const QString& message, bool lockConflict) {
        Prompter::instance().warning(lockConflict ? kRowInUse : message);
    });
}

void Tfrm_Reconcile::buildChequePage()
{
    auto* layout = new QVBoxLayout(ts_UnclCheques);
    auto* box = new QGroupBox(QStringLiteral("Select Cleared Cheques"), ts_UnclCheques);
    auto* boxLayout = new QVBoxLayout(box);
    grd_Cheques = new ui::DataGrid(box);
    grd_Cheques->setObjectName(QStringLiteral("grd_Cheques"));
    chequeModel = new ui::DataSetModel(qry_Cheque, this);
    chequeModel->addColumn(QStringLiteral("DATETIME"), QStringLiteral("Date Time"), kDateTimePicture);
    chequeModel->addColumn(QStringLiteral("REF"), QStringLiteral("Reference"));
    chequeModel->addColumn(QStringLiteral("PAYEE"), QStringLiteral("Payee"));
    chequeModel->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"), kMoneyPicture);
    chequeModel->addCheckColumn(QStringLiteral("CLEAR"), QStringLiteral("Clear ?"), true);
    connectModel(chequeModel);
    // Runs before a cheque's tick is stored. An empty string allows the edit; any text is the
    // refusal shown to the user.
    chequeModel->setEditCheck([this](int row, const QString& field, const QVariant& value) {
        if (field != QLatin1String("CLEAR") || value.toString() != QLatin1String("T"))
            return QString(); // taking a tick off is always allowed
        try {
            // The check runs in the window's transaction with the row's REF. A database error
            // becomes the refusal text rather than escaping from the model.
            return ClearTickRefusal(*m_tx, qry_Cheque->valueAt(row, qry_Cheque->fieldIndex(QStringLiteral("REF"))).toString());
        } catch (const db::DbError& e) {
            return e.text();
        }
    });
    chequeFooter = addGridWithFooter(grd_Cheques, chequeModel, box, boxLayout, "chequeFooter");
    layout->addWidget(box, 1);
    HelpBtn = helpButton("HelpBtn", ts_UnclCheques, QStringLiteral("Quillmar.chm::/chap05_4_1.htm"));
    layout->addWidget(HelpBtn, 0, Qt::AlignRight);
}

void Tfrm_Reconcile::buildDepositPage()
{
    auto* layout = new QVBoxLayout(ts_UnclDeposits);
    auto* box = new QGroupBox(QStringLiteral("Select Cleared Deposits"), ts_UnclDeposits);
    auto* boxLayout = new QHBoxLayout(box);
    auto* left = new QVBoxLayout;
    grd_Deposits = new ui::DataGrid(box);
    grd_Deposits->setObjectName(QStringLiteral("grd_Deposits"));
    depositModel = new ui::DataSetModel(qry_Receipt, this);
    depositModel->addColumn(QStringLiteral("DEPOSITSLIPNO"), QStringLiteral("Slip No."));
    depositModel->addColumn(QStringLiteral("RECEIPTNO"), QStringLiteral("Receipt No"));
    depositModel->addColumn(QStringLiteral("RDATETIME"), QStringLiteral("Date Time"), kDateTimePicture);
    depositModel->addColumn(QStringLiteral("FILENUMBER"), QStringLiteral("File Number"));
    depositModel->addColumn(QStringLiteral("PAIDBY"), QStringLiteral("Paid By"));
    depositModel->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"), kMoneyPicture);
    depositModel->addCheckColumn(QStringLiteral("CLEAR"), QStringLiteral("Clear"), true);
    connectModel(depositModel);
    // The deposit grid, its footer and the count label stack on the left, which gets stretch 3
    // against the slip tree's 1.
    depositFooter = addGridWithFooter(grd_Deposits, depositModel, box, left, "depositFooter");
    lbl_DepositCount = new QLabel(box);
    lbl_DepositCount->setObjectName(QStringLiteral("lbl_DepositCount"));
    left->addWidget(lbl_DepositCount);
    boxLayout->addLayout(left, 3);
    tv_SlipGroups = new QTreeWidget(box);
    tv_SlipGroups->setObjectName(QStringLiteral("tv_SlipGroups"));
    tv_SlipGroups->setHeaderLabels({QStringLiteral("Slip No."), QStringLiteral("Count"), QStringLiteral("Amount")});
    // The slip tree holds only top-level items, so it is shown as a flat list without branch
    // decorations.
    tv_SlipGroups->setRootIsDecorated(false);
    boxLayout->addWidget(tv_SlipGroups, 1);
    layout->addWidget(box, 1);
    BitBtn6 = helpButton("BitBtn6", ts_UnclDeposits, QStringLiteral("Quillmar.chm::/chap05_4_2.htm"));
    layout->addWidget(BitBtn6, 0, Qt::AlignRight);
}

void Tfrm_Reconcile::buildReconcilePage()
{
    auto* layout = new QVBoxLayout(ts_Reconcile);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Reconciliation Date"), ts_Reconcile));
    dte_StatementDate = new ui::DateEdit(ts_Reconcile);
    dte_StatementDate->setObjectName(QStringLiteral("dte_StatementDate"));
    dte_StatementDate->setCalendarPopup(true);
    // The minimum date is kNoDate, and special value text replaces the minimum, so kNoDate shows
    // as a blank; statementDate() maps it back to an invalid QDate.
    dte_StatementDate->setMinimumDate(kNoDate);
    dte_StatementDate->setSpecialValueText(QStringLiteral(" "));
    dte_StatementDate->setDate(kNoDate);
    top->addWidget(dte_StatementDate);
    top->addStretch(1);
    layout->addLayout(top);

    // Each money edit is made on the tab page first and reparented here to its group box; rows are
    // laid out in the order given.
    const auto panel = [&](const QString& title, const QList<QPair<QString, ui::MoneyEdit*>>& rows) {
        auto* box = new QGroupBox(title, ts_Reconcile);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < rows.size(); ++i) {
            grid->addWidget(new QLabel(rows[i].first, box), i, 0);
            rows[i].second->setParent(box);
            grid->addWidget(rows[i].second, i, 1);
        }
        return box;
    };
    ced_OpeningBal = moneyEdit("ced_OpeningBal", ts_Reconcile);
    ced_PresentedCheques = moneyEdit("ced_PresentedCheques", ts_Reconcile);
    ced_PresentedReceipts = moneyEdit("ced_PresentedReceipts", ts_Reconcile);
    ced_ClosingBalance = moneyEdit("ced_ClosingBalance", ts_Reconcile);
    ced_ActualBalance = moneyEdit("ced_ActualBalance", ts_Reconcile);
    // The actual closing balance is the only figure that is always typed; the opening balances are
    // enabled by showOpening when needed.
    ced_ActualBalance->setEnabled(true);
    ced_ClosingBalance2 = moneyEdit("ced_ClosingBalance2", ts_Reconcile);
    ced_UnpresentedCheques = moneyEdit("ced_UnpresentedCheques", ts_Reconcile);
    ced_UnpresentedReceipts = moneyEdit("ced_UnpresentedReceipts", ts_Reconcile);
    ced_TrustBalance = moneyEdit("ced_TrustBalance", ts_Reconcile);
    ced_TotalLedgerBal = moneyEdit("ced_TotalLedgerBal", ts_Reconcile);
    ced_OpeningBal3 = moneyEdit("ced_OpeningBal3", ts_Reconcile);
    ced_DrawnCheques = moneyEdit("ced_DrawnCheques", ts_Reconcile);
    ced_Receipts = moneyEdit("ced_Receipts", ts_Reconcile);
    ced_TrustBalance2 = moneyEdit("ced_TrustBalance2", ts_Reconcile);
    ced_TotalCashBalance = moneyEdit("ced_TotalCashBalance", ts_Reconcile);

    auto* panels = new QHBoxLayout;
    panels->addWidget(panel(QStringLiteral("Reconcile the Bank Statement"),
                            {{QStringLiteral("Opening Bank Balance on Statement"), ced_OpeningBal},
                             {QStringLiteral("Less Presented Cheques"), ced_PresentedCheques},
                             {QStringLiteral("Plus Receipts"), ced_PresentedReceipts},
                             {QStringLiteral("Expected Closing Balance on Statement"), ced_ClosingBalance},
                             {QStringLiteral("Actual Closing Balance on Statement"), ced_ActualBalance}}));
    panels->addWidget(panel(QStringLiteral("Reconcile the Cash Book"),
                            {{QStringLiteral("Opening Trust Account Balance"), ced_OpeningBal3},
                             {QStringLiteral("Less Drawn Cheques"), ced_DrawnCheques},
                             {QStringLiteral("Add Receipts"), ced_Receipts},
                             {QStringLiteral("Calculated Cash Book Balance"), ced_TrustBalance2},
                             {QStringLiteral("Quillmar Actual Cash Book Balance"), ced_TotalCashBalance}}));
    panels->addWidget(panel(QStringLiteral("Reconcile the Trust Account"),
                            {{QStringLiteral("Closing Balance on Statement"), ced_ClosingBalance2},
                             {QStringLiteral("Less Un-presented Cheques"), ced_UnpresentedCheques},
                             {QStringLiteral("Add Un-presented Deposits"), ced_UnpresentedReceipts},
                             {QStringLiteral("Calculated Trust Account Balance"), ced_TrustBalance},
                             {QStringLiteral("Quillmar Total Ledger Balance"), ced_TotalLedgerBal}}));
    layout->addLayout(panels);
    layout->addStretch(1);

    btn_Reconcile = button(QStringLiteral("Reconcile"), "btn_Reconcile", ts_Reconcile);
    BitBtn5 = button(QStringLiteral("Draft Reconcile Report"), "BitBtn5", ts_Reconcile);
    btn_FinalRecReport = button(QStringLiteral("Final Reconcile Report"), "btn_FinalRecReport", ts_Reconcile);
    btn_AcceptRecon = button(QStringLiteral("Accept Reconciliation"), "btn_AcceptRecon", ts_Reconcile);
    BitBtn4 = helpButton("BitBtn4", ts_Reconcile, QStringLiteral("Quillmar.chm::/chap05_4_3.htm"));
    // Both start disabled; the draft report enables the final report, and the final report enables
    // Accept, each only when the screen balances.
    btn_FinalRecReport->setEnabled(false);
    btn_AcceptRecon->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_Reconcile, BitBtn5, btn_FinalRecReport, btn_AcceptRecon})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn4);
    layout->addLayout(buttons);
    connect(btn_Reconcile, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_ReconcileClick);
    connect(BitBtn5, &QPushButton::clicked, this, &Tfrm_Reconcile::BitBtn5Click);
    connect(btn_FinalRecReport, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_FinalRecReportClick);
    connect(btn_AcceptRecon, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_AcceptReconClick);
}

void Tfrm_Reconcile::buildStatementPage()
{
    auto* layout = new QVBoxLayout(ts_ReadStatement);
    auto* box = new QGroupBox(QStringLiteral("Read Electronic Bank Statement"), ts_ReadStatement);
    auto* boxLayout = new QVBoxLayout(box);
    grd_Statement = new ui::DataGrid(box);
    grd_Statement->setObjectName(QStringLiteral("grd_Statement"));
    statementModel = new ui::DataSetModel(tbl_EStatement, this);
    statementModel->addColumn(QStringLiteral("RECNO"), QStringLiteral("Rec No"), {}, true);
    statementModel->addColumn(QStringLiteral("SDATETIME"), QStringLiteral("Date"), QStringLiteral("dd/MM/yyyy"));
    statementModel->addColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Description"));
    statementModel->addColumn(QStringLiteral("REF"), QStringLiteral("Reference"), {}, true);
    statementModel->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"), kMoneyPicture);
    statementModel->addCheckColumn(QStringLiteral("ACCEPT"), QStringLiteral("Matched"));
    connectModel(statementModel);
    statementFooter = addGridWithFooter(grd_Statement, statementModel, box, boxLayout, "statementFooter");
    layout->addWidget(box, 1);

    lbl_Layout = new QLabel(QStringLiteral("Statement layout: the standard layout"), ts_ReadStatement);
    lbl_Layout->setObjectName(QStringLiteral("lbl_Layout"));
    layout->addWidget(lbl_Layout);
    btn_StatementWizard = button(QStringLiteral("Statement Wizard"), "btn_StatementWizard", ts_ReadStatement);
    btn_LoadLayout = button(QStringLiteral("Load Layout..."), "btn_LoadLayout", ts_ReadStatement);
    btn_SaveLayout = button(QStringLiteral("Save Layout..."), "btn_SaveLayout", ts_ReadStatement);
    BitBtn1 = button(QStringLiteral("Auto Match Cheques on Statement"), "BitBtn1", ts_ReadStatement);
    BitBtn8 = button(QStringLiteral("Clear Statement"), "BitBtn8", ts_ReadStatement);
    btn_InsertLine = button(QStringLiteral("Insert Line"), "btn_InsertLine", ts_ReadStatement);
    btn_DeleteLine = button(QStringLiteral("Delete Line"), "btn_DeleteLine", ts_ReadStatement);
    BitBtn7 = helpButton("BitBtn7", ts_ReadStatement, QStringLiteral("Quillmar.chm::/chap05_4_7.htm"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btn_StatementWizard, btn_LoadLayout, btn_SaveLayout, BitBtn1, BitBtn8, btn_InsertLine,
                           btn_DeleteLine})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn7);
    layout->addLayout(buttons);
    connect(btn_StatementWizard, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_StatementWizardClick);
    connect(btn_LoadLayout, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_LoadLayoutClick);
    connect(btn_SaveLayout, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_SaveLayoutClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Reconcile::BitBtn1Click);
    connect(BitBtn8, &QPushButton::clicked, this, &Tfrm_Reconcile::BitBtn8Click);
    connect(btn_InsertLine, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_InsertLineClick);
    connect(btn_DeleteLine, &QPushButton::clicked, this, &Tfrm_Reconcile::btn_DeleteLineClick);
}

// Reads the reconciliation start in a short read-only transaction, then loads both uncleared lists
// without a statement date. A database error rolls back the window's transaction, is shown, and
// makes this return false.
bool Tfrm_Reconcile::FormCreate()
{
    try {
        PageControl1->setCurrentIndex(ChequesPage);
        {
            db::Transaction tx(m_reports.conn, db::TxKind::ReadOnly);
            m_start = ReadReconciliationStart(tx);
            tx.commit();
        }
        showOpening();
        const QDate today = Clock::instance().now().date();
        // The box shows a blank date, but its calendar opens on the current month.
        dte_StatementDate->calendarWidget()->setCurrentPage(today.year(), today.month());
        // `{}` is an invalid QDate, the same value statementDate() gives while no date is chosen.
        LoadUnclearedCheques(*qry_Cheque, {});
        LoadUnclearedDeposits(*qry_Receipt, {});
        showSlipGroups();
        return true;
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        Prompter::instance().error(e.text());
        return false;
    }
}

// On a first reconciliation both opening boxes are enabled and cleared for typing. Otherwise they
// are disabled and filled from the stored start; that branch dereferences openingBank and
// openingCashBook, so a start that is not first must carry both.
void Tfrm_Reconcile::showOpening()
{
    // Before the first reconciliation the user types both opening balances.
    const bool first = m_start.isFirst();
    ced_OpeningBal->setEnabled(first);
    ced_OpeningBal3->setEnabled(first);
    if (first) {
        ced_OpeningBal->clear();
        ced_OpeningBal3->clear();
    } else {
        ced_OpeningBal->setValue(m_start.openingBank->toDouble());
        ced_OpeningBal3->setValue(m_start.openingCashBook->toDouble());
    }
}

QDate Tfrm_Reconcile::statementDate() const
{
    const QDate d = dte_StatementDate->date();
    // Callers test the result with isValid, which is false for the blank kNoDate.
    return d == kNoDate ? QDate() : d;
}

// An invalid date is stored as kNoDate, which blanks the box.
void Tfrm_Reconcile::setStatementDate(const QDate& d) { dte_StatementDate->setDate(d.isValid() ? d : kNoDate); }

void Tfrm_Reconcile::commitTicks()
{
    // Each open set is brought out of any edit in progress before the commit, so a half-entered
    // tick or line is part of it.
    for (db::DataSet* ds : {qry_Cheque, qry_Receipt, tbl_EStatement})
        if (ds->isOpen())
            ds->checkBrowseMode();
    m_tx->commit();
    // Statement lines have no key: their row identities hold only within
    // the transaction that read them.
    if (tbl_EStatement->isOpen())
        tbl_EStatement->refresh();
}

void Tfrm_Reconcile::reloadPage(int page)
{
    // Only the two list pages reload on each visit; the reconciliation page has nothing to load,
    // and the statement table is opened once and afterwards refreshed by the actions that change
    // it.
    switch (page) {
    case ChequesPage:
        // statementDate() may be invalid here; it is passed on as it is.
        LoadUnclearedCheques(*qry_Cheque, statementDate());
        break;
    case DepositsPage:
        LoadUnclearedDeposits(*qry_Receipt, statementDate());
        showSlipGroups();
        break;
    case StatementPage:
        if (!tbl_EStatement->isOpen())
            tbl_EStatement->open();
        break;
    default:
        break;
    }
}

// Every tab change first commits the ticks. On a database error the window's transaction is rolled
// back, so uncommitted ticks are lost and the new page is not reloaded.
void Tfrm_Reconcile::PageControl1Change(int page)
{
    try {
        commitTicks();
        reloadPage(page);
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        Prompter::instance().error(e.text());
    }
}

void Tfrm_Reconcile::showSlipGroups()
{
    tv_SlipGroups->clear();
    // One line per slip group of the loaded receipts; a null slip number shows as an empty cell.
    for (const SlipGroup& g : slipGroupsOf(*qry_Receipt)) {
        auto* item = new QTreeWidgetItem(tv_SlipGroups);
        item->setText(0, g.slipNo.isNull() ? QString() : g.slipNo.toString());
        item->setText(1, QString::number(g.count));
        item->setText(2, text::formatFloat(kMoneyPicture, g.sum.toDouble()));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    tv_SlipGroups->expandAll();
    // Counts every loaded receipt, ticked or not.
    lbl_DepositCount->setText(QString::number(qry_Receipt->recordCount()));
}

void Tfrm_Reconcile::showFigures(const ReconciliationFigures& f)
{
    ced_PresentedReceipts->setValue(f.presentedReceipts.toDouble());
    ced_PresentedCheques->setValue(f.presentedCheques.toDouble());
    ced_ClosingBalance->setValue(f.closingBalance.toDouble());
    // The bank panel's expected closing balance and the trust panel's closing balance both show
    // closingBalance; the two ledger totals below both show ledgerBalance.
    ced_ClosingBalance2->setValue(f.closingBalance.toDouble());
    ced_UnpresentedCheques->setValue(f.unpresentedCheques.toDouble());
    ced_UnpresentedReceipts->setValue(f.unpresentedReceipts.toDouble());
    ced_TrustBalance->setValue(f.trustBalance.toDouble());
    ced_DrawnCheques->setValue(f.drawnCheques.toDouble());
    ced_Receipts->setValue(f.receipts.toDouble());
    ced_TrustBalance2->setValue(f.cashBookBalance.toDouble());
    ced_TotalLedgerBal->setValue(f.ledgerBalance.toDouble());
    ced_TotalCashBalance->setValue(f.ledgerBalance.toDouble());
    // balancedOnScreen checks this flag, so the report buttons cannot enable the next step before
    // a calculation has been shown.
    m_haveFigures = true;
}

void Tfrm_Reconcile::clearFigures()
{
    for (ui::MoneyEdit* e : {ced_PresentedReceipts, ced_PresentedCheques, ced_ClosingBalance, ced_ClosingBalance2,
                             ced_UnpresentedCheques, ced_UnpresentedReceipts, ced_TrustBalance, ced_DrawnCheques,
                             ced_Receipts, ced_TrustBalance2, ced_TotalLedgerBal, ced_TotalCashBalance})
        e->clear();
    m_haveFigures = false;
}

// Reads the figures back from the boxes as shown. ced_ClosingBalance2 and ced_TotalCashBalance are
// not read; they show the same values as ced_ClosingBalance and ced_TotalLedgerBal.
ReconciliationFigures Tfrm_Reconcile::figuresOnScreen() const
{
    ReconciliationFigures f;
    f.presentedCheques = moneyOf(ced_PresentedCheques);
    f.presentedReceipts = moneyOf(ced_PresentedReceipts);
    f.closingBalance = moneyOf(ced_ClosingBalance);
    f.unpresentedCheques = moneyOf(ced_UnpresentedCheques);
    f.unpresentedReceipts = moneyOf(ced_UnpresentedReceipts);
    f.trustBalance = moneyOf(ced_TrustBalance);
    f.drawnCheques = moneyOf(ced_DrawnCheques);
    f.receipts = moneyOf(ced_Receipts);
    f.cashBookBalance = moneyOf(ced_TrustBalance2);
    f.ledgerBalance = moneyOf(ced_TotalLedgerBal);
    return f;
}

// The opening balances are typed on a first reconciliation and otherwise loaded from m_start; the
// actual closing balance is always typed.
ReconciliationInput Tfrm_Reconcile::inputOnScreen(const QDate& statementDate) const
{
    ReconciliationInput in;
    in.statementDate = statementDate;
    in.lastStatementDate = m_start.lastStatementDate;
    in.openingBank = moneyOf(ced_OpeningBal);
    in.openingCashBook = moneyOf(ced_OpeningBal3);
    in.actualClosing = moneyOf(ced_ActualBalance);
    return in;
}

// For example, an expected closing of 1,250.00 against an actual 1,250.00, with a trust balance of
// 900.00 against a ledger of 900.00, passes; a cent off in either pair fails.
bool Tfrm_Reconcile::balancedOnScreen() const
{
    // The bank and trust-ledger tests; the cash-book test is not repeated.
    return m_haveFigures && moneyOf(ced_ClosingBalance) == moneyOf(ced_ActualBalance) &&
           moneyOf(ced_TrustBalance) == moneyOf(ced_TotalLedgerBal);
}

void Tfrm_Reconcile::btn_ReconcileClick()
{
    const QDate date = statementDate();
    if (!date.isValid()) {
        Prompter::instance().warning(kSelectReconciliationDate);
        return;
    }
    // The optional lets the cursor be reset before a message box on either path.
    std::optional<WaitCursor> cursor(std::in_place);
    Reconciliation r;
    try {
        // Ticks are committed first so that the calculation, which runs in its own transaction,
        // sees them.
        commitTicks();
        db::Transaction tx(m_reports.conn, db::TxKind::ReadCommitted);
        r = Reconcile(tx, inputOnScreen(date));
        tx.commit();
        showFigures(r.figures);
        db::Transaction mark(m_reports.conn, db::TxKind::Snapshot);
        // A false result is treated as the control row being in use and thrown as a LockConflict,
        // so it takes the same error path as a database failure.
        if (!MarkReconcileReportPrinted(mark, false))
            throw db::LockConflict(kControlInUse);
        reloadPage(PageControl1->currentIndex());
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        // On failure the figures are cleared, which also resets m_haveFigures, so the report
        // buttons cannot enable anything from stale values.
        clearFigures();
        cursor.reset();
        Prompter::instance().error(kReconcileFailed + e.text());
        return;
    }
    cursor.reset();
    // A Done outcome is shown as a warning; any other outcome is shown as an error.
    const Decision d = r.outcome();
    if (d.isDone())
        Prompter::instance().warning(d.text);
    else
        Prompter::instance().error(d.text);
}

// Commits the ticks and marks the reconciliation report as printed. Returns true only when the
// mark was made; otherwise the reason is shown and it returns false. The cursor's scope ends
// before any message.
bool Tfrm_Reconcile::markReportPrinted()
{
    try {
        bool marked = false;
        {
            WaitCursor cursor;
            commitTicks();
            db::Transaction mark(m_reports.conn, db::TxKind::Snapshot);
            marked = MarkReconcileReportPrinted(mark, true);
        }
        if (marked)
            return true;
        Prompter::instance().error(kControlInUse);
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        Prompter::instance().error(e.text());
    }
    return false;
}

void Tfrm_Reconcile::showReport(const QString& file, const ReportParams& params)
{
    try {
        QString officePrinter;
        {
            db::Transaction tx(m_reports.conn, db::TxKind::ReadOnly);
            // The office's report printer is read from the control row in a short read-only
            // transaction; resolvePrinter chooses between it and the printer in m_reports.
            officePrinter = db::readControlRow(tx).value(QStringLiteral("REPORTPRINTER")).toString();
            tx.commit();
        }
        ReportLaunch l;
        l.conn = m_reports.conn;
        l.reportsDir = m_reports.reportsDir;
        l.printer = resolvePrinter(m_reports.reportPrinter, officePrinter);
        l.shortDateFormat = m_reports.shortDateFormat;
        l.owner = this;
        l.present = m_reports.present;
        // m_report keeps the last report window this window opened.
        m_report = ShowReport(l, file, params);
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
}

void Tfrm_Reconcile::BitBtn5Click()
{
    const QDate date = statementDate();
    if (!date.isValid()) {
        Prompter::instance().warning(kSelectReconciliationDate);
        return;
    }
    // The parameters are taken from the screen before markReportPrinted commits the ticks.
    const ReportParams params = reconciliationReportParams(date, figuresOnScreen());
    if (!markReportPrinted())
        return;
    // The draft is shown either way, but it enables the final report only when the screen
    // balances.
    if (balancedOnScreen())
        btn_FinalRecReport->setEnabled(true);
    showReport(QStringLiteral("Reconciliation.rpt"), params);
}

void Tfrm_Reconcile::btn_FinalRecReportClick()
{
    const QDate date = statementDate();
    if (!date.isValid()) {
        Prompter::instance().warning(kSelectReconciliationDate);
        return;
    }
    QDate periodStart;
    // No last statement date means this is the first reconciliation, so the user enters the period
    // start; cancelling that dialog ends the click before anything is marked. Otherwise the period
    // starts the day after the last statement: a last statement of 31/03 gives 01/04.
    if (!m_start.lastStatementDate) {
        Prompter::instance().warning(kFirstReconciliationPeriodStart);
        ui::TDlg_DateTimeEntry dialog(this);
        dialog.setWindowTitle(kPeriodStartCaption);
        dialog.setDate(QDate());
        if (Prompter::instance().execDialog(dialog) != QDialog::Accepted)
            return;
        periodStart = dialog.date();
    } else {
        periodStart = m_start.lastStatementDate->addDays(1);
    }
    const ReconciliationFigures figures = figuresOnScreen();
    if (!markReportPrinted())
        return;
    if (balancedOnScreen()) {
        btn_AcceptRecon->setEnabled(true);
        // m_finalFigures keeps exactly the figures printed on this final report; Accept sends them
        // to the engine as finalReportFigures.
        m_finalFigures = figures;
    }
    showReport(QStringLiteral("FinalReconciliation.rpt"), finalReconciliationReportParams(date, figures, periodStart));
}

void Tfrm_Reconcile::btn_AcceptReconClick()
{
    const QDate date = statementDate();
    if (!date.isValid()) {
        Prompter::instance().warning(kSelectReconciliationDate);
        return;
    }
    std::optional<WaitCursor> cursor(std::in_place);
    Decision d;
    try {
        // Ticks are committed first, then the request carries the screen input, the last statement
        // date this window read, the final report's figures and today's date.
        commitTicks();
        AcceptRequest request;
        request.input = inputOnScreen(date);
        request.lastStatementDateSeen = m_start.lastStatementDate;
        request.finalReportFigures = m_finalFigures;
        request.today = Clock::instance().now().date();
        db::Transaction tx(m_reports.conn, db::TxKind::Snapshot);
        d = AcceptReconciliation(tx, request);
        if (d.isDone()) {
            // The next reconciliation starts here, from the accepted figures.
            db::Transaction read(m_reports.conn, db::TxKind::ReadOnly);
            // After a successful accept, the start is read again, so the openings now come from
            // the accepted reconciliation and the opening boxes are disabled.
            m_start = ReadReconciliationStart(read);
            read.commit();
            // Clearing the kept figures and the screen means a new calculation and a new final
            // report are needed before the next accept.
            m_finalFigures.reset();
            showOpening();
            clearFigures();
            ced_ActualBalance->clear();
            reloadPage(PageControl1->currentIndex());
        }
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        d = Decision::failed(e.text());
    }
    cursor.reset();
    // Done is shown as information, Refused as a warning, and Failed or any other kind as an
    // error.
    switch (d.kind) {
    case Decision::Kind::Done:
        Prompter::instance().information(d.text);
        break;
    case Decision::Kind::Refused:
        Prompter::instance().warning(d.text);
        break;
    default:
        Prompter::instance().error(d.text);
        break;
    }
}

// The table is opened on first use and refreshed afterwards.
void Tfrm_Reconcile::refreshStatement()
{
    if (tbl_EStatement->isOpen())
        tbl_EStatement->refresh();
    else
        tbl_EStatement->open();
}

void Tfrm_Reconcile::BitBtn1Click()
{
    // Asked as a warning with Yes and No; any answer other than Yes leaves everything unchanged.
    if (Prompter::instance().message(kAutoMatchQuestion, MsgType::Warning, BtnYes | BtnNo) != BtnYes)
        return;
    std::optional<WaitCursor> cursor(std::in_place);
    int matched = 0;
    try {
        commitTicks();
        db::Transaction tx(m_reports.conn, db::TxKind::ReadCommitted);
        // The inner catch rolls back the matching transaction and rethrows, so the outer catch
        // also rolls back the window's transaction and shows the error; a lock conflict shows the
        // "row in use" text.
        try {
            matched = AutoMatchStatement(tx, statementDate());
            tx.commit();
        } catch (const db::DbError&) {
            tx.rollbackQuietly();
            throw;
        }
        refreshStatement();
        // The cheque list is reloaded with the statement date after the match has been committed.
        LoadUnclearedCheques(*qry_Cheque, statementDate());
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        cursor.reset();
        Prompter::instance().error(e.isLockConflict() ? kRowInUse : e.text());
        return;
    }
    cursor.reset();
    Prompter::instance().information(autoMatchCompletedText(matched));
}

namespace {
// The bank's statements are downloaded to the user's own folders, not to
// the program's: the file dialog opens where the last statement was read,
// else in the user's home folder.
const QString kStatementSection = QStringLiteral("Reconcile");
// Remembered per workstation in the workstation INI file, under the "Reconcile" section.
const QString kStatementFolderKey = QStringLiteral("StatementFolder");

// A remembered folder that no longer exists, or was never saved, falls back to the home folder.
QString statementFolder()
{
    const QString last = settings::workstationIni().readString(kStatementSection, kStatementFolderKey);
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}
} // namespace

void Tfrm_Reconcile::btn_StatementWizardClick()
{
    const QString path = Prompter::instance().openFileName(QStringLiteral("Read Electronic Bank Statement"),
                                                           statementFolder(),
                                                           QStringLiteral("Statement files (*.csv *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    // The folder is remembered before the file is parsed, so even a file that fails to parse sets
    // where the next dialog opens.
    settings::workstationIni().writeString(kStatementSection, kStatementFolderKey, QFileInfo(path).absolutePath());
    std::optional<WaitCursor> cursor(std::in_place);
    // Parsed with the current layout, the one last loaded or saved; a parse error is shown without
    // touching the database.
    const StatementParse parse = readStatementFile(path, m_layout);
    if (!parse.ok()) {
        cursor.reset();
        Prompter::instance().error(parse.error);
        return;
    }
    try {
        commitTicks();
        db::Transaction tx(m_reports.conn, db::TxKind::Snapshot);
        try {
            // Imported in its own snapshot transaction; the inner catch rolls it back and rethrows
            // to the outer handler, which also rolls back the window's transaction.
            ImportStatementLines(tx, parse.lines);
            tx.commit();
        } catch (const db::DbError&) {
            tx.rollbackQuietly();
            throw;
        }
        refreshStatement();
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        cursor.reset();
        Prompter::instance().error(e.text());
        return;
    }
    cursor.reset();
    // Counts the parsed lines: for example, "12 statement lines were read from march.csv".
    Prompter::instance().information(
        QStringLiteral("%1 statement lines were read from %2.").arg(parse.lines.size()).arg(QFileInfo(path).fileName()));
}

void Tfrm_Reconcile::BitBtn8Click()
{
    if (Prompter::instance().message(kClearStatementQuestion, MsgType::Information, BtnYes | BtnNo) != BtnYes)
        return;
    try {
        // The lines the user has in front of them, before anything reloads
        // them: lines another workstation read since are not cleared unseen.
        StatementExtent shown;
        if (tbl_EStatement->isOpen()) {
            shown.lines = tbl_EStatement->recordCount();
            for (int row = 0; row < tbl_EStatement->recordCount(); ++row)
                shown.lastRecNo =
                    std::max(shown.lastRecNo, tbl_EStatement->valueAt(row, QStringLiteral("RECNO")).toLongLong());
        }
        commitTicks();
        // Runs in the window's own transaction, not in a separate one.
        const Decision d = ClearShownStatement(*m_tx, shown);
        refreshStatement();
        // A completed clear says nothing; any other outcome is shown as a warning.
        if (d.kind != Decision::Kind::Done)
            Prompter::instance().warning(d.text);
    } catch (const db::DbError& e) {
        m_tx->rollbackQuietly();
        Prompter::instance().error(e.text());
    }
}

// Loads a statement layout from a JSON file. An unreadable file or invalid JSON shows an error and
// leaves m_layout unchanged; on success the label shows only the file's name.
void Tfrm_Reconcile::btn_LoadLayoutClick()
{
    const QString path = Prompter::instance().openFileName(QStringLiteral("Load Statement Layout"), {},
                                                           QStringLiteral("Statement layouts (*.json);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompter::instance().error(
            QStringLiteral("The statement layout \"%1\" cannot be read: %2").arg(path, file.errorString()));
        return;
    }
    QString error;
    const auto layout = StatementLayout::fromJson(file.readAll(), &error);
    if (!layout) {
        Prompter::instance().error(error);
        return;
    }
    m_layout = *layout;
    lbl_Layout->setText(QStringLiteral("Statement layout: ") + QFileInfo(path).fileName());
}

void Tfrm_Reconcile::btn_SaveLayoutClick()
{
    const QString path = Prompter::instance().saveFileName(QStringLiteral("Save Statement Layout"), {},
                                                           QStringLiteral("Statement layouts (*.json);;All files (*)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // The write is tried only when the open succeeded; a negative result means it failed, and the
    // error text comes from the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(m_layout.toJson()) < 0) {
        Prompter::instance().error(
            QStringLiteral("The statement layout \"%1\" cannot be written: %2").arg(path, file.errorString()));
        return;
    }
    // The label now names the file just written, since that file holds the layout in use.
    lbl_Layout->setText(QStringLiteral("Statement layout: ") + QFileInfo(path).fileName());
}

void Tfrm_Reconcile::btn_InsertLineClick()
{
    try {
        if (!tbl_EStatement->isOpen())
            tbl_EStatement->open();
        // Any edit in progress is ended before a new row is appended. The new line starts
        // unmatched, and the grid moves to it; it is held in the window's transaction until the
        // next commitTicks.
        tbl_EStatement->checkBrowseMode();
        tbl_EStatement->append();
        tbl_EStatement->setFlag(QStringLiteral("ACCEPT"), false);
        grd_Statement->setCurrentRecord(tbl_EStatement->currentRow());
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
}

void Tfrm_Reconcile::btn_DeleteLineClick()
{
    // Nothing happens when the table is closed or empty; otherwise the user confirms before the
    // current line is deleted.
    if (!tbl_EStatement->isOpen() || tbl_EStatement->isEmpty())
        return;
    if (!Prompter::instance().confirm(kDeleteRecord))
        return;
    try {
        tbl_EStatement->deleteRecord();
    } catch (const db::DbError& e) {
        // A lock conflict shows the "row in use" text; any other error shows its own message.
        Prompter::instance().warning(e.isLockConflict() ? kRowInUse : e.text());
    }
}

// The close is always accepted. If committing the ticks fails, the window's transaction is rolled
// back and the error is shown first.
void Tfrm_Reconcile::closeEvent(QCloseEvent* e)
{
    try {
        commitTicks();
    } catch (const db::DbError& err) {
        m_tx->rollbackQuietly();
        Prompter::instance().error(err.text());
    }
    e->accept();
}

} // namespace qm::trust
