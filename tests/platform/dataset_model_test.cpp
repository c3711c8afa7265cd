// The grid model over a data set: pictures, editable columns, locks, current row.
#include "platform/ui/dataset_model.h"
#include "support/temp_database.h"

#include <QTableView>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

// FILENUMBER values are right-justified to ten characters, so receipts of file 1 must be written
// and filtered with this padded value.
const QString kFile1 = QStringLiteral("         1");

// Shows only file 1's receipts: the number, the amount with a money picture, the date with a date
// picture, and BANKED as a check column. BANKED is added with true, and the test finds it the only
// column the user can change.
struct ReceiptGrid {
    explicit ReceiptGrid(ConnectionPtr conn)
        : tx(std::make_shared<Transaction>(conn, TxKind::ReadCommitted)), ds(tx), model(&ds)
    {
        ds.setTable("RECEIPT");
        ds.setOrder("RECEIPTNO");
        ds.addCondition("FILENUMBER", CompareOp::Equal, kFile1);
        model.addColumn("RECEIPTNO", "Receipt No.");
        model.addColumn("AMOUNT", "Amount", "$#####,0.00");
        model.addColumn("RDATETIME", "Date Time", "dd/MM/yyyy hh:mm");
        model.addCheckColumn("BANKED", "Banked", true);
        // Each refused change appends its lock flag. The handler is connected before open so that
        // no failure is missed.
        QObject::connect(&model, &ui::DataSetModel::editFailed, [this](const QString&, bool lock) {
            failures << lock;
        });
        ds.open();
    }
    std::shared_ptr<Transaction> tx;
    DataSet ds;
    ui::DataSetModel model;
    QList<bool> failures;
};

// Each receipt is unbanked ('F') and dated 1 July 2024 at 09:05, which the picture checks rely on.
void addReceipt(Transaction& tx, const QString& no, double amount)
{
    exec(tx,
         "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT, RDATETIME, BANKED) VALUES (?, ?, ?, ?, 'F')",
         {no, kFile1, amount, QDateTime(QDate(2024, 7, 1), QTime(9, 5))});
}

} // namespace

TEST(DataSetModel, ShowsPicturesAndChangesOnlyEditableColumns)
{
    test::TempDatabase db;
    {
        Transaction setup(db.conn(), TxKind::ReadCommitted);
        addReceipt(setup, "1", 1234.5);
        addReceipt(setup, "2", -50);
        setup.commit();
    }
    ReceiptGrid g(db.conn());
    ASSERT_EQ(g.model.rowCount(), 2);
    EXPECT_EQ(g.model.headerData(1, Qt::Horizontal).toString(), "Amount");
    // With the picture "$#####,0.00", 1234.5 shows as "$1,234.50" and -50 as "-$50.00", with the
    // minus sign before the dollar sign.
    EXPECT_EQ(g.model.data(g.model.index(0, 1)).toString(), "$1,234.50");
    EXPECT_EQ(g.model.data(g.model.index(1, 1)).toString(), "-$50.00");
    EXPECT_EQ(g.model.data(g.model.index(0, 2)).toString(), "01/07/2024 09:05");
    EXPECT_EQ(g.model.data(g.model.index(0, 3), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The amount is read-only; the banked flag is the one column the user changes.
    EXPECT_FALSE(g.model.flags(g.model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(g.model.setData(g.model.index(0, 1), 1.0));
    EXPECT_TRUE(g.model.flags(g.model.index(1, 3)) & Qt::ItemIsUserCheckable);
    // Ticking row 1 moves the data set to that row and posts at once. The state is Browse again
    // afterwards, and the database already holds 'T'.
    EXPECT_TRUE(g.model.setData(g.model.index(1, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(g.ds.currentRow(), 1);
    EXPECT_EQ(g.ds.state(), DataSet::State::Browse);
    EXPECT_EQ(g.model.data(g.model.index(1, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(queryValue(*g.tx, "SELECT BANKED FROM RECEIPT WHERE RECEIPTNO = '2'").toString(), "T");
    EXPECT_EQ(queryValue(*g.tx, "SELECT AMOUNT FROM RECEIPT WHERE RECEIPTNO = '1'").toDouble(), 1234.5);

    // Another workstation holds the first receipt: the tick is refused and reported.
    auto other = db.attachAnother();
    Transaction otherTx(other, TxKind::ReadCommitted);
    // The WITH LOCK select holds receipt 1 for as long as otherTx stays open, and it is never
    // committed here.
    queryRows(otherTx, "SELECT * FROM RECEIPT WHERE RECEIPTNO = '1' WITH LOCK");
    // The tick is refused. editFailed reports a lock, the data set stays in Browse, and the box
    // still reads unchecked.
    EXPECT_FALSE(g.model.setData(g.model.index(0, 3), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(g.failures, QList<bool>({true}));
    EXPECT_EQ(g.ds.state(), DataSet::State::Browse);
    EXPECT_EQ(g.model.data(g.model.index(0, 3), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A read-only data set makes every column read-only.
    g.ds.setReadOnly(true);
    // Once the data set is read-only, even the check column refuses a change.
    EXPECT_FALSE(g.model.setData(g.model.index(1, 3), Qt::Unchecked, Qt::CheckStateRole));
}

TEST(DataSetModel, FollowsRowsAndTheCurrentRow)
{
    test::TempDatabase db;
    ReceiptGrid g(db.conn());
    QTableView view;
    view.setModel(&g.model);
    // The model is tied to the view's selection, so moving either the data set or the view moves
    // the other.
    g.model.followCurrent(view.selectionModel());
    EXPECT_EQ(g.model.rowCount(), 0);

    for (const char* no : {"1", "2", "3"}) {
        g.ds.append();
        g.ds.setValue("RECEIPTNO", no);
        g.ds.setValue("FILENUMBER", kFile1);
        g.ds.setValue("AMOUNT", 10.0);
        g.ds.post();
    }
    EXPECT_EQ(g.model.rowCount(), 3);
    // After three appends the view's current row is the last one posted, index 2.
    EXPECT_EQ(view.currentIndex().row(), 2);
    g.ds.append();
    // A pending append shows as a fourth row in the model, and cancel takes it away again.
    EXPECT_EQ(g.model.rowCount(), 4);
    g.ds.cancel();
    EXPECT_EQ(g.model.rowCount(), 3);

    // Picking row 0 in the view moves the data set to it; last() then moves the view to row 2.
    view.setCurrentIndex(g.model.index(0, 1));
    EXPECT_EQ(g.ds.currentRow(), 0);
    g.ds.last();
    EXPECT_EQ(view.currentIndex().row(), 2);

    // Another workstation's receipt appears on refresh; the current row stays.
    auto other = db.attachAnother();
    Transaction otherTx(other, TxKind::ReadCommitted);
    // Receipt "0" sorts before the others by RECEIPTNO. After the refresh, receipt 3 stays current
    // but shifts from row 2 to row 3, and row 0 shows "$5.00".
    addReceipt(otherTx, "0", 5);
    otherTx.commit();
    g.ds.refresh();
    EXPECT_EQ(g.model.rowCount(), 4);
    EXPECT_EQ(g.ds.asString("RECEIPTNO"), "3");
    EXPECT_EQ(view.currentIndex().row(), 3);
    EXPECT_EQ(g.model.data(g.model.index(0, 1)).toString(), "$5.00");
}
