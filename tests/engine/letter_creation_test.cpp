// The precedent behind a tree item, the template's path, and the LASSIGN row
// and tree lines of a stored letter, on a real database.
#include "engine/letter_creation.h"
#include "platform/db/firebird.h"
#include "platform/ini/path_mapping.h"
#include "support/temp_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

// File number padded with spaces to ten characters. FILENO is later compared to it verbatim, so
// the padding is part of the stored value.
const QString kFile = QStringLiteral("        12");

// Each test gets its own temporary database and one read-committed transaction. The constructor
// commits the seed rows before any test body runs.
struct LetterCreation : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    LetterCreation()
    {
        // Two precedents share a name; only the number tells them apart.
        db::exec(tx, "INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS) "
                     "VALUES (5, 'Client', 'Welcome', 'welcome', 3)");
        // Number 6 has the same LETTERNAME as 5 but a different group, template and NOVARS. The
        // cases expect different templates and folders for the two, so only the number can pick
        // the right row.
        db::exec(tx, "INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS) "
                     "VALUES (6, 'Sale', 'Welcome', 'welcome2', 4)");
        // Group 'Nowhere' gets no LGROUP row, so precedent 7 fails on its group while its template
        // name still resolves.
        db::exec(tx, "INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS) "
                     "VALUES (7, 'Nowhere', 'Orphan', 'orphan', 1)");
        // LGROUP maps a group description to its template subdirectory: Client to Clients, Sale to
        // Sales.
        db::exec(tx, "INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY) VALUES ('Client', 'Clients')");
        db::exec(tx, "INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY) VALUES ('Sale', 'Sales')");
        tx.commit();
    }
};

} // namespace

