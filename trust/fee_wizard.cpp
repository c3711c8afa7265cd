/*
 * Runs the fee wizard window. Construction builds the definition, run and reversal pages on the
 * RunWizard base. FormCreate then opens qry_Fee and qry_FeeRun and fills every list, so it must
 * run before any page is used. Each selector combo keeps a placeholder at index 0, so combo index
 * i stands for data set row i-1. Definitions are edited on qry_Fee through the base's start, post
 * and delete helpers. A run reads the chosen FEE row, checks it, has the engine compute it, then
 * writes a test report or posts it with its report; a reversal hands the chosen FEERUN row's key
 * to the engine.
 */
#include "trust/fee_wizard.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/saved_reports.h"
#include "engine/fee_posting.h"
#include "engine/office_control.h"
#include "engine/run_report_file.h"
#include "engine/run_reports.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/dates.h"
#include "platform/ui/money_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qm::trust {

namespace {

// Placeholder at index 0 of both fee lists, so the real definitions start at index 1 and index 0
// means no fee chosen.
const QString kSelectFee = QStringLiteral("(Select Fee)");

// Page titles and help topics, paired by position in the two lists.
const RunWizard::Pages kPages = {
    {QStringLiteral("Introduction"), QStringLiteral("Fee Creation"), QStringLiteral("Fee Posting"),
     QStringLiteral("Fee Reversal")},
    {QStringLiteral("Quillmar.chm::/TrustAccount_FeesCharges_Intro.htm"),
     QStringLiteral("Quillmar.chm::/TrustAccount_FeesCharges_Creation.htm"),
     QStringLiteral("Quillmar.chm::/TrustAccount_FeesCharges_Posting.htm"),
     QStringLiteral("Quillmar.chm::/TrustAccount_FeesCharges_Reversal.htm")}};

// Builds a tax column name from a zero-based tax index. For example, n = 0 with "HOLDING" gives
// TAX1HOLDING, and n = 2 with "PERCENT" gives TAX3PERCENT.
QString taxColumn(int n, const char* what) { return QStringLiteral("TAX%1%2").arg(n + 1).arg(QLatin1String(what)); }

} // namespace

// Only builds widgets and connections; no data set is read until FormCreate.
Tfrm_FeeWizard::Tfrm_FeeWizard(QWidget* parent)
    : RunWizard(QStringLiteral("frm_FeeWizard"), QStringLiteral("Fee Wizard"), kPages, parent)
{
    addIntroductionPage(QStringLiteral("Fee Wizard Introduction"),
                        {QStringLiteral("The Fee Wizard allows you to setup a fee that will be charged"),
                         QStringLiteral("to multiple client accounts and credited to a selected holding account."),
                         QString(),
                         QStringLiteral("For example you may be charging your client an account keeping fee,"),
                         QStringLiteral("a management fee or simply passing on a bank fee."),
                         QString(),
                         QStringLiteral("These fees are usually journals but may also be cheques."),
                         QString(),
                         QStringLiteral("You may test post a fee which tells you how many accounts will be"),
                         QStringLiteral("affected and the total fee charged to all clients."),
                         QString(),
                         QStringLiteral("You may also reverse a Fee Posting in the event that you have made"),
                         QStringLiteral("a mistake.")});
    buildDefinitionPage();
    buildRunPage();
    buildReversalPage();
}

