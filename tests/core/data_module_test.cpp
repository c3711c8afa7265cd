// The data module against a new database.
#include "core/data_module.h"
#include "platform/db/schema.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {
struct DmFixture : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    DmFixture() { module.connectTo(db.conn()); }
};
} // namespace

TEST_F(DmFixture, EveryDataSetOpensOnANewDatabase)
{
    for (DataSet* ds : module.dataSets()) {
        if (ds == module.tbl_Archive || ds == module.qry_TempQry || ds == module.qry_FileSelect)
            continue; // the archive is separate; the two empty queries get their SQL in code
        EXPECT_NO_THROW(ds->open()) << ds->objectName().toStdString() << " " << ds->sql().toStdString();
    }
    EXPECT_EQ(module.tblControl->recordCount(), 1);
    EXPECT_EQ(module.tblUsers->recordCount(), 1);
    EXPECT_EQ(module.tblControl->fieldNames().size(), 94);
    EXPECT_EQ(module.qry_TempFile->fieldNames(),
              QStringList({"MAINVLASTNAME", "FILENUMBER", "RDATETIME", "AMOUNT"}));
}

TEST_F(DmFixture, ControlPostShowsTheStoredRowAndClientPostRefetches)
{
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
    module.protocol = ServerProtocolKind::Local;
    module.archivePath = db.dir() + "/missing-archive.fdb";
    EXPECT_THROW(module.connectArchive(), DbError);
    module.tblFile->open(); // nothing else depends on the archive

    ConnectParams p;
    p.database = db.dir() + "/archive.fdb";
    createArchiveDatabase(p)->detach();
    module.archivePath = p.database;
    module.connectArchive();
    // The archive's TFILE is the default table; both open.
    module.tbl_Archive->setTable("TFILE");
    EXPECT_NO_THROW(module.tbl_Archive->open());
}
