/*
 * Builds the pieces that the posting windows share: the type lists, the Add/Cancel/Save column,
 * the receipt and payment field grids, the grid column lists and the button row under a grid. The
 * field builders only create and place widgets; callers read and write them through the returned
 * structs. Helpers below read a data set's current row into a map, join a date and a time field
 * into a posting moment, and pass a posting sequence's decisions to settleDecisions.
 */
#include "trust/posting_widgets.h"

#include "platform/seams/prompter.h"
#include "platform/text/dates.h"
#include "platform/ui/money_edit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qm::trust {

// The time is appended to the short date, so a short date of "dd/MM/yyyy" gives "dd/MM/yyyy
// hh:mm:ss"; the payments grid's date-time column uses this, while the receipts grid shows only
// the short date.
QString dateTimeFormat() { return text::shortDateFormat() + QStringLiteral(" hh:mm:ss"); }

QComboBox* typeList(const char* name, QWidget* parent)
{
    auto* c = named(new QComboBox(parent), name);
    // Editable, so a type outside the four can be typed in; index -1 then leaves the box empty
    // rather than preselecting "Cheque".
    c->setEditable(true);
    c->addItems({QStringLiteral("Cheque"), QStringLiteral("Cash"), QStringLiteral("EFT"), QStringLiteral("Credit Card")});
    c->setCurrentIndex(-1);
    return c;
}

EntryButtons addEntryRow(QVBoxLayout* layout, QGridLayout* fields, QWidget* parent, const char* addName,
                         const char* cancelName, const char* saveName)
{
    // The braces fill the struct's members in order (add, cancel, save), and that is the order the
    // buttons are stacked below.
    const EntryButtons b{button(QStringLiteral("Add"), addName, parent), button(QStringLiteral("Cancel"), cancelName, parent),
                         button(QStringLiteral("Save"), saveName, parent)};
    auto* commands = new QVBoxLayout;
    commands->addWidget(b.add);
    commands->addWidget(b.cancel);
    commands->addWidget(b.save);
    commands->addStretch();
    auto* top = new QHBoxLayout;
    // The fields take stretch 1 and so get all the spare width; the button column keeps its
    // natural width, and addStretch above pushes its buttons to the top.
    top->addLayout(fields, 1);
    top->addLayout(commands);
    layout->addLayout(top);
    return b;
}

namespace {
// Adds a length limit to the two-argument trust::lineEdit; the qualified call reaches that
// function, not this three-argument one.
QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent)
{
    QLineEdit* e = trust::lineEdit(name, parent);
    e->setMaxLength(maxLength);
    return e;
}
} // namespace