TEST_F(LetterCreation, PrecedentIsFoundByItsNumber)
{
    // Each case gives the number asked for, the tree item's text, the expected Decision, and the
    // template file and subdirectory left in the returned precedent. Number 9 has no LETTER row:
    // the message names the item text, and the template file is ".dot" alone. Number 7 fails on
    // its group yet still carries "orphan.dot", with an empty subdirectory.
    const struct {
        int number;
        const char* itemText;
        Decision decision;
        QString template_, subdirectory;
    } cases[] = {
        {5, "Welcome", Decision::done(), "welcome.dot", "Clients"},
        {6, "Welcome", Decision::done(), "welcome2.dot", "Sales"},
        {9, "Gone", Decision::failed("ERROR - Letter: Gone has not been setup!"), ".dot", ""},
        {7, "Orphan", Decision::failed("Letter Group: Nowhere for the letter Orphan has not been setup!"),
         "orphan.dot", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const PrecedentLookup r = findPrecedent(tx, c.number, QString::fromLatin1(c.itemText));
        EXPECT_EQ(r.decision, c.decision);
        EXPECT_EQ(r.precedent.templateFile(), c.template_);
        EXPECT_EQ(r.precedent.templateSubdirectory, c.subdirectory);
    }
    // varCount comes from NOVARS: 4 for number 6.
    EXPECT_EQ(findPrecedent(tx, 6, "Welcome").precedent.varCount, 4);
}

// localTemplatePath turns a drive-letter templates folder into a local path through the drive
// mapping. It yields nullopt whenever the subdirectory or template name would climb out of the
// templates folder.
TEST(LetterTemplatePath, StaysInsideTheTemplatesFolder)
{
    QTemporaryDir root;
    // Only "Templates/Clients" exists on disk. The first case asks for "TEMPLATES" and "clients",
    // yet expects the on-disk spelling, so folder names are matched without regard to case.
    QDir(root.path()).mkpath(QStringLiteral("Templates/Clients"));
    PathMapping mapping;
    // Drive L stands for the temporary root, so "L:\TEMPLATES\" lands under it.
    mapping.mapDrive(QLatin1Char('L'), root.path());
    const QString dir = QStringLiteral("L:\\TEMPLATES\\");
    const struct {
        const char* subdirectory;
        const char* name;
        std::optional<QString> local;
    } cases[] = {
        {"clients", "welcome", root.path() + "/Templates/Clients/welcome.dot"},
        {"..", "welcome", std::nullopt},
        {"Clients\\..\\..", "secret", std::nullopt},
        {"Clients", "..\\..\\secret", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subdirectory);
        const Precedent p{1, "Welcome", QString::fromLatin1(c.name), 1, "Client", QString::fromLatin1(c.subdirectory)};
        EXPECT_EQ(localTemplatePath(mapping, dir, p), c.local);
    }
    // Drive Q is not mapped, so there is no local path even for a default precedent.
    EXPECT_EQ(localTemplatePath(mapping, QStringLiteral("Q:\\T\\"), {}), std::nullopt);
    // The missing-template message puts the folder, the subdirectory with a backslash and the name
    // plus ".dot" after a fixed prefix, with no space after the colon.
    EXPECT_EQ(missingTemplateText(dir, {1, "Welcome", "welcome", 1, "Client", "Clients"}),
              "ERROR - Check template name, the following template appears to be missing:L:\\TEMPLATES\\Clients\\welcome.dot");
}

TEST_F(LetterCreation, StoredLetterTakesTheNextFreeSecond)
{
    // The same letter is stored twice at one creation time to show how clashes are resolved.
    NewLetter letter{kFile, "         1", findPrecedent(tx, 6, "Welcome").precedent, "Administrator",
                     QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), QByteArray("PK\x03\x04 letter")};
    const StoredLetter first = storeNewLetter(tx, letter);
    const StoredLetter second = storeNewLetter(tx, letter);
    // The first store keeps 14:07:09. The second finds that second taken and moves on to 14:07:10.
    // Both are returned as dd/MM/yyyy and hh:mm:ss text.
    EXPECT_EQ(first, (StoredLetter{"05/03/2024", "14:07:09"}));
    EXPECT_EQ(second, (StoredLetter{"05/03/2024", "14:07:10"}));
    tx.commit();

    // The select is by time alone, so exactly one row, the first letter's, is expected. The check
    // at the end of the block confirms there is no second row.
    db::Statement st(tx, "SELECT * FROM LASSIGN WHERE TIMECREATED = '14:07:09'");
    st.execute();
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.value("FILENO").toString(), kFile);
    EXPECT_EQ(st.value("CLIENTNO").toString(), "         1");
    EXPECT_EQ(st.value("LETTERNAME").toString(), "Welcome");
    // LETTERNO and LETTERGROUP come from the precedent looked up for number 6.
    EXPECT_EQ(st.value("LETTERNO").toString(), "6");
    EXPECT_EQ(st.value("LETTERGROUP").toString(), "Sale");
    EXPECT_EQ(st.value("AUTHOR").toString(), "Administrator");
    EXPECT_EQ(st.value("DATECREATED").toString(), "05/03/2024");
    EXPECT_EQ(st.value("LETTER").toByteArray(), QByteArray("PK\x03\x04 letter"));
    // A new letter leaves its modify, print, fax and email dates null.
    for (const char* empty : {"DATELASTMODIFY", "DATELASTPRINT", "DATELASTFAX", "DATELASTEMAIL"})
        EXPECT_TRUE(st.value(empty).isNull()) << empty;
    EXPECT_FALSE(st.next());

    EXPECT_EQ(letterNodeText("Welcome", first), "Welcome 05/03/2024");
    // Labels are padded to one width, the date and time are quoted, and empty dates show nothing.
    // Emailed is listed before Faxed.
    EXPECT_EQ(letterNodeDetails("Administrator", second),
              (QStringList{"Author        : Administrator", "Date Created  : \"05/03/2024\"",
                           "Time Created  : \"14:07:10\"", "Last Modified : ", "Last Printed  : ",
                           "Last Emailed  : ", "Last Faxed    : "}));
}
