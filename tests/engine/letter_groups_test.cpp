// Letter groups and their precedents as the template maintenance window
// keeps them, on a real database.
#include "engine/file_letters.h"
#include "engine/letter_groups.h"
#include "platform/db/firebird.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

struct LetterGroups : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
};

} // namespace

TEST_F(LetterGroups, NamesAreUniqueAndFoldersStayInsideTheTemplatesFolder)
{
    ASSERT_TRUE(saveLetterGroup(tx, {}, {"Clients", "Clients", false}).isDone());
    const struct {
        const char* name;
        LetterGroupRow row;
        bool saved;
    } cases[] = {
        {"empty name", {"  ", "X", false}, false},
        {"taken name in another case", {"CLIENTS", "X", false}, false},
        {"name too long", {QString(41, 'n'), "X", false}, false},
        {"folder going up", {"Sales", "..\\Sales", false}, false},
        {"absolute folder", {"Sales", "/tmp/Sales", false}, false},
        {"drive folder", {"Sales", "L:\\Sales", false}, false},
        {"empty folder", {"Sales", "", false}, false},
        {"folder too long", {"Sales", QString(101, 'f'), false}, false},
        {"nested folder", {"Sales", "Sales\\Contracts", true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decision d = saveLetterGroup(tx, {}, c.row);
        EXPECT_EQ(d.kind, c.saved ? Decision::Kind::Done : Decision::Kind::Refused);
    }
    EXPECT_EQ(readLetterGroups(tx), (QList<LetterGroupRow>{{"Clients", "Clients", false},
                                                          {"Sales", "Sales\\Contracts", true}}));
    // Saving a group under its own name is no clash.
    EXPECT_TRUE(saveLetterGroup(tx, "Clients", {"Clients", "Clients2", true}).isDone());
}

TEST_F(LetterGroups, RenameCarriesThePrecedentsAndAGroupWithPrecedentsStays)
{
    ASSERT_TRUE(saveLetterGroup(tx, {}, {"Clients", "Clients", false}).isDone());
    db::exec(tx, "INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME) "
                 "VALUES (1, 'Clients', 'Welcome', 'Welcome')");
    db::exec(tx, "INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER) VALUES (1, 1)");
    ASSERT_TRUE(saveLetterGroup(tx, "Clients", {"Customers", "Clients", false}).isDone());
    EXPECT_EQ(readGroupPrecedents(tx, "Customers"), (QList<GroupPrecedent>{{1, "Welcome", "Welcome"}}));
    EXPECT_EQ(deleteLetterGroup(tx, "Customers").kind, Decision::Kind::Refused);

    EXPECT_EQ(savePrecedentNames(tx, {1, "Hello", "../Hello"}).kind, Decision::Kind::Refused);
    EXPECT_EQ(savePrecedentNames(tx, {1, " ", "Hello"}).kind, Decision::Kind::Refused);
    ASSERT_TRUE(savePrecedentNames(tx, {1, "Hello", "Hello"}).isDone());
    EXPECT_EQ(readGroupPrecedents(tx, "Customers"), (QList<GroupPrecedent>{{1, "Hello", "Hello"}}));

    ASSERT_TRUE(deletePrecedent(tx, 1));
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LVARS").toInt(), 0);
    EXPECT_TRUE(deleteLetterGroup(tx, "Customers").isDone());
    EXPECT_TRUE(readLetterGroups(tx).isEmpty());
}
