// The shared grid: sorting by several columns, the search in the order
// shown, the data set following the focus, and layouts that name columns
// the grid does not have.
#include "platform/ui/data_grid.h"
#include "support/temp_database.h"

#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

struct ClientGrid : ::testing::Test {
    test::TempDatabase db;
    std::shared_ptr<Transaction> tx = std::make_shared<Transaction>(db.conn(), TxKind::ReadCommitted);
    DataSet ds{tx};
    ui::DataSetModel model{&ds};
    ui::DataGrid grid;

    ClientGrid()
    {
        const struct {
            const char* number;
            const char* last;
            const char* first;
        } rows[] = {{"1", "Brown", "Zoe"}, {"2", "adams", "Ann"}, {"3", "Brown", "Al"}, {"4", "Clark", nullptr}};
        for (const auto& r : rows)
            exec(*tx, "INSERT INTO CLIENT (NUMBER, LASTNAME, FIRSTNAME) VALUES (?, ?, ?)",
                 {QString(r.number), QString(r.last), r.first ? QVariant(QString(r.first)) : QVariant()});
        ds.setTable("CLIENT");
        ds.setOrder("NUMBER");
        model.addColumn("NUMBER", "Number");
        model.addColumn("LASTNAME", "Lastname");
        model.addColumn("FIRSTNAME", "Firstname");
        ds.open();
        grid.setDataSetModel(&model);
    }

    QStringList numbersShown() const
    {
        QStringList n;
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            n << grid.displayText(r, 0);
        return n;
    }
};

} // namespace

TEST_F(ClientGrid, HeaderClicksSortAndCtrlAddsColumns)
{
    const struct {
        int column;
        Qt::KeyboardModifiers mods;
        QStringList order;
    } clicks[] = {
        {1, Qt::NoModifier, {"2", "1", "3", "4"}},      // names without regard to case, ties in set order
        {1, Qt::NoModifier, {"4", "1", "3", "2"}},      // the same header again: the other way round
        {1, Qt::NoModifier, {"2", "1", "3", "4"}},
        {2, Qt::ControlModifier, {"2", "3", "1", "4"}}, // then by first name
        {2, Qt::ControlModifier, {"2", "1", "3", "4"}}, // first name turned round
        {2, Qt::NoModifier, {"4", "3", "2", "1"}},      // first name alone; null first
    };
    for (const auto& c : clicks) {
        grid.headerClick(c.column, c.mods);
        EXPECT_EQ(numbersShown(), c.order) << c.column;
    }
    grid.setSortKeys({});
    EXPECT_EQ(numbersShown(), QStringList({"1", "2", "3", "4"}));
}

TEST_F(ClientGrid, SearchFollowsTheOrderShownAndMovesTheDataSet)
{
    grid.headerClick(2); // by first name: Clark (null), Al Brown, Ann adams, Zoe Brown
    EXPECT_TRUE(grid.incrementalSearch(1, "BR"));
    EXPECT_EQ(ds.asString("NUMBER"), "3"); // the first Brown shown, not the first stored
    EXPECT_FALSE(grid.incrementalSearch(1, "Brx"));
    EXPECT_EQ(ds.asString("NUMBER"), "3");
    EXPECT_FALSE(grid.incrementalSearch(1, "br", Qt::CaseSensitive));
    EXPECT_FALSE(grid.incrementalSearch(1, ""));
    EXPECT_EQ(ds.asString("NUMBER"), "3");

    ds.locate("NUMBER", "4");
    EXPECT_EQ(grid.currentRecord(), ds.currentRow());
    EXPECT_EQ(grid.currentValue("LASTNAME").toString(), "Clark");
}

TEST_F(ClientGrid, LayoutSkipsUnknownColumnsAndKeepsFixedWidths)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("grid.ini");
    grid.setFixedColumnWidth(0, 60);
    EXPECT_FALSE(grid.loadLayout(ini, "SearchGrid-x")); // nothing saved yet

    ui::GridLayout l;
    l.fields = {"GONE", "FIRSTNAME", "NUMBER"};
    l.widths = {10, 150, 300};
    l.sort = {{"LASTNAME", Qt::DescendingOrder}, {"GONE", Qt::AscendingOrder}};
    grid.applyGridLayout(l);
    grid.saveLayout(ini, "SearchGrid-x");

    ui::DataGrid other;
    other.setDataSetModel(&model);
    other.setFixedColumnWidth(0, 60);
    ASSERT_TRUE(other.loadLayout(ini, "SearchGrid-x"));
    EXPECT_EQ(other.columnsInViewOrder(), QList<int>({2, 0, 1}));
    EXPECT_EQ(other.columnWidth(2), 150);
    EXPECT_EQ(other.columnWidth(0), 60);
    EXPECT_EQ(other.sortKeys(), QList<ui::SortKey>({{1, Qt::DescendingOrder}}));
}

TEST_F(ClientGrid, ASortTheDataSetHasIsLeftToItAndTakenBackWhenItsOrderChanges)
{
    const auto numberDown = QList<ui::SortKey>({{0, Qt::DescendingOrder}});
    const QStringList down({"4", "3", "2", "1"});
    const struct {
        QString order; // of the data set, read again
        bool reopen;   // else a refresh
    } steps[] = {{"NUMBER DESC", true}, {"NUMBER", true}, {"NUMBER DESC", false}, {"LASTNAME", false}};
    for (const auto& s : steps) {
        if (s.reopen)
            ds.close();
        ds.setOrder(s.order);
        ds.refresh();
        EXPECT_EQ(numbersShown(), down) << s.order.toStdString(); // before the sort is set again
        grid.setSortKeys(numberDown); // left to the data set when it has this order
        EXPECT_EQ(numbersShown(), down) << s.order.toStdString();
        EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 0);
        EXPECT_EQ(grid.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
}
