// A file's clients on a real database: the summary TFILE keeps of them, a
// new client with the office's defaults, the client chosen for a link, and
// links added, removed and renumbered.
#include "engine/client_links.h"
#include "platform/db/dataset.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// File and client numbers are kept right-aligned in ten characters, the same form
// `QStringLiteral("%1").arg(n, 10)` builds in the new-client test, and every case compares against
// these exact strings.
const QString kFile = QStringLiteral("        12");
const QString kAdams = QStringLiteral("         1");
const QString kBrown = QStringLiteral("         2");
const QString kClark = QStringLiteral("         3");
const QString kGone = QStringLiteral("        99"); // linked, but no CLIENT row

// Each test gets its own temporary database and one ReadCommitted transaction that every helper
// and every function under test shares.
class ClientLinks : public ::testing::Test {
protected:
    test::TempDatabase db;
    // Members are built in declaration order, so `tx` opens only after `db` exists and is
    // destroyed before it.
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    ClientLinks()
    {
        sql("INSERT INTO CLIENT (NUMBER, LASTNAME, CTYPE) VALUES (?, 'Adams', 0)", {kAdams});
        sql("INSERT INTO CLIENT (NUMBER, LASTNAME, CTYPE) VALUES (?, 'Brown', 0)", {kBrown});
        // Clark gets CTYPE 1 and no LASTNAME, so the summary can be checked for a main client
        // whose last name is NULL.
        sql("INSERT INTO CLIENT (NUMBER, CTYPE) VALUES (?, 1)", {kClark});
        sql("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')", {kFile});
    }
    // Committing after every statement makes each row visible to a later read and to the second
    // connection in the lock test.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::exec(tx, s, p);
        tx.commit();
    }
    // The DELETE has no WHERE, so it clears the links of every file. The pairs are then inserted
    // in the order given, which some cases make differ from NUMBER order on purpose.
    void linkAll(const QList<QPair<QString, int>>& links)
    {
        sql("DELETE FROM VFXREF");
        for (const auto& [client, number] : links)
            sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)", {kFile, client, number});
    }
    // Rows come back ordered by NUMBER, so each expected list is written in that order, for
    // example `{{kAdams, 1}, {kClark, 2}}`.
    QList<QPair<QString, int>> storedLinks()
    {
        QList<QPair<QString, int>> r;
        for (const auto& row : db::queryRows(tx, "SELECT CLIENTNO, NUMBER FROM VFXREF WHERE FILENO = ? ORDER BY NUMBER",
                                             {kFile}))
            r.append({row.value(0).toString(), row.value(1).toInt()});
        return r;
    }
    // The removal cases pair each `tab` with the row at that position in FILENO, NUMBER order. In
    // "gaps", tab 1 is Brown at NUMBER 7.
    std::unique_ptr<db::DataSet> openLinks()
    {
        auto links = std::make_unique<db::DataSet>(tx);
        links->setTable("VFXREF");
        links->setOrder("FILENO;NUMBER");
        links->addCondition("FILENO", db::CompareOp::Equal, kFile);
        links->open();
        return links;
    }
};

} // namespace

TEST_F(ClientLinks, FileSummaryIsReadAndStoredOnce)
{
    const struct {
        const char* what;
        QList<QPair<QString, int>> links;
        FileClientSummary expected;
    } cases[] = {
        {"no links", {}, {}},
        {"by NUMBER, not by insertion", {{kBrown, 2}, {kAdams, 1}}, {kAdams, "Adams", 2}},
        {"a client without a last name", {{kClark, 1}}, {kClark, "", 1}},
        // The link is what the file holds: it names the main client and counts,
        // but no other client's name stays behind.
        {"first client's row missing", {{kGone, 1}, {kAdams, 2}}, {kGone, "", 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        linkAll(c.links);
        // Every case first writes Brown, 'Stale' and 7. These differ from each expected summary,
        // so a read that ignored the links would show, and the first store must change something.
        sql("UPDATE TFILE SET MAINVCLIENT = ?, MAINVLASTNAME = 'Stale', NOOFCLIENTS = 7", {kBrown});
        const FileClientSummary s = readFileClientSummary(tx, kFile);
        EXPECT_EQ(s, c.expected);

        db::DataSet file(tx);
        file.setTable("TFILE");
        file.addCondition("FILENUMBER", db::CompareOp::Equal, kFile);
        file.open();
        file.edit();
        EXPECT_TRUE(storeFileClientSummary(file, s));
        // The second store gets the same summary on the same record, so its false return shows
        // that the result reports whether any field changed.
        EXPECT_FALSE(storeFileClientSummary(file, s)); // nothing left to change
        file.post();
        tx.commit();
        const auto row =
            db::queryRows(tx, "SELECT MAINVCLIENT, MAINVLASTNAME, NOOFCLIENTS FROM TFILE WHERE FILENUMBER = ?", {kFile})
                .value(0);
        EXPECT_EQ(row.value(0).toString(), c.expected.mainClient);
        // An empty main client must be stored as NULL rather than empty text, as in "no links".
        // The same holds for the last name in "a client without a last name".
        EXPECT_EQ(row.value(0).isNull(), c.expected.mainClient.isEmpty());
        EXPECT_EQ(row.value(1).toString(), c.expected.mainLastName);
        EXPECT_EQ(row.value(1).isNull(), c.expected.mainLastName.isEmpty());
        EXPECT_EQ(row.value(2).toInt(), c.expected.count);
        tx.commit();
    }
}

TEST_F(ClientLinks, NewClientTakesTheOfficesDefaults)
{
    // Sixty characters, longer than both limits the third case expects: 50 for COUNTRY and 40 for
    // FWDCOUNTRY.
    const QString longCountry = QString(60, QLatin1Char('C'));
    const struct {
        QString country, state;
        QVariant country1, country2, state1; // COUNTRY, FWDCOUNTRY, STATE (and FWDSTATE)
    } cases[] = {
        {"Australia", "NSW", "Australia", "Australia", "NSW"},
        {"", "", QVariant(), QVariant(), QVariant()},
        {longCountry, "VIC", longCountry.left(50), longCountry.left(40), "VIC"},
    };
    // The new clients are numbered 101, 102 and 103, padded to ten characters, so they never clash
    // with the fixture's clients 1 to 3.
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.country.toStdString());
        // An empty default is written as NULL, so the second case checks NULL defaults coming
        // through as NULL columns.
        sql("UPDATE CONTROL SET COUNTRYDEFAULT = ?, STATEDEFAULT = ?",
            {c.country.isEmpty() ? QVariant() : QVariant(c.country), c.state.isEmpty() ? QVariant() : QVariant(c.state)});
        const QString number = QStringLiteral("%1").arg(++n, 10);
        insertNewClient(tx, number);
        tx.commit();
        const auto row = db::queryRows(tx, "SELECT CTYPE, COUNTRY, FWDCOUNTRY, STATE, FWDSTATE FROM CLIENT "
                                           "WHERE NUMBER = ?", {number}).value(0);
        EXPECT_EQ(row.value(0).toInt(), 0);
        EXPECT_EQ(row.value(1), c.country1);
        EXPECT_EQ(row.value(2), c.country2);
        EXPECT_EQ(row.value(3), c.state1);
        EXPECT_EQ(row.value(4), c.state1);
        tx.commit();
    }
}

