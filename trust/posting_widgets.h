#pragma once
// What the posting windows (the file window's trust page, bulk receipts and
// bulk payments) build their entry pages from, and how they settle a posting
// sequence's decisions with the user.
#include "engine/decision.h"
#include "engine/posting_sequence.h"
#include "platform/db/dataset.h"
#include "platform/ui/dataset_model.h"
#include "trust/trust_widgets.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;
class QWidget;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

// Raises a flag for the life of a scope (a save or commit running now).
struct FlagWhile {
    explicit FlagWhile(bool& f) : flag(f) { flag = true; }
    ~FlagWhile() { flag = false; }
    bool& flag;
};

// The short date and the time to the second, for grid columns.
QString dateTimeFormat();

// The editable list of receipt and payment types ("Cheque", "Cash", "EFT", "Credit Card"), none chosen.
QComboBox* typeList(const char* name, QWidget* parent);
// The entry fields with their Add / Cancel / Save column beside them; the
// three buttons are made here with the names given.
struct EntryButtons {
    QPushButton* add;
    QPushButton* cancel;
    QPushButton* save;
};
EntryButtons addEntryRow(QVBoxLayout* layout, QGridLayout* fields, QWidget* parent, const char* addName,
                         const char* cancelName, const char* saveName);

// A receipt's entry fields, laid out in `grid` on seven rows from `row` on;
// columns 2 and 3 of the amount's row (row + 5) are left free.
struct ReceiptFields {
    QDateEdit* date;
    QTimeEdit* time;
    QComboBox* type;
    QLabel* bsbLabel;
    QLineEdit* bsb;
    QLineEdit* payer;
    QLineEdit* drawer;
    QLineEdit* purpose;
    ui::MoneyEdit* amount;
    QLineEdit* bankName;
    QLineEdit* branchName;
};
ReceiptFields addReceiptFields(QGridLayout* grid, int row, QWidget* parent);

// A payment's entry fields, laid out in `grid` on five rows from `row` on.
struct PaymentFields {
    QComboBox* type;
    QLineEdit* ref;
    QDateEdit* date;
    QTimeEdit* time;
    QLineEdit* payee;
    QLineEdit* description;
    ui::MoneyEdit* amount;
};
PaymentFields addPaymentFields(QGridLayout* grid, int row, QWidget* parent);

// The columns of the receipts grid and of the payments grid (with the
// "Cancel" tick when `cancelColumn`).
QList<ui::DataSetModel::Column> receiptColumns(bool bankedEditable);
QList<ui::DataSetModel::Column> paymentColumns(bool cancelColumn);
// The row under a grid: an optional print button on the left, Help on the right.
void addButtonRow(QVBoxLayout* layout, QPushButton* print, QPushButton* help);

// The current row of a data set by column name; empty when none is current.
QVariantMap currentRowOf(const db::DataSet& ds);

// The posting date-time from a date and a time field, to the whole second.
QDateTime postingDateTime(const QDateEdit* date, const QTimeEdit* time);

// Shows and asks each decision of `next` through the Prompter until one is
// not a question: a confirmation is asked with Yes and No, the overdraw
// question as a warning; Done shows its information, Refused its warning,
// Failed its error. True when the last decision was Done.
bool settlePosting(PostingSequence& sequence, const std::function<Decision()>& next);

} // namespace qm::trust
