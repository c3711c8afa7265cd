/*
 * Reads the shipped Word precedents into letter groups and then merges them onto client files.
 * Hand-made .docx files in a temporary folder show the import rules. Each sub-folder becomes one
 * LGROUP row, and its readable .docx files become LETTER rows with their fields in LVARS. Other
 * files and files at the top level are passed over, and an unreadable .docx becomes a note. A
 * second import gives the same rows. The real templates folder is then imported, and each letter
 * is merged through mergeLetterOnFile against CONTROL, LUSER, TFILE, CLIENT and VFXREF rows
 * inserted here. The merged document's plain text is checked for its date, greeting, sign-off and
 * reference.
 */
#include "engine/shipped_precedents.h"

#include "engine/letter_merge.h"
#include "platform/office/word_document.h"

#include "platform/db/firebird.h"
#include "support/docx_fixture.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    // Makes the parent folders first, so paths such as "Letters/WelcomeLetter.docx" can be written
    // into an empty temporary folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray letter(const QString& field)
{
    // A one-paragraph document of "Dear " and a form text field named f1 that shows the given
    // placeholder. "(Client LastName)" is stored in LVARS as LASTNAME.
    return test::makeDocx(test::paragraph(test::textRun("Dear ") + test::formTextField("f1", field)));
}

} // namespace

TEST(ShippedPrecedents, LetterNamesComeFromTheFileNames)
{
    // Names are split before each capital that starts a word and the .docx extension is dropped. A
    // run of capitals such as GST stays whole, and a name that already has spaces stays as it is.
    EXPECT_EQ(letterNameOfTemplate("WelcomeLetter.docx"), "Welcome Letter");
    EXPECT_EQ(letterNameOfTemplate("StatementCoveringLetter.docx"), "Statement Covering Letter");
    EXPECT_EQ(letterNameOfTemplate("GST.docx"), "GST");
    EXPECT_EQ(letterNameOfTemplate("Final notice.docx"), "Final notice");
}

// Each sub-folder's Word files become its group's precedents, read as the
// wizard reads them; reading the folder again rewrites them in place.
TEST(ShippedPrecedents, EachFolderIsAGroupAndASecondReadingRewrites)
{
    test::TempDatabase db;
    QTemporaryDir templates;
    write(templates.filePath("Letters/WelcomeLetter.docx"), letter("(Client LastName)"));
    write(templates.filePath("Letters/NoticeOfSale.docx"), letter("(File Number)"));
    write(templates.filePath("Letters/notes.txt"), "not a template");
    write(templates.filePath("Letters/Broken.docx"), "not a zip");
    write(templates.filePath("ChqFormMoore.docx"), letter("(Payee)"));  // not in a group folder

    // Both rounds import into the same database and must find the same single group, two letters
    // and two fields. This shows that a second reading replaces the first rather than adding to
    // it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        const ShippedPrecedents r = importShippedPrecedents(tx, templates.path());
        EXPECT_TRUE(r.decision.isDone()) << r.decision.text.toStdString();
        // Sorted by letter name. Broken.docx, notes.txt and the top-level ChqFormMoore.docx are
        // absent.
        EXPECT_EQ(r.imported, (QStringList{"Notice Of Sale", "Welcome Letter"}));
        ASSERT_EQ(r.notes.size(), 1) << r.notes.join('|').toStdString();
        // The one note is the unreadable .docx, and it starts with that file's full path.
        // notes.txt is passed over without a note.
        EXPECT_TRUE(r.notes[0].startsWith(templates.filePath("Letters/Broken.docx"))) << r.notes[0].toStdString();

        db::Transaction check(db.conn(), db::TxKind::ReadCommitted);
        // One group, since ChqFormMoore.docx outside a sub-folder makes none.
        EXPECT_EQ(db::queryValue(check, "SELECT COUNT(*) FROM LGROUP").toInt(), 1);
        EXPECT_EQ(db::queryValue(check, "SELECT TEMPLATESUBDIRECTORY FROM LGROUP WHERE GROUPDESCRIPTION = 'Letters'")
                      .toString(),
                  "Letters");
        EXPECT_EQ(db::queryValue(check, "SELECT COUNT(*) FROM LETTER").toInt(), 2);
        EXPECT_EQ(db::queryValue(check, "SELECT LETTERTEMPLATENAME FROM LETTER WHERE LETTERNAME = 'Welcome Letter'")
                      .toString(),
                  "WelcomeLetter.docx");
        // One LVARS row per letter, since each test letter holds a single form field.
        EXPECT_EQ(db::queryValue(check, "SELECT COUNT(*) FROM LVARS").toInt(), 2);
        EXPECT_EQ(db::queryValue(check, "SELECT FIELDDESCRIPTION FROM LVARS L JOIN LETTER T ON T.LETTERNUMBER = "
                                        "L.LETTERNUMBER WHERE T.LETTERNAME = 'Welcome Letter'")
                      .toString(),
                  "LASTNAME");
        check.commit();
    }
}

