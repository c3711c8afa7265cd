// Letter groups and their precedents as the letters page and the template
// maintenance window keep them, on a real database with a templates folder.
#include "engine/file_letters.h"
#include "engine/letter_groups.h"
#include "platform/db/firebird.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

struct LetterGroups : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
    QTemporaryDir templates;

    // A new group as both windows make it: its folder under the templates folder.
    Decision create(const QString& name, const QString& folder, std::optional<bool> hidden = false)
    {
        return createLetterGroup(tx, name, folder, hidden, templates.filePath(folder), "L:\\T\\" + folder);
    }
    QStringList folders() const { return QDir(templates.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

} // namespace

// The letters page and Template Maintenance make a group through one
// function: a refused name leaves no row and no folder behind.
TEST_F(LetterGroups, NamesAreUniqueAndFoldersStayInsideTheTemplatesFolder)
{
    ASSERT_TRUE(create("Conveyancing", "Conveyancing").isDone());
    const struct {
        const char* name;
        QString group;
        QString folder;
        bool saved;
    } cases[] = {
        {"the same name again", "Conveyancing", "Conveyancing2", false},
        {"taken name in another case", "conveyancing", "conveyancing", false},
        {"taken name in capitals", "CONVEYANCING", "X", false},
        {"empty name", "", "X", false},
        {"name one over its column", QString(41, 'n'), "X", false},
        {"45-character name", QString(45, 'n'), QString(45, 'n'), false},
        {"folder going up", "Sales", "..\\Sales", false},
        {"absolute folder", "Sales", "/tmp/Sales", false},
        {"drive folder", "Sales", "L:\\Sales", false},
        {"empty folder", "Sales", "", false},
        {"folder too long", "Sales", QString(101, 'f'), false},
        {"name that fills its column", QString(40, 'w'), "Forty", true},
        {"nested folder", "Sales", "Sales/Contracts", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decision d = create(c.group, c.folder, true);
        EXPECT_EQ(d.kind, c.saved ? Decision::Kind::Done : Decision::Kind::Refused);
    }
    EXPECT_EQ(readLetterGroups(tx), (QList<LetterGroupRow>{{"Conveyancing", "Conveyancing", false},
                                                          {"Sales", "Sales/Contracts", true},
                                                          {QString(40, 'w'), "Forty", true}}));
    EXPECT_EQ(folders(), (QStringList{"Conveyancing", "Forty", "Sales"}));
    EXPECT_TRUE(QDir(templates.filePath("Sales/Contracts")).exists());
    // A group made from the letters page leaves DISPLAYTOUSER empty.
    ASSERT_TRUE(create("Wills", "Wills", std::nullopt).isDone());
    EXPECT_EQ(db::queryValue(tx, "SELECT DISPLAYTOUSER FROM LGROUP WHERE GROUPDESCRIPTION = 'Wills'"), QVariant());
    // Saving a group under its own name is no clash; another's name is.
    EXPECT_TRUE(saveLetterGroup(tx, "Conveyancing", {"Conveyancing", "Conveyancing2", true}).isDone());
    EXPECT_EQ(saveLetterGroup(tx, "Wills", {"SALES", "Wills", false}).kind, Decision::Kind::Refused);
    EXPECT_EQ(saveLetterGroup(tx, "Gone", {"Gone", "Gone", false}).kind, Decision::Kind::Refused);
    EXPECT_EQ(saveLetterGroup(tx, {}, {"New", "New", false}).kind, Decision::Kind::Refused);
}

TEST_F(LetterGroups, AFolderThatCannotBeMadeLeavesNoGroup)
{
    QFile blocker(templates.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(create("Gone", "file/Gone"),
              Decision::failed("L:\\T\\file/Gone does not exist, tried to create it but was unsuccessful!"));
    // Nor does a templates folder this workstation has not mapped.
    EXPECT_EQ(createLetterGroup(tx, "Wills", "Wills", false, QString(), "L:\\T\\Wills"),
              Decision::failed("L:\\T\\Wills does not exist, tried to create it but was unsuccessful!"));
    EXPECT_TRUE(readLetterGroups(tx).isEmpty());
    EXPECT_TRUE(folders().isEmpty());
    // An existing folder is taken as it is.
    ASSERT_TRUE(QDir(templates.path()).mkdir("Wills"));
    EXPECT_TRUE(create("Wills", "Wills").isDone());
    EXPECT_EQ(readGroupFolder(tx, "Wills"), QString("Wills"));
}

TEST_F(LetterGroups, AFolderMadeForARowThatCannotBeKeptIsRemovedAgain)
{
    // A database trigger refuses the commit of a group named "Late": its row
    // is written and its folder made before the commit fails.
    db::exec(tx, "CREATE EXCEPTION GROUP_REFUSED 'refused at commit'");
    tx.commit();
    db::exec(tx, "CREATE TRIGGER LGROUP_AT_COMMIT ON TRANSACTION COMMIT AS BEGIN "
                 "IF (EXISTS (SELECT 1 FROM LGROUP WHERE GROUPDESCRIPTION = 'Late')) THEN "
                 "EXCEPTION GROUP_REFUSED; END");
    tx.commit();
    EXPECT_THROW(create("Late", "Late/Sub"), db::DbError);
    tx.rollbackQuietly();
    EXPECT_TRUE(folders().isEmpty());
    EXPECT_TRUE(readLetterGroups(tx).isEmpty());
}

TEST_F(LetterGroups, RenameCarriesThePrecedentsAndAGroupWithPrecedentsStays)
{
    ASSERT_TRUE(create("Clients", "Clients").isDone());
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
