// The data module against a new database.
#include "core/data_module.h"
#include "platform/db/schema.h"
#include "platform/ui/dataset_model.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {
// Each test gets a new temporary database and a module connected to it in the constructor; members
// are destroyed in reverse order, so the module goes before the database it reads.
struct DmFixture : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    DmFixture() { module.connectTo(db.conn()); }
};
} // namespace

TEST_F(DmFixture, EveryDataSetOpensOnANewDatabase)
{
    // Every data set the module lists is opened in turn, and any that throws names itself and its
    // SQL in the failure message.
    for (DataSet* ds : module.dataSets()) {
        if (ds == module.tbl_Archive || ds == module.qry_TempQry || ds == module.qry_FileSelect)
            continue; // the archive is separate; the two empty queries get their SQL in code
        EXPECT_NO_THROW(ds->open()) << ds->objectName().toStdString() << " " << ds->sql().toStdString();
    }
    // A new database holds exactly one control row and one user, and the count of 94 control
    // columns pins that table's schema.
    EXPECT_EQ(module.tblControl->recordCount(), 1);
    EXPECT_EQ(module.tblUsers->recordCount(), 1);
    EXPECT_EQ(module.tblControl->fieldNames().size(), 94);
    EXPECT_EQ(module.qry_TempFile->fieldNames(),
              QStringList({"MAINVLASTNAME", "FILENUMBER", "RDATETIME", "AMOUNT"}));
}

TEST_F(DmFixture, MoneyAndRateColumnsCarryTheirDisplayFormatsFromTheStart)
{
    // Fields expected to carry no display format are compared with `none`, left
    // default-constructed.
    const QString money = "$#####,0.00", rate = "#####,0.0000", none;
    const struct {
        DataSet* ds;
        const char* field;
        QString format;
    } cases[] = {
        {module.tbl_Trust, "DB_AMOUNT", money},          {module.qry_Ledger, "CR_AMOUNT", money},
        {module.tbl_Receipt, "AMOUNT", money},           {module.qry_Receipt, "AMOUNT", money},
        {module.tbl_Cheque, "AMOUNT", money},            {module.qry_Cheque, "AMOUNT", money},
        {module.tbl_TempReceipt, "AMOUNT", money},       {module.qry_TempFile, "AMOUNT", money},
        {module.qry_Journal, "DB_AMOUNT", money},        {module.qry_Journal, "CR_AMOUNT", money},
        {module.tbl_EStatement, "AMOUNT", money},        {module.qry_Interest, "MINBALANCE", money},
        {module.qry_InterestPayments, "MINBALANCE", money}, {module.qry_InterestPayments, "TOTALINTEREST", money},
        {module.qry_InterestPayments, "INTERESTRATE", rate}, {module.qry_Fee, "FEEAMOUNT", money},
        {module.qry_FeeRun, "TOTALFEE", money},          {module.qry_FeeRun, "TAX3TOTAL", money},
        {module.qry_FeeRun, "TOTALFEECOLLECTED", money},
        {module.qry_Interest, "INTERESTRATE", none},     {module.qry_Fee, "TAX1PERCENT", none},
        {module.tbl_Receipt, "DEPOSITSLIPNO", none},     {module.tblControl, "LASTTRUSTSEQNO", none},
        {module.tblFile, "FILENUMBER", none},
    };
    // No data set has been opened yet, so each format checked here is one the field has before any
    // open.
    for (const auto& c : cases)
        EXPECT_EQ(c.ds->displayFormat(c.field), c.format) << c.ds->objectName().toStdString() << " " << c.field;

    // A grid column without a format of its own shows the field's.
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // One fee row gives the grid a row 0 to format; 1234.5 under the money format shows as
        // "$1,234.50".
        exec(tx, "INSERT INTO FEE (FEENAME, FEEAMOUNT, TAX1PERCENT) VALUES ('Admin', 1234.5, 10)");
        tx.commit();
    }
    module.qry_Fee->open();
    ui::DataSetModel model(module.qry_Fee);
    model.addColumn("FEEAMOUNT", "Fee");
    model.addColumn("TAX1PERCENT", "Tax");
    // The third column's own format overrides the field's: the same 1234.5 under "#####0.0" shows
    // as "1234.5", with no dollar sign or grouping.
    model.addColumn("FEEAMOUNT", "Plain", "#####0.0");
    EXPECT_EQ(model.displayText(0, 0), "$1,234.50");
    // TAX1PERCENT carries no format, so its 10 shows as plain "10".
    EXPECT_EQ(model.displayText(0, 1), "10");
    EXPECT_EQ(model.displayText(0, 2), "1234.5");
}

TEST_F(DmFixture, ControlPostShowsTheStoredRowAndClientPostRefetches)
{
    // The edit is posted and committed through the module's own transaction; a separate
    // read-committed transaction then sees the new company name, so the commit is visible outside
    // the module.
    module.tblControl->open();
    module.tblControl->edit();
    module.tblControl->setValue("LASTFILENO", 41);
    module.tblControl->setValue("COMPANYNAME", "Smith & Co");
    module.tblControl->post();
    module.dbtr_QuillMar->commit();
    EXPECT_EQ(module.tblControl->asInt("LASTFILENO"), 41);
    {
        Transaction rd(db.conn(), TxKind::ReadCommitted);
        EXPECT_EQ(queryValue(rd, "SELECT COMPANYNAME FROM CONTROL").toString(), "Smith & Co");
    }

    // After the post, the appended client row is still the current record, holding the key padded
    // to ten characters and the last name.
    module.tblVClient->open();
    module.tblVClient->append();
    module.tblVClient->setValue("NUMBER", "         1");
    module.tblVClient->setValue("LASTNAME", "Jones");
    module.tblVClient->post();
    EXPECT_EQ(module.tblVClient->asString("NUMBER"), "         1");
    EXPECT_EQ(module.tblVClient->asString("LASTNAME"), "Jones");
}

TEST_F(DmFixture, GeneratorLinksFillAutonumbers)
{
    // AUTONUMBER is never set here, so the generator link fills it on post; on a new database the
    // first value is 1 for both the temporary receipts and the document register.
    module.tbl_TempReceipt->open();
    module.tbl_TempReceipt->append();
    module.tbl_TempReceipt->setValue("FILENUMBER", "         1");
    module.tbl_TempReceipt->post();
    EXPECT_EQ(module.tbl_TempReceipt->asInt("AUTONUMBER"), 1);
    module.qry_DocReg->open();
    module.qry_DocReg->append();
    module.qry_DocReg->setValue("FILENUMBER", "         1");
    module.qry_DocReg->post();
    EXPECT_EQ(module.qry_DocReg->asInt("AUTONUMBER"), 1);
}

TEST(DataModule, ArchiveIsOptionalAndDialectThree)
{
    test::TempDatabase db;
    Tdm module;
    module.connectTo(db.conn());
    // With the local protocol and an archive path that does not exist, connectArchive throws
    // DbError, and the main tables still open afterwards.
    module.protocol = ServerProtocolKind::Local;
    module.archivePath = db.dir() + "/missing-archive.fdb";
    EXPECT_THROW(module.connectArchive(), DbError);
    module.tblFile->open(); // nothing else depends on the archive

    ConnectParams p;
    p.database = db.dir() + "/archive.fdb";
    // The archive database is created at the path and detached, so connectArchive can attach it
    // afresh.
    createArchiveDatabase(p)->detach();
    module.archivePath = p.database;
    module.connectArchive();
    // The archive's TFILE is the default table; both open.
    module.tbl_Archive->setTable("TFILE");
    EXPECT_NO_THROW(module.tbl_Archive->open());
}
