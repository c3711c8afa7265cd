// The services API on the embedded engine: each request on a real database.
#include "platform/db/services.h"

#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

TEST(Services, SweepValidateAndServerLog)
{
    // The test's own connection is detached first, so nothing from this process stays attached
    // while the service calls work on the database file.
    test::TempDatabase t;
    t.conn()->detach();
    // One default-constructed target serves every call in this test.
    const ServiceTarget embedded;
    EXPECT_NO_THROW(sweepDatabase(embedded, t.path()));
    EXPECT_NO_THROW(validateDatabase(embedded, t.path(), repair_option::Full));
    EXPECT_NO_THROW(serverLog(embedded));
    // The server's own text reaches the caller.
    try {
        // The path names a file that was never created in the temporary folder, so validation has
        // to throw; reaching FAIL means it returned normally.
        validateDatabase(embedded, t.dir() + QStringLiteral("/none.fdb"));
        FAIL() << "a missing database validated";
    } catch (const DbError& e) {
        // The error text must name the missing file, which shows the server's message reaches the
        // caller.
        EXPECT_TRUE(e.text().contains(QStringLiteral("none.fdb"))) << e.text().toStdString();
    }
    // A combination the server refuses.
    ServiceManager sm(embedded);
    // Sweep and mend asked for together: the refusal may come at start or only when the output is
    // read, so both calls sit in one block that must throw.
    EXPECT_THROW(
        {
            sm.startRepair(t.path(), repair_option::SweepDb | repair_option::MendDb);
            sm.readAll();
        },
        DbError);
}

TEST(Services, ShutdownModesReadBackFromTheHeader)
{
    test::TempDatabase t;
    t.conn()->detach();
    // Each mode is set, read back, then undone, so every pass starts from an online database.
    for (ShutdownState mode : {ShutdownState::Multi, ShutdownState::Single, ShutdownState::Full}) {
        ServiceManager(ServiceTarget{}).shutdown(t.path(), mode, 0);
        EXPECT_EQ(ServiceManager(ServiceTarget{}).shutdownState(t.path()), mode);
        ServiceManager(ServiceTarget{}).bringOnline(t.path());
        EXPECT_EQ(ServiceManager(ServiceTarget{}).shutdownState(t.path()), ShutdownState::Online);
    }
    // A header line whose attributes list only force write, with no shutdown attribute, reads as
    // Online.
    EXPECT_EQ(shutdownStateFromAttributes(QStringLiteral("\tAttributes\t\tforce write")), ShutdownState::Online);
}