void Tfrm_FeeWizard::buildDefinitionPage()
{
    QWidget* page = addPage(QStringLiteral("Fee Creation"));
    auto* form = new QFormLayout;
    dbcbo_Fee = makeCombo(page, QStringLiteral("dbcbo_Fee"));
    dbed_FeeName = makeLineEdit(page, QStringLiteral("dbed_FeeName"));
    dbed_LedgerNarration = makeLineEdit(page, QStringLiteral("dbed_LedgerNarration"));
    ced_Fee = new ui::MoneyEdit(page);
    ced_Fee->setObjectName(QStringLiteral("ced_Fee"));
    rdo_Apply = new QRadioButton(QStringLiteral("Apply this amount to each file"), page);
    rdo_Apply->setObjectName(QStringLiteral("rdo_Apply"));
    rdo_Divide = new QRadioButton(QStringLiteral("Divide this amount equally"), page);
    rdo_Divide->setObjectName(QStringLiteral("rdo_Divide"));
    dbcbo_HoldingAcc = makeCombo(page, QStringLiteral("dbcbo_HoldingAcc"));
    form->addRow(QStringLiteral("Select Fee"), dbcbo_Fee);
    form->addRow(QStringLiteral("Fee Name"), dbed_FeeName);
    form->addRow(QStringLiteral("Ledger Narration"), dbed_LedgerNarration);
    form->addRow(QStringLiteral("The Fee to be applied"), ced_Fee);
    form->addRow(QString(), new QLabel(QStringLiteral("Fee is exclusive of taxes"), page));
    form->addRow(QString(), rdo_Apply);
    form->addRow(QString(), rdo_Divide);
    form->addRow(QStringLiteral("Holding Account for Fees Collection"), dbcbo_HoldingAcc);
    // Each tax gets an account combo and a percent box, kept in the arrays so later loops treat
    // the taxes alike; the percent takes three decimals between -1000 and 1000.
    for (int n = 0; n < kFeeTaxes; ++n) {
        m_taxAccounts[n] = makeCombo(page, QStringLiteral("dbcbo_Tax%1").arg(n + 1));
        m_taxPercents[n] = new QDoubleSpinBox(page);
        m_taxPercents[n]->setObjectName(QStringLiteral("ced_Tax%1").arg(n + 1));
        m_taxPercents[n]->setDecimals(3);
        m_taxPercents[n]->setRange(-1000, 1000);
        m_taxPercents[n]->setButtonSymbols(QAbstractSpinBox::NoButtons);
        form->addRow(QStringLiteral("Holding Account for Tax %1").arg(n + 1), m_taxAccounts[n]);
        form->addRow(QStringLiteral("Tax % of Fee"), m_taxPercents[n]);
        // Choosing a tax account stores that account's name as the tax's narration; n is captured
        // by value so each connection updates its own tax.
        connect(m_taxAccounts[n], &QComboBox::currentIndexChanged, this, [this, n] { taxAccountChosen(n); });
    }
    // The numbered public pointers alias the first three array entries, so both names reach the
    // same widgets.
    dbcbo_Tax1 = m_taxAccounts[0];
    dbcbo_Tax2 = m_taxAccounts[1];
    dbcbo_Tax3 = m_taxAccounts[2];
    ced_Tax1 = m_taxPercents[0];
    ced_Tax2 = m_taxPercents[1];
    ced_Tax3 = m_taxPercents[2];
    dbcbx_Overdraw = new QCheckBox(QStringLiteral("Allow fee to overdraw accounts"), page);
    dbcbx_Overdraw->setObjectName(QStringLiteral("dbcbx_Overdraw"));
    form->addRow(dbcbx_Overdraw);
    // The page from addPage is cast to QVBoxLayout without a check; the form and the button row go
    // below whatever it already holds.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(form);
    layout->addLayout(definitionButtons(page, {QStringLiteral("Add"), QStringLiteral("Edit"), QStringLiteral("Save"),
                                               QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    layout->addStretch();
    // Changing the chosen fee refills the fields from that FEE row.
    connect(dbcbo_Fee, &QComboBox::currentIndexChanged, this, &Tfrm_FeeWizard::showDefinition);
    // The page starts read-only until Add or Edit is used.
    setEditing(false);
}

void Tfrm_FeeWizard::buildRunPage()
{
    QWidget* page = addPage(QStringLiteral("Fee Posting Run"));
    auto* form = new QFormLayout;
    dbcbo_SelectFee = makeCombo(page, QStringLiteral("dbcbo_SelectFee"));
    dbcbo_Apply = makeCombo(page, QStringLiteral("dbcbo_Apply"));
    dbed_FeeRunName = makeLineEdit(page, QStringLiteral("dbed_FeeRunName"));
    dbdte_DateStamp = makeDateEdit(QStringLiteral("dbdte_DateStamp"));
    form->addRow(QStringLiteral("Select Fee"), dbcbo_SelectFee);
    form->addRow(QStringLiteral("Apply to File Type"), dbcbo_Apply);
    form->addRow(QStringLiteral("Fee Run Name"), dbed_FeeRunName);
    form->addRow(QStringLiteral("Ledger Date Stamp"), dbdte_DateStamp);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(form);
    layout->addLayout(runButtons(page));
    layout->addStretch();
    // Picking a fee offers a run name; the date connection offers it again because the name ends
    // with the date stamp.
    connect(dbcbo_SelectFee, &QComboBox::currentIndexChanged, this, &Tfrm_FeeWizard::definitionChosenForRun);
    connect(dbdte_DateStamp, &QDateEdit::dateChanged, this,
            [this] { definitionChosenForRun(dbcbo_SelectFee->currentIndex()); });
}

void Tfrm_FeeWizard::buildReversalPage()
{
    QWidget* page = addPage(QStringLiteral("Fee Reversal"));
    auto* form = new QFormLayout;
    dbcbo_SelectFeeRun = makeCombo(page, QStringLiteral("dbcbo_SelectFeeRun"));
    form->addRow(QStringLiteral("Select Fee Run Name"), dbcbo_SelectFeeRun);
    const QList<QLabel*> fields =
        runFields(page, form,
                  {QStringLiteral("Fee Name"), QStringLiteral("Ledger Narration"), QStringLiteral("Fee Applied"),
                   QStringLiteral("Ledger Date Stamp"), QStringLiteral("Holding Account for Collection"),
                   QStringLiteral("Applied to File Type"), QStringLiteral("Journal Number")});
    lbl_RunFeeName = fields[0];
    lbl_RunNarration = fields[1];
    lbl_RunTotalFee = fields[2];
    lbl_RunDateStamp = fields[3];
    lbl_RunFeeOffset = fields[4];
    lbl_RunFileType = fields[5];
    lbl_RunFeeRefNo = fields[6];
    // reversedBox supplies the check box that showRun ticks for runs already reversed.
    dbcbx_Reversed = reversedBox(page, form);
    btn_FeeReversal = makeButton(page, QStringLiteral("btn_FeeReversal"), QStringLiteral("Begin Fee Reversal"));
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(form);
    layout->addWidget(btn_FeeReversal);
    layout->addStretch();
    // Choosing a run fills the labels; the button starts the reversal of that run.
    connect(dbcbo_SelectFeeRun, &QComboBox::currentIndexChanged, this, &Tfrm_FeeWizard::showRun);
    connect(btn_FeeReversal, &QPushButton::clicked, this, &Tfrm_FeeWizard::btn_FeeReversalClick);
}

void Tfrm_FeeWizard::FormCreate()
{
    // Reports left over from earlier runs are settled before the data sets are opened and listed.
    settleLeftoverReports(SettleLeftoverFeeRunReports);
    openLive({dm->qry_Fee, dm->qry_FeeRun});
    // The file-type and account combos are filled before listDefinitions, because showDefinition
    // selects accounts in them.
    fillFileTypes(dbcbo_Apply, QStringLiteral("(Apply to all Files)"));
    fillHoldingAccounts(dbcbo_HoldingAcc);
    for (QComboBox* box : m_taxAccounts)
        fillHoldingAccounts(box);
    listDefinitions();
    // With at least one definition, the first one (index 1, past the placeholder) is shown instead
    // of the blank placeholder.
    if (!dm->qry_Fee->isEmpty())
        dbcbo_Fee->setCurrentIndex(1);
    // Runs are listed last, after qry_FeeRun was opened above.
    listRuns();
}

// ---------------------------------------------------------------- definitions

void Tfrm_FeeWizard::setEditing(bool editing)
{
    // Gathers every editable input, tax widgets included, so the base can switch them together;
    // the selector dbcbo_Fee is passed apart from them.
    QList<QWidget*> inputs = {dbed_FeeName, dbed_LedgerNarration, ced_Fee, rdo_Apply, rdo_Divide, dbcbo_HoldingAcc,
                              dbcbx_Overdraw};
    for (int n = 0; n < kFeeTaxes; ++n)
        inputs << m_taxAccounts[n] << m_taxPercents[n];
    setDefinitionEditing(editing, inputs, dbcbo_Fee);
}

void Tfrm_FeeWizard::listDefinitions()
{
    // Both lists are filled from the same qry_Fee rows, so on both pages index = row + 1. The
    // display then follows whatever page 1 now selects.
    refillList(dbcbo_Fee, kSelectFee, dm->qry_Fee, QStringLiteral("FEENAME"));
    fillList(dbcbo_SelectFee, kSelectFee, dm->qry_Fee, QStringLiteral("FEENAME"));
    showDefinition(dbcbo_Fee->currentIndex());
}

void Tfrm_FeeWizard::showDefinition(int index)
{
    db::DataSet& q = *dm->qry_Fee;
    // The placeholder, or an index past the last row, clears the text and account fields. With 4
    // rows, index 5 clears and index 4 moves to row 3.
    if (index <= 0 || index > q.recordCount()) {
        dbed_FeeName->clear();
        dbed_LedgerNarration->clear();
        chooseAccount(dbcbo_HoldingAcc, {});
        for (int n = 0; n < kFeeTaxes; ++n) {
            chooseAccount(m_taxAccounts[n], {});
            m_taxNarrations[n].clear();
        }
        return;
    }
    // Moves the qry_Fee cursor, so Delete's prompt and other reads of the current record refer to
    // this definition.
    q.moveTo(index - 1);
    dbed_FeeName->setText(q.asString(QStringLiteral("FEENAME")));
    dbed_LedgerNarration->setText(q.asString(QStringLiteral("NARRATION")));
    ced_Fee->setValue(q.asDouble(QStringLiteral("FEEAMOUNT")));
    rdo_Apply->setChecked(q.asFlag(QStringLiteral("APPLYAMT")));
    rdo_Divide->setChecked(q.asFlag(QStringLiteral("DIVIDEAMT")));
    chooseAccount(dbcbo_HoldingAcc, q.asString(QStringLiteral("FEEOFFSETT")));
    for (int n = 0; n < kFeeTaxes; ++n) {
        // chooseAccount may fire currentIndexChanged and so taxAccountChosen, which writes the
        // account's name into the narration; the stored narration assigned right after replaces
        // it.
        chooseAccount(m_taxAccounts[n], q.asString(taxColumn(n, "HOLDING")));
        m_taxPercents[n]->setValue(q.asDouble(taxColumn(n, "PERCENT")));
        m_taxNarrations[n] = q.asString(taxColumn(n, "NARRATION"));
    }
    dbcbx_Overdraw->setChecked(q.asFlag(QStringLiteral("OVERDRAW")));
}

// Also fires when showDefinition or Add select an account programmatically. Both overwrite the
// narration afterwards.
void Tfrm_FeeWizard::taxAccountChosen(int tax) { m_taxNarrations[tax] = chosenAccountName(m_taxAccounts[tax]); }

void Tfrm_FeeWizard::btn_AddClick()
{
    // startDefinition decides whether a new FEE record may begin; when it refuses, the fields stay
    // as they were.
    if (!startDefinition(*dm->qry_Fee, true))
        return;
    dbed_FeeName->clear();
    dbed_LedgerNarration->clear();
    chooseAccount(dbcbo_HoldingAcc, {});
    for (int n = 0; n < kFeeTaxes; ++n) {
        chooseAccount(m_taxAccounts[n], {});
        // Cleared after chooseAccount, so a name written by the signal does not survive.
        m_taxNarrations[n].clear();
        m_taxPercents[n]->setValue(0);
    }
    dbcbx_Overdraw->setChecked(false);
    ced_Fee->setValue(0);
    setEditing(true);
    dbed_FeeName->setFocus();
}

void Tfrm_FeeWizard::btn_EditClick()
{
    // The placeholder has no row to edit, so Edit stops with a warning.
    if (dbcbo_Fee->currentIndex() <= 0) {
        Prompter::instance().warning(QStringLiteral("Please select Fee"));
        return;
    }
    if (!startDefinition(*dm->qry_Fee, false))
        return;
    setEditing(true);
    dbed_FeeName->setFocus();
}

void Tfrm_FeeWizard::btn_SaveClick()
{
    // A blank name or narration (spaces count as blank), a fee of zero or less, or no holding
    // account stops the save. Taxes may stay empty.
    if (dbed_FeeName->text().trimmed().isEmpty() || dbed_LedgerNarration->text().trimmed().isEmpty() ||
        ced_Fee->value() <= 0 || chosenAccount(dbcbo_HoldingAcc).isEmpty()) {
        Prompter::instance().warning(QStringLiteral("Please enter minimum data (Fee Name, Ledger Narration, Fee to be "
                                                    "applied and the Holding Account for Fees Collection"));
        return;
    }
    const QString name = dbed_FeeName->text();
    // Turns an unused tax account or narration into a null value instead of an empty string.
    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    if (!postDefinition(*dm->qry_Fee, [&](db::DataSet& q) {
            q.setValue(QStringLiteral("FEENAME"), name);
            q.setValue(QStringLiteral("NARRATION"), dbed_LedgerNarration->text());
            q.setValue(QStringLiteral("FEEOFFSETT"), chosenAccount(dbcbo_HoldingAcc));
            // The amount is stored through Money, while tax percents stay plain doubles.
            q.setValue(QStringLiteral("FEEAMOUNT"), Money::fromDouble(ced_Fee->value()).toVariant());
            q.setFlag(QStringLiteral("APPLYAMT"), rdo_Apply->isChecked());
            q.setFlag(QStringLiteral("DIVIDEAMT"), rdo_Divide->isChecked());
            q.setFlag(QStringLiteral("OVERDRAW"), dbcbx_Overdraw->isChecked());
            for (int n = 0; n < kFeeTaxes; ++n) {
                q.setValue(taxColumn(n, "HOLDING"), orNull(chosenAccount(m_taxAccounts[n])));
                q.setValue(taxColumn(n, "PERCENT"), m_taxPercents[n]->value());
                q.setValue(taxColumn(n, "NARRATION"), orNull(m_taxNarrations[n]));
            }
        }))
        return;
    setEditing(false);
    listDefinitions();
    // Reselects the saved fee by name; when findText finds nothing (-1), std::max chooses the
    // placeholder, index 0.
    dbcbo_Fee->setCurrentIndex(std::max(dbcbo_Fee->findText(name), 0));
}

db::DataSet* Tfrm_FeeWizard::definitions() const { return dm->qry_Fee; }

void Tfrm_FeeWizard::btn_CancelClick()
{
    // Drops the pending insert or edit on qry_Fee, then redisplays the selected row from stored
    // data.
    dm->qry_Fee->cancel();
    setEditing(false);
    showDefinition(dbcbo_Fee->currentIndex());
}

void Tfrm_FeeWizard::btn_DeleteClick()
{
    db::DataSet& q = *dm->qry_Fee;
    // The prompt names the current qry_Fee record, the one showDefinition last moved to.
    deleteDefinition(q, QStringLiteral("Delete Fee ") + q.asString(QStringLiteral("FEENAME")) +
                            QStringLiteral("! are you sure ?"));
    // Back to the placeholder before relisting, because the old index may now point at another fee
    // or past the end.
    dbcbo_Fee->setCurrentIndex(0);
    listDefinitions();
}

FeeDefinition Tfrm_FeeWizard::definitionAt(int row) const
{
    const db::DataSet& q = *dm->qry_Fee;
    FeeDefinition fee;
    // An out-of-range row, such as the -1 from the placeholder, gives a default FeeDefinition; the
    // caller passes chosen >= 0 to checkFeeRun separately.
    if (row < 0 || row >= q.recordCount())
        return fee;
    fee.amount = Money::fromVariant(q.valueAt(row, QStringLiteral("FEEAMOUNT")));
    // DIVIDEAMT counts as set only for T after trimming and upper-casing, so " t" is true and "F"
    // or null is false.
    fee.divide = q.valueAt(row, QStringLiteral("DIVIDEAMT")).toString().trimmed().toUpper() == QLatin1String("T");
    for (int n = 0; n < kFeeTaxes; ++n) {
        fee.taxPercent[n] = q.valueAt(row, taxColumn(n, "PERCENT")).toDouble();
        fee.taxHolding[n] = q.valueAt(row, taxColumn(n, "HOLDING")).toString().trimmed();
    }
    return fee;
}

// ---------------------------------------------------------------- the run

void Tfrm_FeeWizard::clearRun()
{
    // Resets the run page to the placeholder fee and file type, with no name or date.
    dbcbo_SelectFee->setCurrentIndex(0);
    dbcbo_Apply->setCurrentIndex(0);
    dbed_FeeRunName->clear();
    clearDate(dbdte_DateStamp);
}

void Tfrm_FeeWizard::definitionChosenForRun(int index)
{
    // The placeholder offers no name and leaves a typed run name alone.
    if (index <= 0)
        return;
    // Moves the qry_Fee cursor to the chosen row as well.
    dm->qry_Fee->moveTo(index - 1);
    // The name carries the run's date, the Ledger Date Stamp, once it is given.
    offerRunName(dbed_FeeRunName, dbcbo_SelectFee->itemText(index) + runDateSuffix(dbdte_DateStamp));
}

// Test and Process share this handler and are told apart by the sender: only btn_Process posts.
// Checks come first, then a Yes/No question, then the engine computes the lines. A test writes its
// report and stops; a live run builds a FeeRunPosting and posts it. Any std::exception thrown on
// the way ends in a single error message.
void Tfrm_FeeWizard::btn_TestProcessClick(QObject* sender)
{
    const bool live = sender == btn_Process;
    // Only a live run must pass mayProcess; a test skips it.
    if (live && !mayProcess())
        return;
    Prompter& prompter = Prompter::instance();
    try {
        const RunControl control = readRunControl(*dm->defaultTx);
        // The qry_Fee row of the chosen fee; the placeholder gives -1.
        const int chosen = dbcbo_SelectFee->currentIndex() - 1;
        const FeeDefinition fee = definitionAt(chosen);
        const QDate dateStamp = dateOf(dbdte_DateStamp);
        // showDecision reports the check's outcome; a refusal ends here before any question is
        // asked.
        if (!showDecision(checkFeeRun(chosen >= 0, dateStamp, control.lastStatementDate, fee)))
            return;
        const QString question = live ? QStringLiteral("About to Process Fees, All Fees Will Be Posted!")
                                      : QStringLiteral("About to Test Process Fees (Test only nothing will be posted!)");
        if (prompter.message(question, MsgType::Information, BtnYes | BtnNo) != BtnYes)
            return;

        const QString fileType = chosenFileType(dbcbo_Apply);
        const QString runName = dbed_FeeRunName->text();
        const db::DataSet& defs = *dm->qry_Fee;
        const QString feeOffset = defs.valueAt(chosen, QStringLiteral("FEEOFFSETT")).toString();
        // The completion time is left empty here; reportLines stamps it each time it builds a
        // report.
        RunReportHeader header{control.companyName, live, Clock::instance().now(), {}};
        const FeeComputation run = ComputeFeeRun(*dm->defaultTx, fee, fileType, dateStamp);
        // When no file matches, the user is warned with the file type and nothing is shown or
        // posted.
        if (run.lines.empty()) {
            prompter.warning(noFeeFilesText(fileType));
            return;
        }
        // The progress meter runs over the computed lines; the lambda gives each line's charged
        // amount.
        Progress progress = showProgressOver<FeeLine>(QStringLiteral("Progress Meter - Fees Collection"), run.lines,
                                                      [](const FeeLine& l) { return l.charged; });
        // Captures header by reference, so each call stamps the current time as completed.
        auto reportLines = [&](const FeeComputation& computed) {
            header.completed = Clock::instance().now();
            return feeReportLines(header, runName, computed, feeOffset, fee.taxHolding);
        };
        if (!live) {
            // A test run only writes its report, named without a date or run number, and posts
            // nothing.
            finishTestRun(progress, feeReportName(false, {}, 0), reportLines(run));
            return;
        }

        // The posting copies names and narrations from the chosen FEE row, not from the page-1
        // fields, which may hold unsaved edits.
        FeeRunPosting posting;
        posting.feeRunName = runName;
        posting.feeName = defs.valueAt(chosen, QStringLiteral("FEENAME")).toString();
        posting.narration = defs.valueAt(chosen, QStringLiteral("NARRATION")).toString();
        posting.feeOffset = feeOffset;
        for (int n = 0; n < kFeeTaxes; ++n)
            posting.taxNarration[n] = defs.valueAt(chosen, taxColumn(n, "NARRATION")).toString();
        posting.fileType = fileType;
        posting.fee = fee;
        posting.dateStamp = dateStamp;
        posting.user = globals::CurrentUser;
        posting.run = run;
        PendingRunReport report(savedReportsFolder());
        // Written before the commit under the run's number, published after
        // it, from the run as posted (computed again when a run was reversed
        // meanwhile).
        posting.beforeCommit = [&] {
            report.write(feeReportName(true, Clock::instance().now().date(), posting.runNo),
                         reportLines(posting.run));
        };
        // Posting goes through dbtr_QuillMar, while the computation read defaultTx.
        const Decision posted = PostFeeRun(*dm->dbtr_QuillMar, posting);
        // Closed whether or not the post succeeded, before its outcome is shown.
        progress.close();
        if (!showDecision(posted))
            return;
        finishLiveRun(report, *dm->qry_FeeRun, QStringLiteral("The Fee Run"));
        listRuns();
        // Moves the reversal page to the run just posted, found by its FEEPOSTNO.
        moveOnFromPostedRun(dbcbo_SelectFeeRun, *dm->qry_FeeRun, QStringLiteral("FEEPOSTNO"), posting.runNo);
    } catch (const std::exception& e) {
        // Every std::exception from reading, computing or posting ends up here as one error
        // message.
        prompter.error(db::errorText(e));
    }
}

// ---------------------------------------------------------------- reversal

void Tfrm_FeeWizard::listRuns()
{
    // Refills the run list from qry_FeeRun and shows the selected run, or blanks for the
    // placeholder.
    refillList(dbcbo_SelectFeeRun, QStringLiteral("(Select Fee Run)"), dm->qry_FeeRun, QStringLiteral("FEERUNNAME"));
    showRun(dbcbo_SelectFeeRun->currentIndex());
}

void Tfrm_FeeWizard::showRun(int index)
{
    const db::DataSet& runs = *dm->qry_FeeRun;
    const int row = index - 1;
    // any is false for the placeholder or an index past the last row; every label then gets an
    // empty value's text.
    const bool any = row >= 0 && row < runs.recordCount();
    auto value = [&](const char* column) { return any ? runs.valueAt(row, QLatin1String(column)) : QVariant(); };
    lbl_RunFeeName->setText(value("FEENAME").toString());
    lbl_RunNarration->setText(value("NARRATION").toString());
    // Money is formatted only for a real row, so the placeholder shows blank instead of a
    // formatted zero.
    lbl_RunTotalFee->setText(any ? Money::fromVariant(value("TOTALFEE")).format() : QString());
    lbl_RunDateStamp->setText(text::formatShortDate(value("DATESTAMP").toDate()));
    lbl_RunFeeOffset->setText(value("FEEOFFSET").toString());
    lbl_RunFileType->setText(value("APPLYTOFILETYPE").toString());
    lbl_RunFeeRefNo->setText(value("FEEREFNO").toString());
    // Only a trimmed T counts as reversed; a reversed run keeps its button disabled.
    const bool reversed = value("REVERSED").toString().trimmed() == QLatin1String("T");
    dbcbx_Reversed->setChecked(reversed);
    btn_FeeReversal->setEnabled(!reversed);
}

void Tfrm_FeeWizard::btn_FeeReversalClick()
{
    // With the placeholder, row is -1 and the key below stays default; reverseChosenRun receives
    // the row as well.
    const int row = dbcbo_SelectFeeRun->currentIndex() - 1;
    // A run stored by an earlier version has no run number: its fee journal names it.
    FeeRunKey key;
    if (row >= 0) {
        // A present FEEPOSTNO is used; only a null one falls back to FEEREFNO.
        const QVariant runNo = dm->qry_FeeRun->valueAt(row, QStringLiteral("FEEPOSTNO"));
        if (runNo.isNull())
            key.feeRefNo = dm->qry_FeeRun->valueAt(row, QStringLiteral("FEEREFNO")).toString();
        else
            key.runNo = runNo.toInt();
    }
    // Passes the already-reversed flag and the three prompts. The callback captures key by value
    // and is told whether an overdraw was accepted.
    reverseChosenRun(row, dbcbx_Reversed->isChecked(),
                     {QStringLiteral("This Fee has alreday been reversed!"),
                      QStringLiteral("Please select Fee run to reverse"),
                      QStringLiteral("About to Reverse Selected Fee Run, continue?")},
                     [key](bool overdrawAccepted) { return ReverseFeeRun(*dm->dbtr_QuillMar, key, overdrawAccepted); },
                     *dm->qry_FeeRun);
    // Relisted so the REVERSED flag and the button reflect the outcome.
    listRuns();
}

} // namespace qm::trust