TEST_F(ClientLinks, ClientToLinkByEitherKeyAndLocked)
{
    const struct {
        QString chosen;
        QString number; // empty: none to link
    } cases[] = {{kBrown, kBrown}, {"2", kBrown}, {" 2 ", kBrown}, {"77", ""}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const ClientToLink r = lockClientToLink(tx, c.chosen);
        EXPECT_EQ(r.number, c.number);
        EXPECT_EQ(r.decision, Decision::done());
        // Rolling back releases the row lock taken in this case, so the next case and the lock
        // part below start without it.
        tx.rollback();
    }

    // A client another workstation is changing is refused, and the lock taken
    // here is held until this transaction ends.
    auto other = db.attachAnother();
    db::Transaction holder(other, db::TxKind::ReadCommitted);
    // WITH LOCK takes Adams' row in the other connection's transaction and holds it until
    // `holder.rollback()`.
    db::queryRows(holder, "SELECT NUMBER FROM CLIENT WHERE NUMBER = ? WITH LOCK", {kAdams});
    const ClientToLink locked = lockClientToLink(tx, "1");
    EXPECT_TRUE(locked.number.isEmpty());
    EXPECT_EQ(locked.decision, Decision::refused("This Vendor is being modified by another user, try again later!"));
    tx.rollback();
    holder.rollback();

    // With both transactions ended, the lock succeeds. It is then held by `tx`, so the other
    // connection's WITH LOCK raises LockConflict until `tx` rolls back.
    ASSERT_EQ(lockClientToLink(tx, "1").number, kAdams);
    EXPECT_THROW(db::queryRows(holder, "SELECT NUMBER FROM CLIENT WHERE NUMBER = ? WITH LOCK", {kAdams}),
                 db::LockConflict);
    holder.rollback();
    tx.rollback();
}

TEST_F(ClientLinks, LinksAreAddedAndRemovedInOrder)
{
    using Links = QList<QPair<QString, int>>;
    // Linking last numbers the others 1 to n first.
    linkAll({{kAdams, 3}, {kBrown, 7}});
    {
        auto links = openLinks();
        // The links at 3 and 7 are renumbered 1 and 2 before Clark is added, so the returned
        // number is 3.
        EXPECT_EQ(linkClientAsLast(*links, tx, kFile, kClark), 3);
        tx.commit();
    }
    EXPECT_EQ(storedLinks(), (Links{{kAdams, 1}, {kBrown, 2}, {kClark, 3}}));
    tx.commit();

    const struct {
        const char* what;
        Links stored;
        int tab;
        QString client;
        bool removed;
        Links left;
    } cases[] = {
        {"middle of three", {{kAdams, 1}, {kBrown, 2}, {kClark, 3}}, 1, kBrown, true, {{kAdams, 1}, {kClark, 2}}},
        {"first of two", {{kAdams, 1}, {kBrown, 2}}, 0, kAdams, true, {{kBrown, 1}}},
        {"the only one", {{kAdams, 1}}, 0, kAdams, true, {}},
        {"another client's row", {{kAdams, 1}, {kBrown, 2}}, 1, kClark, false, {{kAdams, 1}, {kBrown, 2}}},
        {"gaps", {{kAdams, 3}, {kBrown, 7}}, 1, kBrown, true, {{kAdams, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        linkAll(c.stored);
        auto links = openLinks();
        EXPECT_EQ(removeClientFromFile(*links, c.tab, c.client), c.removed);
        tx.commit();
        EXPECT_EQ(storedLinks(), c.left);
        tx.commit();
    }
}