ReceiptFields addReceiptFields(QGridLayout* grid, int row, QWidget* parent)
{
    // Aggregate initialisation binds these widgets to ReceiptFields by position, so this list must
    // follow the member order. Text limits are 20 for the BSB, 100 for payer, drawer and purpose,
    // and 50 for the bank and branch names.
    const ReceiptFields f{dateEdit("dte_ReceiptDate", parent),
                          timeEdit("tme_ReceiptTime", parent),
                          typeList("cbo_ReceiptType", parent),
                          named(new QLabel(QStringLiteral("BSB"), parent), "lbl_BSB"),
                          lineEdit("ed_ReceiptBsb", 20, parent),
                          lineEdit("ed_ReceiptPayee", 100, parent),
                          lineEdit("ed_ReceiptDrawer", 100, parent),
                          lineEdit("ed_ReceiptParticulars", 100, parent),
                          named(new ui::MoneyEdit(parent), "ced_ReceiptAmount"),
                          lineEdit("ed_ReceiptBankName", 50, parent),
                          lineEdit("ed_ReceiptBranchName", 50, parent)};
    // The captions are parented to `parent` but not kept; only the BSB label is returned, so it is
    // the only caption a caller can reach afterwards.
    auto label = [parent](const QString& caption) { return new QLabel(caption, parent); };
    grid->addWidget(label(QStringLiteral("Date:")), row, 0);
    grid->addWidget(f.date, row, 1);
    grid->addWidget(label(QStringLiteral("Time")), row, 2);
    grid->addWidget(f.time, row, 3);
    // Layout from `row`: +0 date and time, +1 type and BSB, +2 to +4 the text fields, +5 amount,
    // +6 bank and branch. With row 2, for example, the fields fill grid rows 2 to 8.
    grid->addWidget(label(QStringLiteral("Type")), row + 1, 0);
    grid->addWidget(f.type, row + 1, 1);
    grid->addWidget(f.bsbLabel, row + 1, 2);
    grid->addWidget(f.bsb, row + 1, 3);
    grid->addWidget(label(QStringLiteral("Received from")), row + 2, 0);
    // One row high and three columns wide, so the text field spans columns 1 to 3.
    grid->addWidget(f.payer, row + 2, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Drawer")), row + 3, 0);
    grid->addWidget(f.drawer, row + 3, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Purpose")), row + 4, 0);
    grid->addWidget(f.purpose, row + 4, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Amount")), row + 5, 0);
    grid->addWidget(f.amount, row + 5, 1);
    grid->addWidget(label(QStringLiteral("Bank Name")), row + 6, 0);
    grid->addWidget(f.bankName, row + 6, 1);
    grid->addWidget(label(QStringLiteral("Branch Name")), row + 6, 2);
    grid->addWidget(f.branchName, row + 6, 3);
    return f;
}

PaymentFields addPaymentFields(QGridLayout* grid, int row, QWidget* parent)
{
    // Bound by position to PaymentFields like the receipt fields above; the reference is limited
    // to 10 characters and the payee and description to 100.
    const PaymentFields f{typeList("cbo_ChequeType", parent),
                          lineEdit("ed_ChequeNo", 10, parent),
                          dateEdit("dte_ChequeDate", parent),
                          timeEdit("tme_ChequeTime", parent),
                          lineEdit("ed_ChequePayee", 100, parent),
                          lineEdit("ed_ChequeDescr", 100, parent),
                          named(new ui::MoneyEdit(parent), "ced_ChequeAmount")};
    auto label = [parent](const QString& caption) { return new QLabel(caption, parent); };
    // Uses five grid rows from `row`: with row 0, for example, type and reference sit on row 0 and
    // the amount on row 4.
    grid->addWidget(label(QStringLiteral("Type")), row, 0);
    grid->addWidget(f.type, row, 1);
    grid->addWidget(label(QStringLiteral("Ref/Cheque No.")), row, 2);
    grid->addWidget(f.ref, row, 3);
    grid->addWidget(label(QStringLiteral("Date")), row + 1, 0);
    grid->addWidget(f.date, row + 1, 1);
    grid->addWidget(label(QStringLiteral("Time")), row + 1, 2);
    grid->addWidget(f.time, row + 1, 3);
    grid->addWidget(label(QStringLiteral("Payee")), row + 2, 0);
    grid->addWidget(f.payee, row + 2, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Description")), row + 3, 0);
    grid->addWidget(f.description, row + 3, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Amount")), row + 4, 0);
    grid->addWidget(f.amount, row + 4, 1);
    return f;
}

QList<ui::DataSetModel::Column> receiptColumns(bool bankedEditable)
{
    // Only BANKED takes flags that are not false: its fourth value follows `bankedEditable` and
    // its fifth is true, as for the tick columns of the payments grid. The date column uses the
    // short date alone.
    return {{QStringLiteral("RDATETIME"), QStringLiteral("Date Time"), text::shortDateFormat(), false, false},
            {QStringLiteral("RECEIPTNO"), QStringLiteral("Receipt No."), {}, false, false},
            {QStringLiteral("PAIDBY"), QStringLiteral("Received From"), {}, false, false},
            {QStringLiteral("BSB"), QStringLiteral("BSB"), {}, false, false},
            {QStringLiteral("AMOUNT"), QStringLiteral("Amount"), {}, false, false},
            {QStringLiteral("RTYPE"), QStringLiteral("Type"), {}, false, false},
            {QStringLiteral("BANKED"), QStringLiteral("Banked"), {}, bankedEditable, true}};
}

QList<ui::DataSetModel::Column> paymentColumns(bool cancelColumn)
{
    QList<ui::DataSetModel::Column> c{
        {QStringLiteral("REF"), QStringLiteral("Ref/Cheque No."), {}, false, false},
        {QStringLiteral("DATETIME"), QStringLiteral("Date Time"), dateTimeFormat(), false, false},
        {QStringLiteral("PAYEE"), QStringLiteral("Payee"), {}, false, false},
        {QStringLiteral("AMOUNT"), QStringLiteral("Amount"), {}, false, false}};
    // The Cancel column goes in before "Cleared at Bank". The order is REF, DATETIME, PAYEE,
    // AMOUNT, [CANCEL], CLEAREDATBANK, so the index of the cleared column moves by one with
    // `cancelColumn`.
    if (cancelColumn)
        c.append({QStringLiteral("CANCEL"), QStringLiteral("Cancel"), {}, true, true});
    c.append({QStringLiteral("CLEAREDATBANK"), QStringLiteral("Cleared at Bank"), {}, false, true});
    return c;
}

void addButtonRow(QVBoxLayout* layout, QPushButton* print, QPushButton* help)
{
    auto* row = new QHBoxLayout;
    // `print` may be null; the row then holds only the stretch and Help at its right.
    if (print)
        row->addWidget(print);
    row->addStretch();
    row->addWidget(help);
    layout->addLayout(row);
}

QVariantMap currentRowOf(const db::DataSet& ds)
{
    QVariantMap row;
    // A closed set, or one with no current row (-1), gives an empty map, which callers can test
    // with isEmpty.
    if (!ds.isOpen() || ds.currentRow() < 0)
        return row;
    for (const QString& name : ds.fieldNames())
        row.insert(name, ds.value(name));
    return row;
}

QDateTime postingDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    // The time is rebuilt from hour, minute and second, so milliseconds are dropped: 10:15:30.750
    // becomes 10:15:30.
    const QTime t = time->time();
    return QDateTime(date->date(), QTime(t.hour(), t.minute(), t.second()));
}

// The answer lambda and the question-kind lambda capture `sequence` by reference, so they are
// valid only for the length of this call; settleDecisions pulls each decision from `next` and
// feeds every Yes/No back through sequence.answer.
bool settlePosting(PostingSequence& sequence, const std::function<Decision()>& next)
{
    // The window's own question is a confirmation; the overdraw question a warning.
    return settleDecisions(
        next, [&](bool yes) { sequence.answer(yes); },
        [&] { return sequence.step() == PostingSequence::Step::Confirmation; });
}

} // namespace qm::trust
