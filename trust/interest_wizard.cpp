/*
 * Runs the interest wizard window. Construction builds the definition, payment-run and reversal
 * pages, and FormCreate opens qry_Interest and qry_InterestPayments and fills the lists before
 * anything is used. Selector combos keep a placeholder at index 0, so index i means data set row
 * i-1. A run checks the typed dates and amounts against the run control and has the engine compute
 * each file's interest. It then writes a test report, or posts through dbtr_QuillMar with its
 * report written before the commit. A reversal passes the chosen run's INTERESTPOSTNO to the
 * engine.
 */
#include "trust/interest_wizard.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/saved_reports.h"
#include "engine/interest_posting.h"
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
#include <QStackedWidget>

namespace qm::trust {

namespace {

// Placeholder at index 0 of both interest lists, so the real definitions start at index 1.
const QString kSelectInterest = QStringLiteral("(Select Interest)");

// Page titles and help topics, paired by position in the two lists.
const RunWizard::Pages kPages = {
    {QStringLiteral("Introduction"), QStringLiteral("Interest Creation"), QStringLiteral("Interest Payments"),
     QStringLiteral("Interest Reversal")},
    {QStringLiteral("Quillmar.chm::/TrustAccount_InterestPayments_Intro.htm"),
     QStringLiteral("Quillmar.chm::/TrustAccount_InterestPayments_Creation.htm"),
     QStringLiteral("Quillmar.chm::/TrustAccount_InterestPayments_Payments.htm"),
     QStringLiteral("Quillmar.chm::/TrustAccount_InterestPayments_Reversal.htm")}};

} // namespace

// Only builds widgets and connections; no data set is read until FormCreate.
Tfrm_InterestWizard::Tfrm_InterestWizard(QWidget* parent)
    : RunWizard(QStringLiteral("frm_InterestWizard"), QStringLiteral("Interest Wizard"), kPages, parent)
{
    addIntroductionPage(QStringLiteral("Interest Wizard Introduction"),
                        {QStringLiteral("The Interest Wizard allows you to distribute interest to accounts based on the "),
                         QStringLiteral("selection criteria that you enter."),
                         QString(),
                         QStringLiteral("You may also reverse an Interest Payment Run in the event that you have made"),
                         QStringLiteral("a mistake."),
                         QString(),
                         QStringLiteral("You must receipt in the total Interest paid for the period into a holding account"),
                         QStringLiteral("prior to the Interest Payment Run. The Interest Payment will post a single debit"),
                         QStringLiteral("to the selected Holding Account and post multiple credits to the client ledgers."),
                         QString(),
                         QStringLiteral("The remaining balance will be posted to the selected Holding Account.")});
    buildDefinitionPage();
    buildRunPage();
    buildReversalPage();
}

void Tfrm_InterestWizard::buildDefinitionPage()
{
    QWidget* page = addPage(QStringLiteral("Interest Creation"));
    auto* form = new QFormLayout;
    dbcbo_Interest = makeCombo(page, QStringLiteral("dbcbo_Interest"));
    dbed_InterestName = makeLineEdit(page, QStringLiteral("dbed_InterestName"));
    dbed_Narration = makeLineEdit(page, QStringLiteral("dbed_Narration"));
    ced_MinimumBalance = new ui::MoneyEdit(page);
    ced_MinimumBalance->setObjectName(QStringLiteral("ced_MinimumBalance"));
    // The rate takes four decimals between -1000 and 1000, with group separators; Save refuses a
    // rate of zero or less.
    ced_InterestRate = new QDoubleSpinBox(page);
    ced_InterestRate->setObjectName(QStringLiteral("ced_InterestRate"));
    ced_InterestRate->setDecimals(4);
    ced_InterestRate->setRange(-1000, 1000);
    ced_InterestRate->setGroupSeparatorShown(true);
    ced_InterestRate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    dbcbo_HoldingAcc = makeCombo(page, QStringLiteral("dbcbo_HoldingAcc"));
    form->addRow(QStringLiteral("Select Interest"), dbcbo_Interest);
    form->addRow(QStringLiteral("Interest Name"), dbed_InterestName);
    form->addRow(QStringLiteral("Ledger Narration"), dbed_Narration);
    form->addRow(QStringLiteral("Minimum Average Daily Balance"), ced_MinimumBalance);
    form->addRow(QStringLiteral("Interest Rate"), ced_InterestRate);
    form->addRow(QStringLiteral("Offset Holding Account"), dbcbo_HoldingAcc);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(form);
    layout->addLayout(definitionButtons(page, {QStringLiteral("Add"), QStringLiteral("Edit"), QStringLiteral("Delete"),
                                               QStringLiteral("Save"), QStringLiteral("Cancel")}));
    layout->addStretch();
    // Changing the chosen interest refills the fields from that row.
    connect(dbcbo_Interest, &QComboBox::currentIndexChanged, this, &Tfrm_InterestWizard::showDefinition);
    // The page starts read-only until Add or Edit is used.
    setEditing(false);
}

void Tfrm_InterestWizard::buildRunPage()
{
    QWidget* page = addPage(QStringLiteral("Interest Payment Run"));
    auto* form = new QFormLayout;
    dbcbo_SelectInterest = makeCombo(page, QStringLiteral("dbcbo_SelectInterest"));
    dbcbo_ApplyToFile = makeCombo(page, QStringLiteral("dbcbo_ApplyToFile"));
    Button5 = makeButton(page, QStringLiteral("Button5"), QStringLiteral("..."));
    dbdte_StartDate = makeDateEdit(QStringLiteral("dbdte_StartDate"));
    dbdte_EndDate = makeDateEdit(QStringLiteral("dbdte_EndDate"));
    dbdte_DateStamp = makeDateEdit(QStringLiteral("dbdte_DateStamp"));
    ced_TotalInterest = new ui::MoneyEdit(page);
    ced_TotalInterest->setObjectName(QStringLiteral("ced_TotalInterest"));
    ced_VerifyInterest = new ui::MoneyEdit(page);
    ced_VerifyInterest->setObjectName(QStringLiteral("ced_VerifyInterest"));
    dbcbo_HoldingBalance = makeCombo(page, QStringLiteral("dbcbo_HoldingBalance"));
    dbed_PaymentName = makeLineEdit(page, QStringLiteral("dbed_PaymentName"));
    auto* fileType = new QHBoxLayout;
    fileType->addWidget(dbcbo_ApplyToFile, 1);
    fileType->addWidget(Button5);
    form->addRow(QStringLiteral("Select Interest"), dbcbo_SelectInterest);
    form->addRow(QStringLiteral("Apply to File Type"), fileType);
    form->addRow(QStringLiteral("Starting Date"), dbdte_StartDate);
    form->addRow(QStringLiteral("End Date"), dbdte_EndDate);
    form->addRow(QStringLiteral("Ledger Date Stamp"), dbdte_DateStamp);
    form->addRow(QStringLiteral("Total Interest to Distribute"), ced_TotalInterest);
    form->addRow(QStringLiteral("Verify Interest to Distribute"), ced_VerifyInterest);
    form->addRow(QStringLiteral("Post balance of Interest to"), dbcbo_HoldingBalance);
    form->addRow(QStringLiteral("Interest Payment Run Name"), dbed_PaymentName);
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(form);
    layout->addLayout(runButtons(page));
    layout->addStretch();
    // Button5 puts the file-type list back on its first entry.
    connect(Button5, &QPushButton::clicked, this, [this] { dbcbo_ApplyToFile->setCurrentIndex(0); });
    connect(dbcbo_SelectInterest, &QComboBox::currentIndexChanged, this,
            &Tfrm_InterestWizard::definitionChosenForRun);
    // The run name ends with the date stamp, so a date change offers the name again.
    connect(dbdte_DateStamp, &QDateEdit::dateChanged, this,
            [this] { definitionChosenForRun(dbcbo_SelectInterest->currentIndex()); });
}

void Tfrm_InterestWizard::buildReversalPage()
{
    QWidget* page = addPage(QStringLiteral("Interest Reversal"));
    auto* form = new QFormLayout;
    dbcbo_SelectPaymentRun = makeCombo(page, QStringLiteral("dbcbo_SelectPaymentRun"));
    form->addRow(QStringLiteral("Select Payment Run Name"), dbcbo_SelectPaymentRun);
    const QList<QLabel*> fields = runFields(
        page, form,
        {QStringLiteral("Interest Name"), QStringLiteral("Ledger Narration"), QStringLiteral("Starting Date"),
         QStringLiteral("End Date"), QStringLiteral("Minimum Balance"), QStringLiteral("Total Interest to Distribute"),
         QStringLiteral("Interest Rate"), QStringLiteral("Offset Holding Account"), QStringLiteral("Balance Posted To")});
    lbl_RunInterestName = fields[0];
    lbl_RunNarration = fields[1];
    lbl_RunStartDate = fields[2];
    lbl_RunEndDate = fields[3];
    lbl_RunMinBalance = fields[4];
    lbl_RunTotalInterest = fields[5];
    lbl_RunInterestRate = fields[6];
    lbl_RunHoldingOffset = fields[7];
    lbl_RunHoldingBalance = fields[8];
    dbcbx_Reversed = reversedBox(page, form);
    btn_InterestReversal =
        makeButton(page, QStringLiteral("btn_InterestReversal"), QStringLiteral("Begin Interest Reversal"));
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addLayout(form);
    layout->addWidget(btn_InterestReversal);
    layout->addStretch();
    // Choosing a run fills the labels; the button starts the reversal of that run.
    connect(dbcbo_SelectPaymentRun, &QComboBox::currentIndexChanged, this, &Tfrm_InterestWizard::showRun);
    connect(btn_InterestReversal, &QPushButton::clicked, this, &Tfrm_InterestWizard::btn_InterestReversalClick);
}

void Tfrm_InterestWizard::FormCreate()
{
    // Reports left over from earlier runs are settled before the data sets are opened and listed.
    settleLeftoverReports(SettleLeftoverInterestRunReports);
    openLive({dm->qry_Interest, dm->qry_InterestPayments});
    // File-type and account combos are filled before listDefinitions, because showDefinition
    // selects an account.
    fillFileTypes(dbcbo_ApplyToFile, QStringLiteral("(Apply to all File Types)"));
    fillHoldingAccounts(dbcbo_HoldingAcc);
    fillHoldingAccounts(dbcbo_HoldingBalance);
    listDefinitions();
    // With at least one definition, the first one (index 1) is shown instead of the placeholder.
    if (!dm->qry_Interest->isEmpty())
        dbcbo_Interest->setCurrentIndex(1);
    listRuns();
}

// ---------------------------------------------------------------- definitions

void Tfrm_InterestWizard::setEditing(bool editing)
{
    // Only the five definition inputs are switched; the run page's widgets stay outside editing.
    setDefinitionEditing(editing,
                         {dbed_InterestName, dbed_Narration, ced_MinimumBalance, ced_InterestRate, dbcbo_HoldingAcc},
                         dbcbo_Interest);
}

void Tfrm_InterestWizard::listDefinitions()
{
    // Both lists come from the same qry_Interest rows, so on both pages index = row + 1.
    refillList(dbcbo_Interest, kSelectInterest, dm->qry_Interest, QStringLiteral("INTERESTNAME"));
    fillList(dbcbo_SelectInterest, kSelectInterest, dm->qry_Interest, QStringLiteral("INTERESTNAME"));
    showDefinition(dbcbo_Interest->currentIndex());
}

void Tfrm_InterestWizard::showDefinition(int index)
{
    db::DataSet& q = *dm->qry_Interest;
    // The placeholder, or an index past the last row, clears the text fields and the account. With
    // 3 rows, index 4 clears and index 3 moves to row 2.
    if (index <= 0 || index > q.recordCount()) {
        dbed_InterestName->clear();
        dbed_Narration->clear();
        chooseAccount(dbcbo_HoldingAcc, {});
        return;
    }
    // Moves the qry_Interest cursor, so Delete's prompt names this definition.
    q.moveTo(index - 1);
    dbed_InterestName->setText(q.asString(QStringLiteral("INTERESTNAME")));
    dbed_Narration->setText(q.asString(QStringLiteral("NARRATION")));
    ced_MinimumBalance->setValue(q.asDouble(QStringLiteral("MINBALANCE")));
    ced_InterestRate->setValue(q.asDouble(QStringLiteral("INTERESTRATE")));
    chooseAccount(dbcbo_HoldingAcc, q.asString(QStringLiteral("HOLDINGOFFSETT")));
}

void Tfrm_InterestWizard::btn_AddClick()
{
    // startDefinition decides whether a new record may begin; when it refuses, the fields are left
    // as they were.
    if (!startDefinition(*dm->qry_Interest, true))
        return;
    dbed_InterestName->clear();
    dbed_Narration->clear();
    chooseAccount(dbcbo_HoldingAcc, {});
    setEditing(true);
    ced_MinimumBalance->setValue(0);
    ced_InterestRate->setValue(0);
    dbed_InterestName->setFocus();
}

void Tfrm_InterestWizard::btn_EditClick()
{
    // The placeholder has no row to edit, so Edit stops with a warning.
    if (dbcbo_Interest->currentIndex() <= 0) {
        Prompter::instance().warning(QStringLiteral("Please select Interest"));
        return;
    }
    // Editing starts only when startDefinition allows it.
    if (startDefinition(*dm->qry_Interest, false))
        setEditing(true);
}

void Tfrm_InterestWizard::btn_SaveClick()
{
    // The name and narration must hold more than spaces, the rate must be above zero, and an
    // offset account must be chosen. The minimum balance may be zero.
    if (dbed_InterestName->text().trimmed().isEmpty() || dbed_Narration->text().trimmed().isEmpty() ||
        ced_InterestRate->value() <= 0 || chosenAccount(dbcbo_HoldingAcc).isEmpty()) {
        Prompter::instance().warning(QStringLiteral("Please enter minimum data (Interest Name, Ledger Narration, "
                                                    "Interest Rate and the Offset Holding Account"));
        return;
    }
    const QString name = dbed_InterestName->text();
    if (!postDefinition(*dm->qry_Interest, [&](db::DataSet& q) {
            q.setValue(QStringLiteral("INTERESTNAME"), name);
            q.setValue(QStringLiteral("NARRATION"), dbed_Narration->text());
            q.setValue(QStringLiteral("HOLDINGOFFSETT"), chosenAccount(dbcbo_HoldingAcc));
            // The minimum balance is stored through Money; the rate stays a plain double.
            q.setValue(QStringLiteral("MINBALANCE"), Money::fromDouble(ced_MinimumBalance->value()).toVariant());
            q.setValue(QStringLiteral("INTERESTRATE"), ced_InterestRate->value());
        }))
        return;
    setEditing(false);
    listDefinitions();
    const int at = dbcbo_Interest->findText(name);
    // When findText gives -1 because the name is not found, std::max falls back to the
    // placeholder.
    dbcbo_Interest->setCurrentIndex(std::max(at, 0));
}

db::DataSet* Tfrm_InterestWizard::definitions() const { return dm->qry_Interest; }

void Tfrm_InterestWizard::btn_CancelClick()
{
    // Drops the pending insert or edit before redisplaying the selected row from stored data.
    dm->qry_Interest->cancel();
    setEditing(false);
    showDefinition(dbcbo_Interest->currentIndex());
}

void Tfrm_InterestWizard::btn_DeleteClick()
{
    db::DataSet& q = *dm->qry_Interest;
    // The prompt names the current qry_Interest record, the one showDefinition last moved to.
    deleteDefinition(q, QStringLiteral("Delete interest ") + q.asString(QStringLiteral("INTERESTNAME")) +
                            QStringLiteral("! are you sure ?"));
    // Back to the placeholder before relisting, because the old index may now point elsewhere.
    dbcbo_Interest->setCurrentIndex(0);
    listDefinitions();
}

// ---------------------------------------------------------------- the run

void Tfrm_InterestWizard::clearRun()
{
    // Resets every run input, both interest amounts and the balance account included.
    dbcbo_SelectInterest->setCurrentIndex(0);
    dbcbo_ApplyToFile->setCurrentIndex(0);
    for (QDateEdit* d : {dbdte_StartDate, dbdte_EndDate, dbdte_DateStamp})
        clearDate(d);
    ced_TotalInterest->setValue(0);
    ced_VerifyInterest->setValue(0);
    chooseAccount(dbcbo_HoldingBalance, {});
    dbed_PaymentName->clear();
}

void Tfrm_InterestWizard::definitionChosenForRun(int index)
{
    // The placeholder offers no name and leaves a typed name alone.
    if (index <= 0)
        return;
    // The name carries the run's date, the Ledger Date Stamp, once it is given.
    const int next = readRunControl(*dm->defaultTx).interestPost + 1;
    // The number is the run control's interestPost plus one. With interestPost 41, the offer
    // starts "Run (42)  " followed by the interest name.
    offerRunName(dbed_PaymentName, QStringLiteral("Run (") + QString::number(next) + QStringLiteral(")  ") +
                                       dbcbo_SelectInterest->itemText(index) + runDateSuffix(dbdte_DateStamp));
}

// Test and Process share this handler, told apart by the sender: only btn_Process posts. Checks
// come first, then a Yes/No question, then the computation. A test writes its report and warns
// about a negative remainder; a live run posts and moves to the new run. Any std::exception ends
// in a single error message.
void Tfrm_InterestWizard::btn_TestProcessClick(QObject* sender)
{
    const bool live = sender == btn_Process;
    // Only a live run must pass mayProcess; a test skips it.
    if (live && !mayProcess())
        return;
    Prompter& prompter = Prompter::instance();
    try {
        const RunControl control = readRunControl(*dm->defaultTx);
        const int chosen = dbcbo_SelectInterest->currentIndex() - 1;
        // The check receives whether a definition is chosen, the three dates, the total and verify
        // amounts as Money, and the balance account.
        const InterestRunInput input{chosen >= 0,
                                     dateOf(dbdte_StartDate),
                                     dateOf(dbdte_EndDate),
                                     dateOf(dbdte_DateStamp),
                                     Money::fromDouble(ced_TotalInterest->value()),
                                     Money::fromDouble(ced_VerifyInterest->value()),
                                     chosenAccount(dbcbo_HoldingBalance)};
        // A refusal is shown and ends the handler before any question is asked.
        if (!showDecision(checkInterestRun(input, control.lastStatementDate)))
            return;
        const QString question = live ? QStringLiteral("About to Process Interest Payments, Interest Will Be Posted!")
                                      : QStringLiteral("About to Test Process Interest Payments (Test only nothing "
                                                       "will be posted!)");
        if (prompter.message(question, MsgType::Information, BtnYes | BtnNo) != BtnYes)
            return;

        const db::DataSet& defs = *dm->qry_Interest;
        // The terms join the typed dates and total with the stored rate and minimum balance of the
        // chosen row.
        const InterestTerms terms{input.start, input.end, defs.valueAt(chosen, QStringLiteral("INTERESTRATE")).toDouble(),
                                  Money::fromVariant(defs.valueAt(chosen, QStringLiteral("MINBALANCE"))), input.total};
        const QString fileType = chosenFileType(dbcbo_ApplyToFile);
        RunReportHeader header{control.companyName, live, Clock::instance().now(), {}};
        const InterestComputation run = ComputeInterestRun(*dm->defaultTx, terms, fileType);
        // When no file matches, the user is warned and nothing is shown or posted.
        if (run.lines.empty()) {
            prompter.warning(noInterestFilesText());
            return;
        }
        // The progress meter runs over the computed lines; the lambda gives each line's credited
        // amount.
        Progress progress = showProgressOver<InterestLine>(QStringLiteral("Progress Meter - Interest Payments"),
                                                           run.lines, [](const InterestLine& l) { return l.credited; });
        const QString holdingBalance = chosenAccount(dbcbo_HoldingBalance);
        // Captures header by reference, so each call stamps the current time as completed.
        auto reportLines = [&](const InterestComputation& computed) {
            header.completed = Clock::instance().now();
            return interestReportLines(header, computed, terms.minBalance, holdingBalance);
        };
        if (!live) {
            // A test report is named without a date or run number, and nothing is posted.
            finishTestRun(progress, interestReportName(false, {}, 0), reportLines(run));
            // The live run would refuse it: the test says so now.
            if (const auto text = negativeRemainderText(run))
                prompter.warning(*text);
            return;
        }

        // Names, narration and offset account come from the stored definition row; the balance
        // account and the dates come from the run page.
        InterestRunPosting posting;
        posting.paymentName = dbed_PaymentName->text();
        posting.interestName = defs.valueAt(chosen, QStringLiteral("INTERESTNAME")).toString();
        posting.narration = defs.valueAt(chosen, QStringLiteral("NARRATION")).toString();
        posting.holdingOffset = defs.valueAt(chosen, QStringLiteral("HOLDINGOFFSETT")).toString();
        posting.holdingBalance = holdingBalance;
        posting.fileType = fileType;
        posting.terms = terms;
        posting.dateStamp = input.dateStamp;
        posting.user = globals::CurrentUser;
        posting.run = run;
        PendingRunReport report(savedReportsFolder());
        // Written before the commit under the run's number, published after
        // it, from the run as posted (computed again when the ledger moved).
        posting.beforeCommit = [&] {
            // posting.runNo and posting.run are read through the reference capture when the lambda
            // runs.
            report.write(interestReportName(true, Clock::instance().now().date(), posting.runNo),
                         reportLines(posting.run));
        };
        // PostInterestRun gets a callback that asks the user yes or no through the Prompter and
        // returns the answer.
        const Decision posted = PostInterestRun(*dm->dbtr_QuillMar, posting,
                                                [&](const QString& text) { return prompter.confirm(text); });
        // Closed whether or not the post succeeded, before its outcome is shown.
        progress.close();
        if (!showDecision(posted))
            return;
        finishLiveRun(report, *dm->qry_InterestPayments, QStringLiteral("The Interest Payment Run"));
        listRuns();
        // Moves the reversal page to the run just posted, found by INTERESTPOSTNO.
        moveOnFromPostedRun(dbcbo_SelectPaymentRun, *dm->qry_InterestPayments, QStringLiteral("INTERESTPOSTNO"),
                            posting.runNo);
    } catch (const std::exception& e) {
        // Every std::exception from reading, computing or posting ends up here as one error
        // message.
        prompter.error(db::errorText(e));
    }
}

// ---------------------------------------------------------------- reversal

void Tfrm_InterestWizard::listRuns()
{
    // Refills the run list from qry_InterestPayments and shows the selected run.
    refillList(dbcbo_SelectPaymentRun, QStringLiteral("(Select Payment Run)"), dm->qry_InterestPayments,
               QStringLiteral("PAYMENTNAME"));
    showRun(dbcbo_SelectPaymentRun->currentIndex());
}

void Tfrm_InterestWizard::showRun(int index)
{
    const db::DataSet& runs = *dm->qry_InterestPayments;
    const int row = index - 1;
    // any is false for the placeholder or a stale index; the date and money helpers then give
    // blanks.
    const bool any = row >= 0 && row < runs.recordCount();
    auto value = [&](const char* column) { return any ? runs.valueAt(row, QLatin1String(column)) : QVariant(); };
    auto date = [&](const char* column) { return text::formatShortDate(value(column).toDate()); };
    auto money = [&](const char* column) { return any ? Money::fromVariant(value(column)).format() : QString(); };
    lbl_RunInterestName->setText(value("INTERESTNAME").toString());
    lbl_RunNarration->setText(value("NARRATION").toString());
    lbl_RunStartDate->setText(date("STARTDATE"));
    lbl_RunEndDate->setText(date("ENDDATE"));
    lbl_RunMinBalance->setText(money("MINBALANCE"));
    lbl_RunTotalInterest->setText(money("TOTALINTEREST"));
    // The rate is shown with four decimals, so 2.5 becomes 2.5000.
    lbl_RunInterestRate->setText(any ? QString::number(value("INTERESTRATE").toDouble(), 'f', 4) : QString());
    lbl_RunHoldingOffset->setText(value("HOLDINGOFFSETT").toString());
    lbl_RunHoldingBalance->setText(value("HOLDINGBALANCE").toString());
    // Only a trimmed T counts as reversed; a reversed run keeps its button disabled.
    const bool reversed = value("REVERSED").toString().trimmed() == QLatin1String("T");
    dbcbx_Reversed->setChecked(reversed);
    btn_InterestReversal->setEnabled(!reversed);
}

void Tfrm_InterestWizard::btn_InterestReversalClick()
{
    const int row = dbcbo_SelectPaymentRun->currentIndex() - 1;
    // The placeholder gives row -1 and runNo 0; reverseChosenRun receives the row as well.
    const int runNo = row >= 0 ? dm->qry_InterestPayments->valueAt(row, QStringLiteral("INTERESTPOSTNO")).toInt() : 0;
    reverseChosenRun(row, dbcbx_Reversed->isChecked(),
                     {QStringLiteral("The Interest Payments Run has already been reversed!"),
                      QStringLiteral("Please select Interest"),
                      QStringLiteral("About to Reverse Selected Interest Payment, continue?")},
                     [runNo](bool overdrawAccepted) {
                         // runNo is captured by value, and overdrawAccepted comes from
                         // reverseChosenRun.
                         return ReverseInterestRun(*dm->dbtr_QuillMar, runNo, overdrawAccepted);
                     },
                     *dm->qry_InterestPayments);
    // Relisted so the REVERSED flag and the button reflect the outcome.
    listRuns();
}

} // namespace qm::trust
