#pragma once
// A data module connected to a fresh office database, with a private
// settings folder, a scripted prompter, a fixed clock and a second
// attachment that sees, as another workstation would, only what was
// committed. For tests of windows that work through the data module.
#include "core/data_module.h"
#include "core/globals.h"
#include "platform/db/firebird.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {

struct DataModuleFixture : ::testing::Test {
    QTemporaryDir iniDir;
    TempDatabase db;
    db::ConnectionPtr other = db.attachAnother();
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    FixedClock clock;

    explicit DataModuleFixture(const QDateTime& now) : clock(now)
    {
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        Clock::install(&clock);
    }
    // A test's own windows are gone by now (its destructor ran first).
    ~DataModuleFixture() override
    {
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        Clock::install(nullptr);
        dm = nullptr;
        globals::resetGlobals();
        qunsetenv("QUILLMAR_INI_DIR");
    }

    // SQL on the first attachment, committed.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        db::exec(tx, text, params);
        tx.commit();
    }
    // What the other workstation sees.
    QList<QVariantList> seen(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(other, db::TxKind::ReadCommitted);
        const auto r = db::queryRows(tx, text, params);
        tx.commit();
        return r;
    }
    QVariant seenValue(const QString& text, const QVariantList& params = {})
    {
        return seen(text, params).value(0).value(0);
    }
};

} // namespace qm::test