TEST(ShippedPrecedents, AMissingFolderIsReported)
{
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    // A folder that does not exist gives a Failed decision and imports nothing.
    const ShippedPrecedents r = importShippedPrecedents(tx, "/no/such/folder");
    EXPECT_EQ(r.decision.kind, Decision::Kind::Failed);
    EXPECT_TRUE(r.imported.isEmpty());
}

// Each shipped letter, read in and merged on a client made as the program
// makes one (its salutation carries the "Dear"), reads as an office's
// letter: dated, greeted once, its paragraphs set apart, and signed with the
// user's name and position under "Yours faithfully,".
TEST(ShippedPrecedents, TheShippedLettersReadAsAnOfficesLetter)
{
    test::TempDatabase db;
    // File numbers are right-aligned to ten characters. With prefix AB, the letter's reference
    // reads "AB12", with the padding gone.
    const QString file = QStringLiteral("        12");
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        const ShippedPrecedents r = importShippedPrecedents(tx, QStringLiteral(QUILLMAR_SOURCE_DIR "/templates"));
        ASSERT_TRUE(r.decision.isDone()) << r.decision.text.toStdString();
        // The shipped folder must hold exactly three letters, all readable, so no notes.
        EXPECT_EQ(r.imported.size(), 3);
        EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join('\n').toStdString();
    }
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    db::exec(tx, "UPDATE CONTROL SET COMPANYNAME = 'Harbour Law', ADDRESS1 = '1 Quay St', SUBURB = 'Sydney', "
                 "STATE = 'NSW', POSTCODE = '2000'");
    // The merging user's first and last names, title, and the CONTROL company name make up the
    // expected sign-off block.
    db::exec(tx, "INSERT INTO LUSER (USERCOUNT, USERNAME, FIRSTNAME, LASTNAME, BUSINESSTITLE) "
                 "VALUES (77, 'mjones', 'Mary', 'Jones', 'Solicitor')");
    db::exec(tx, "INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, STAFF, NOOFCLIENTS) VALUES (?, 'AB', 'Open', 'Jones', 1)",
             {file});
    // The salutation already starts with "Dear", as the program stores it. The merge must not add
    // a second one.
    db::exec(tx, "INSERT INTO CLIENT (NUMBER, TITLE, FIRSTNAME, LASTNAME, SALUTATION, ADDRESS1, SUBURB, STATE, POSTCODE) "
                 "VALUES ('         1', 'Mr', 'John', 'Smith', 'Dear Mr Smith', '5 Bay Rd', 'Manly', 'NSW', '2095')");
    db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         1', 1)", {file});
    const auto rows = db::queryRows(tx, "SELECT LETTERNUMBER, LETTERTEMPLATENAME, LETTERGROUP FROM LETTER ORDER BY 1");
    ASSERT_EQ(rows.size(), 3);
    for (const QVariantList& row : rows) {
        SCOPED_TRACE(row.value(1).toString().toStdString());
        // Each template is read from templates/Letters by its stored LETTERTEMPLATENAME, so these
        // checks assume every shipped letter sits in that folder.
        QFile t(QStringLiteral(QUILLMAR_SOURCE_DIR "/templates/Letters/") + row.value(1).toString());
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        auto doc = office::WordDocument::fromDocx(t.readAll());
        ASSERT_TRUE(doc.has_value());
        // Merged as user mjones on 13 December 2026, the date the text must show on a line of its
        // own.
        const LetterMergeResult merged = mergeLetterOnFile(tx, *doc, row.value(0).toInt(), row.value(2).toString(),
                                                           file, QStringLiteral("mjones"), QDate(2026, 12, 13));
        ASSERT_TRUE(merged.decision.isDone()) << merged.decision.text.toStdString();
        EXPECT_EQ(auditErrorCount(merged.lines), 0) << auditErrorDescription(merged.lines).toStdString();
        const QString text = doc->plainText();
        EXPECT_TRUE(text.contains("\n13 December 2026\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nDear Mr Smith,\n")) << text.toStdString();
        EXPECT_FALSE(text.contains("Dear Dear")) << text.toStdString();
        // Two empty lines are left for a signature between "Yours faithfully," and the name. The
        // user's title and the company name follow.
        EXPECT_TRUE(text.contains("\nYours faithfully,\n\n\nMary Jones\nSolicitor\nHarbour Law\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("Our reference: AB12")) << text.toStdString();
    }
}

// The shipped letters on a file of one, two and three clients (and on a file
// without a prefix): one addressee of all the names, one address, one
// greeting, and no gap in the reference.
TEST(ShippedPrecedents, JointClientsAreAddressedAndGreetedOnce)
{
    struct Client {
        const char* title;
        const char* first;
        const char* last;
    };
    struct Case {
        QList<Client> clients;
        const char* prefix;
        const char* head; // from the names to the greeting
    };
    // Names are joined with " and ". The greeting joins the titles with " & " before one last
    // name, for example "Dear Mr & Mrs Whitfield,". The empty prefix of the second case must leave
    // "Our reference: 2406" with no gap.
    const Case cases[] = {
        {{{"Mr", "Thomas James", "Whitfield"}}, "P",
         "Thomas James Whitfield\n5 Glen Road\nToowong QLD 4066\n\nOur reference: P2406\n\nDear Mr Whitfield,\n"},
        {{{"Mr", "Thomas James", "Whitfield"}, {"Mrs", "Grace Mary", "Whitfield"}}, "",
         "Thomas James Whitfield and Grace Mary Whitfield\n5 Glen Road\nToowong QLD 4066\n\nOur reference: 2406\n\n"
         "Dear Mr & Mrs Whitfield,\n"},
        {{{"Mr", "Thomas", "Whitfield"}, {"Mrs", "Grace", "Whitfield"}, {"Miss", "Ava", "Whitfield"}}, "P",
         "Thomas Whitfield and Grace Whitfield and Ava Whitfield\n5 Glen Road\nToowong QLD 4066\n\n"
         "Our reference: P2406\n\nDear Mr & Mrs & Miss Whitfield,\n"},
    };
    test::TempDatabase db;
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        // Imported once, and all three cases merge the same letter rows.
        ASSERT_TRUE(importShippedPrecedents(tx, QStringLiteral(QUILLMAR_SOURCE_DIR "/templates")).decision.isDone());
    }
    const QString file = QStringLiteral("      2406");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        // Each case clears the clients, their links and the file inside its own transaction, so
        // earlier cases' clients do not join the addressee.
        db::exec(tx, "DELETE FROM VFXREF");
        db::exec(tx, "DELETE FROM CLIENT");
        db::exec(tx, "DELETE FROM TFILE");
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, NOOFCLIENTS) VALUES (?, ?, 'Open', ?)",
                 {file, QString::fromLatin1(c.prefix), int(c.clients.size())});
        for (int i = 0; i < c.clients.size(); ++i) {
            // Width 10 right-aligns the number, so client 1 is stored as "         1".
            const QString number = QStringLiteral("%1").arg(i + 1, 10);
            const Client& k = c.clients[i];
            // Each with the salutation the program fills in, and the same address.
            db::exec(tx, "INSERT INTO CLIENT (NUMBER, TITLE, FIRSTNAME, LASTNAME, SALUTATION, ADDRESS1, SUBURB, STATE, "
                         "POSTCODE) VALUES (?, ?, ?, ?, ?, '5 Glen Road', 'Toowong', 'QLD', '4066')",
                     {number, k.title, k.first, k.last, QStringLiteral("Dear %1 %2").arg(k.title, k.last)});
            // The VFXREF NUMBER follows the list order.
            db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)", {file, number, i + 1});
        }
        const auto rows = db::queryRows(tx, "SELECT LETTERNUMBER, LETTERTEMPLATENAME, LETTERGROUP FROM LETTER ORDER BY 1");
        ASSERT_EQ(rows.size(), 3);
        for (const QVariantList& row : rows) {
            SCOPED_TRACE(row.value(1).toString().toStdString());
            QFile t(QStringLiteral(QUILLMAR_SOURCE_DIR "/templates/Letters/") + row.value(1).toString());
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            auto doc = office::WordDocument::fromDocx(t.readAll());
            ASSERT_TRUE(doc.has_value());
            const LetterMergeResult merged = mergeLetterOnFile(tx, *doc, row.value(0).toInt(), row.value(2).toString(),
                                                               file, QStringLiteral("nobody"), QDate(2026, 12, 13));
            ASSERT_TRUE(merged.decision.isDone()) << merged.decision.text.toStdString();
            const QString text = doc->plainText();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.head))) << text.toStdString();
            // Guards against addresses joined with " & " and a doubled "Dear" when several clients
            // share one address.
            EXPECT_FALSE(text.contains(" & 5 Glen Road") || text.contains("Dear Dear")) << text.toStdString();
        }
        tx.commit();
    }
}
