// Data-aware controls on a receipt row, driven through the controls.
#include "platform/ui/data_binding.h"
#include "support/temp_database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

// FILENUMBER is stored right-justified to ten characters, so the file must be written this way; a
// bare "1" names a different file.
const QString kFile1 = QStringLiteral("         1");

// Sends one KeyPress per character, with key code 0 and the character as its text, so the control
// handles it as typing. No release events are sent.
void typeInto(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// The members are built in declaration order: tx, then ds over tx, then binding over ds. Changing
// that order would build ds or binding from a member that is not built yet.
struct ReceiptForm {
    explicit ReceiptForm(ConnectionPtr conn)
        : tx(std::make_shared<Transaction>(conn, TxKind::ReadCommitted)), ds(tx), binding(&ds)
    {
        ds.setTable("RECEIPT");
        ds.setOrder("RECEIPTNO");
        // The combo box holds the RTYPE texts that are stored; the test later picks index 1 to
        // store "Cash".
        rtype.addItems({"Cheque", "Cash", "EFT"});
        // The data set is opened before the controls are bound, and the checks after construction
        // expect the first row, receipt 1, already shown in every control.
        ds.open();
        binding.bind(&paidBy, "PAIDBY");
        binding.bind(&particulars, "PARTICULARS");
        binding.bind(&rtype, "RTYPE");
        binding.bind(&banked, "BANKED");
        binding.bind(&date, "RDATETIME");
        // Each refused edit appends its lock flag, so the test can tell a lock conflict from any
        // other failure and count how many there were.
        QObject::connect(&binding, &ui::DataBinding::editFailed, [this](const QString&, bool lock) {
            failures << lock;
        });
    }
    std::shared_ptr<Transaction> tx;
    DataSet ds;
    ui::DataBinding binding;
    QLineEdit paidBy;
    QPlainTextEdit particulars;
    QComboBox rtype;
    QCheckBox banked;
    QDateEdit date;
    QList<bool> failures;
};

} // namespace

TEST(DataBinding, ShowsTheCurrentRowAndWritesTheUsersChangesUnderTheLock)
{
    test::TempDatabase db;
    {
        Transaction setup(db.conn(), TxKind::ReadCommitted);
        for (const char* no : {"1", "2"})
            exec(setup,
                 "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, PAIDBY, RTYPE, BANKED, RDATETIME) "
                 "VALUES (?, ?, ?, 'Cheque', 'F', ?)",
                 {no, kFile1, QString("Payer %1").arg(no), QDateTime(QDate(2024, 7, 1), QTime(14, 30))});
        setup.commit();
    }
    ReceiptForm f(db.conn());
    EXPECT_EQ(f.paidBy.text(), "Payer 1");
    EXPECT_EQ(f.rtype.currentText(), "Cheque");
    EXPECT_FALSE(f.banked.isChecked());
    EXPECT_EQ(f.date.date(), QDate(2024, 7, 1));

    // The cursor is moved to the end so the typed " Ltd" is appended, giving "Payer 1 Ltd".
    f.paidBy.setCursorPosition(f.paidBy.text().size());
    typeInto(&f.paidBy, " Ltd");
    // A single key press was enough to put the data set into Edit.
    EXPECT_EQ(f.ds.state(), DataSet::State::Edit);
    EXPECT_EQ(f.paidBy.text(), "Payer 1 Ltd");
    f.banked.click();
    f.rtype.setCurrentIndex(1);
    // Only the date part is changed; the check after post shows the stored 14:30 time is kept.
    f.date.setDate(QDate(2024, 7, 2));
    f.particulars.setPlainText("Deposit");

    // The first keystroke took the row lock.
    auto other = db.attachAnother();
    Transaction otherTx(other, TxKind::ReadCommitted);
    DataSet elsewhere(otherTx);
    elsewhere.setTable("RECEIPT");
    elsewhere.addCondition("RECEIPTNO", CompareOp::Equal, "1");
    elsewhere.open();
    // The second attachment cannot edit receipt 1 while the form's edit holds it, and it gets
    // LockConflict.
    EXPECT_THROW(elsewhere.edit(), LockConflict);

    // One post writes all five control changes. They are read back through the form's own
    // transaction, which has not committed yet.
    f.ds.post();
    const auto row = queryRows(*f.tx,
                               "SELECT PAIDBY, BANKED, RTYPE, RDATETIME, PARTICULARS FROM RECEIPT WHERE RECEIPTNO = '1'")
                         .value(0);
    EXPECT_EQ(row.value(0).toString(), "Payer 1 Ltd");
    // The checkbox is stored as the flag text, "T" when ticked.
    EXPECT_EQ(row.value(1).toString(), "T");
    EXPECT_EQ(row.value(2).toString(), "Cash");
    EXPECT_EQ(row.value(3).toDateTime(), QDateTime(QDate(2024, 7, 2), QTime(14, 30))); // the time is kept
    EXPECT_EQ(row.value(4).toString(), "Deposit");

    // Moving shows the next row; a row held elsewhere refuses the change and shows the stored text.
    f.ds.next();
    EXPECT_EQ(f.paidBy.text(), "Payer 2");
    EXPECT_FALSE(f.banked.isChecked());
    elsewhere.clearConditions();
    elsewhere.addCondition("RECEIPTNO", CompareOp::Equal, "2");
    elsewhere.refresh();
    elsewhere.edit();
    // The second attachment now holds receipt 2, so this keystroke fails. editFailed reports true
    // for a lock, the control goes back to the stored text, and the data set stays in Browse.
    typeInto(&f.paidBy, "x");
    EXPECT_EQ(f.failures, QList<bool>({true}));
    EXPECT_EQ(f.paidBy.text(), "Payer 2");
    EXPECT_EQ(f.ds.state(), DataSet::State::Browse);
}

TEST(DataBinding, ControlsAreReadOnlyWhileTheDataSetIs)
{
    test::TempDatabase db;
    ReceiptForm f(db.conn());
    // Making the data set read-only reaches every bound control. Text, plain-text and date
    // controls become read-only, while the checkbox and combo box are disabled instead.
    f.ds.setReadOnly(true);
    EXPECT_TRUE(f.paidBy.isReadOnly());
    EXPECT_TRUE(f.particulars.isReadOnly());
    EXPECT_TRUE(f.date.isReadOnly());
    EXPECT_FALSE(f.banked.isEnabled());
    EXPECT_FALSE(f.rtype.isEnabled());
    f.ds.setReadOnly(false);
    EXPECT_FALSE(f.paidBy.isReadOnly());
    EXPECT_TRUE(f.banked.isEnabled());

    // A control the window made read-only stays so.
    QLineEdit number;
    // This control is read-only before it is bound. Turning the data set read-only and back again
    // must leave it read-only.
    number.setReadOnly(true);
    f.binding.bind(&number, "RECEIPTNO");
    f.ds.setReadOnly(true);
    f.ds.setReadOnly(false);
    EXPECT_TRUE(number.isReadOnly());
}
