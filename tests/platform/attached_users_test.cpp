// The count of users attached to the office database.
#include "platform/db/attached_users.h"
#include "support/temp_database.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Whether this process's engine root (FIREBIRD, as an office's engine root
// exported for the tools) runs the engine in Classic mode.
bool classicEngine()
{
    QFile conf(qEnvironmentVariable("FIREBIRD") + QStringLiteral("/firebird.conf"));
    if (qEnvironmentVariableIsEmpty("FIREBIRD") || !conf.open(QIODevice::ReadOnly))
        return false;
    return QRegularExpression(QStringLiteral("^\\s*ServerMode\\s*=\\s*Classic"),
                              QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)
        .match(QString::fromUtf8(conf.readAll()))
        .hasMatch();
}

} // namespace

TEST(AttachedUsers, CountsUserAttachmentsOnly)
{
    test::TempDatabase db;
    // Touch the data, so the engine's own workers attach.
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTFILENO = 1"));
        tx.commit();
    }
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
        const int all = db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")).toInt();
        tx.commit();
        // The engine's own workers attach in SuperServer mode; an engine in
        // Classic mode (FIREBIRD exported to an office's engine root) has none.
        if (!classicEngine())
            EXPECT_GT(all, 1) << "no system attachment to leave out";
    }
    EXPECT_EQ(attachedUserCount(db.conn()), 1);
    const db::ConnectionPtr other = db.attachAnother();
    EXPECT_EQ(attachedUserCount(db.conn()), 2);
    EXPECT_EQ(attachedUserCount(other), 2);
    other->detach();
    EXPECT_EQ(attachedUserCount(db.conn()), 1);
}
