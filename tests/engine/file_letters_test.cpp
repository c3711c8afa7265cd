// The precedents library and a file's stored letters on a real database:
// which groups are shown, the lines under a letter, the recorded dates and
// the names a user may give a group or precedent.
#include "engine/file_letters.h"
#include "platform/db/firebird.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

// A file number padded to ten characters, as stored in the file tables.
const QString kFile = QStringLiteral("        12");

struct FileLetters : ::testing::Test {
    test::TempDatabase db;
    // One transaction shared by every helper and check of a test, never committed.
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    void letter(int number, const char* group, const char* name)
    {
        db::exec(tx, "INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME) VALUES (?, ?, ?)",
                 {number, group, name});
    }
    void group(const char* name, const QVariant& display)
    {
        // The template subdirectory takes the group's name, and DISPLAYTOUSER is given as "T", "F"
        // or null.
        db::exec(tx, "INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY, DISPLAYTOUSER) VALUES (?, ?, ?)",
                 {name, name, display});
    }
    StoredLetter store(const QDateTime& at, const char* name)
    {
        // Stores a letter for kFile by author Ann at the given time, with document bytes "PK..".
        return storeNewLetter(tx, {kFile, "         1", {1, name, "t", 0, "Client", "Clients"}, "Ann", at, "PK.."});
    }
};

} // namespace

TEST_F(FileLetters, HiddenGroupsAndTheirPrecedentsAreLeftOut)
{
    group("Sale", "F");
    group("Client", QVariant());
    group("Archive", "T");
    letter(1, "Sale", "Contract");
    letter(2, "Client", "Welcome");
    letter(3, "Client", "Account");
    letter(4, "Archive", "Old");
    letter(5, "Nowhere", "Orphan");
    // The group marked "T" is left out together with its letter, while the "F" and null groups are
    // shown. The orphan letter, whose group has no LGROUP row, is left out too. Groups and their
    // precedents come sorted by name.
    EXPECT_EQ(readPrecedentLibrary(tx),
              (QList<PrecedentGroup>{{"Client", {{3, "Account"}, {2, "Welcome"}}}, {"Sale", {{1, "Contract"}}}}));
}

TEST_F(FileLetters, LettersListTheirKeysAndRecordedDates)
{
    const StoredLetter first = store(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)), "Welcome");
    const StoredLetter second = store(QDateTime(QDate(2024, 3, 5), QTime(9, 0, 0)), "Account");
    // Two letters stored at the same second must still get distinct keys.
    ASSERT_NE(first, second);

    EXPECT_TRUE(recordLetterDate(tx, kFile, second, LetterDate::Faxed, QDate(2024, 3, 6)));
    EXPECT_TRUE(storeEditedLetter(tx, kFile, second, "PK edited", QDate(2024, 3, 7)));
    // A key that matches no letter records nothing and returns false.
    EXPECT_FALSE(recordLetterDate(tx, kFile, {"01/01/2000", "00:00:00"}, LetterDate::Printed, QDate(2024, 3, 6)));

    const QList<FileLetter> letters = readFileLetters(tx, kFile);
    ASSERT_EQ(letters.size(), 2);
    EXPECT_EQ(letters[0].key, first);
    // The second letter's creation time is 09:00:01, one second after the time asked for, so the
    // two letters from the same second differ. Dates never recorded show as "".
    EXPECT_EQ(fileLetterDetails(letters[1]),
              (QStringList{"Author        : Ann", "Date Created  : \"05/03/2024\"", "Time Created  : \"09:00:01\"",
                           "Last Modified : \"07/03/2024\"", "Last Printed  : \"\"", "Last Emailed  : \"\"",
                           "Last Faxed    : \"06/03/2024\""}));
    EXPECT_EQ(readLetterDocument(tx, kFile, second), QByteArray("PK edited"));
    EXPECT_EQ(readLetterDocument(tx, kFile, first), QByteArray("PK.."));
    // The single-date line uses wider padding and no quotes.
    EXPECT_EQ(recordedDateDetail(LetterDate::Faxed, QDate(2024, 3, 6)), "Last Faxed      : 06/03/2024");

    EXPECT_TRUE(deleteLetter(tx, kFile, first));
    // After deletion, the document reads as nullopt rather than as an empty array.
    EXPECT_EQ(readLetterDocument(tx, kFile, first), std::nullopt);
    EXPECT_EQ(readFileLetters(tx, kFile).size(), 1);
}

TEST(LetterNames, AreSinglePathComponents)
{
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"Conveyancing", true}, {"Sale 2024 (final)", true}, {"", false},         {"  ", false},
        {"..", false},          {".hidden", false},          {"a/b", false},      {"a\\b", false},
        {"C:x", false},         {"tab\there", false},        {"new\nline", false}, {"..\\..\\x", false},
    };
    // Names that are empty or blank, begin with a dot, contain a slash, backslash, colon, tab or
    // newline are refused. Spaces, digits and parentheses are allowed.
    for (const auto& c : cases)
        EXPECT_EQ(isSinglePathComponent(QString::fromLatin1(c.name)), c.ok) << c.name;
}


// A faxed letter's subject names the sale's property, the address of the
// file's first client; the parts that are blank are left out.
TEST_F(FileLetters, TheFaxSubjectIsTheSaleOfTheFirstClientsAddress)
{
    // With no client linked, the subject is only the prefix.
    EXPECT_EQ(letterFaxSubject(tx, kFile), "Re: Sale of ");
    db::exec(tx, "INSERT INTO CLIENT (NUMBER, ADDRESS1, ADDRESS2, POSTCODE) VALUES ('         2', '1 High St', '', '2000')");
    db::exec(tx, "INSERT INTO CLIENT (NUMBER, ADDRESS1, ADDRESS2, POSTCODE) VALUES ('         1', '9 Low Rd', 'Flat 2', '3000')");
    db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         1', 2)", {kFile});
    // VFXREF.NUMBER orders the clients, so client 2, numbered 1, comes first although it was
    // inserted second. Its blank ADDRESS2 is left out, and the parts are joined by ", ".
    db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         2', 1)", {kFile});
    EXPECT_EQ(letterFaxSubject(tx, kFile), "Re: Sale of 1 High St, 2000");
    db::exec(tx, "UPDATE CLIENT SET ADDRESS2 = 'Unit 4' WHERE NUMBER = '         2'");
    EXPECT_EQ(letterFaxSubject(tx, kFile), "Re: Sale of 1 High St, Unit 4, 2000");
}
