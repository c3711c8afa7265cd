// Reading a template's fields in as a precedent, on a real database: the
// parser over field texts, the scan of a real ".docx", the audit's texts and
// the rows Save writes.
#include "engine/letter_creation.h"
#include "engine/precedent_import.h"
#include "engine/template_field_scan.h"
#include "platform/db/firebird.h"
#include "platform/office/office_service.h"
#include "platform/ui/pdf_previewer.h"
#include "support/docx_fixture.h"
#include "support/fake_process_runner.h"
#include "support/memory_print_sink.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

struct TemplateScanTest : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::Snapshot};
    TemplateColumns columns = readTemplateColumns(tx);

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns one letter's LVARS rows ordered by LVARNUMBER, so the Save test sees the fields in
    // the order they were numbered. The columns are selected in the same order as the expected
    // lists there.
    QList<QVariantList> lvars(int letter)
    {
        return db::queryRows(tx,
                             "SELECT LVARNUMBER, FIELDDESCRIPTION, TABLEDESC, TABLENAME, TBLVARNAME, REFNO, SUBREFNO "
                             "FROM LVARS WHERE LETTERNUMBER = ? ORDER BY LVARNUMBER",
                             {letter});
    }
};

// Builds an expected audit entry. Its second member is the upper-cased description, so "Client"
// gives "CLIENT", as in the TABLENAME column of LVARS. The last member stays empty, and refNo is
// empty unless the field text carries a ".n" suffix.
TemplateAuditEntry entry(const char* desc, const char* text, const char* value, const QString& status,
                         const char* refNo = "")
{
    return {desc, QString::fromLatin1(desc).toUpper(), text, value, status, refNo, {}};
}

} // namespace

TEST_F(TemplateScanTest, FieldTextsParseIntoTablesAndColumns)
{
    // Worked cases for the parser. "(Client Address 1 .2)" loses its spaces and becomes
    // "ClientAddress1.2", with refNo "2". A bare "(Address)" takes the table of the field before
    // it. The bracketed "(I/We)" is unmatched, while a plain "I/We" is counted as an OK File
    // field. SKIP numbers run over skipped and unmatched fields alike, so "Dear", "(Client
    // Nothing)" and "(He/She)" get SKIP1 to SKIP3 around a matched LASTNAME.
    const struct {
        const char* name;
        QStringList texts;
        QList<TemplateAuditEntry> expected;
    } cases[] = {
        {"second client's address", {"(Client Address 1 .2)"},
         {entry("Client", "ClientAddress1.2", "ADDRESS1", kAuditOk, "2")}},
        {"company name wins over office name", {"(Company Office Name)"},
         {entry("Company", "CompanyName", "COMPANYNAME", kAuditOk)}},
        {"client is tested before file", {"(File Client Name)"},
         {entry("Client", "FileClientName", "SKIP1", kAuditNoMatch)}},
        {"a bare column keeps the last table", {"(Client Lastname)", "(Address)"},
         {entry("Client", "ClientLastname", "LASTNAME", kAuditOk), entry("Client", "Address", "ADDRESS1", kAuditOk)}},
        {"a bare column before any table", {"(Address)"}, {entry("", "Address", "SKIP1", kAuditNoMatch)}},
        {"grammar token with and without brackets", {"(I/We)", "I/We"},
         {entry("", "I/We", "SKIP1", kAuditNoMatch), entry("File", "I/We", "SKIP2", kAuditOk)}},
        {"a date field", {"13 December 2026"}, {entry("File", "13 December 2026", "SKIP1", kAuditOk)}},
        {"file column spelt unlike the table", {"(File Date Opened)"},
         {entry("File", "DateOpened", "SKIP1", kAuditNoMatch)}},
        {"file number, prefix, location", {"(File Number)", "(File Prefix)", "(File Location)"},
         {entry("File", "FileNumber", "FILENUMBER", kAuditOk), entry("File", "FilePrefix", "FILEPREFIX", kAuditOk),
          entry("File", "FileLocation", "FILELOCATION", kAuditOk)}},
        {"address 3 is the suburb", {"(Company Address3)"}, {entry("Company", "Address3", "SUBURB", kAuditOk)}},
        {"client full names", {"(Client Fullnames)"}, {entry("Client", "ClientFullnames", "FULLNAMES", kAuditOk)}},
        {"user first name", {"(User Firstname)"}, {entry("User", "UserFirstname", "FIRSTNAME", kAuditOk)}},
        {"the password is never a match", {"(User UPassword)"},
         {entry("User", "UserUPassword", "SKIP1", kAuditNoMatch)}},
        {"client number beyond a small integer", {"(Client Lastname .40000)"},
         {entry("Client", "ClientLastname.40000", "SKIP1", kAuditNoMatch, "40000")}},
        {"empty text gives no entry", {"", "(Client Lastname)"},
         {entry("Client", "ClientLastname", "LASTNAME", kAuditOk)}},
        {"skips number over skipped and unmatched fields", {"Dear", "(Client Nothing)", "(Client Lastname)", "(He/She)"},
         {entry("File", "Dear", "SKIP1", kAuditOk), entry("Client", "ClientNothing", "SKIP2", kAuditNoMatch),
          entry("Client", "ClientLastname", "LASTNAME", kAuditOk), entry("Client", "He/She", "SKIP3", kAuditNoMatch)}},
    };
    // SCOPED_TRACE puts the case name on every failure inside the loop, which tells the cases
    // apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TemplateScan scan = scanFieldTexts(c.texts, columns);
        EXPECT_EQ(scan.entries, c.expected);
        // skipCount must equal the number of expected values starting with "SKIP". In the last
        // case that is three, and the matched LASTNAME is not counted.
        EXPECT_EQ(scan.skipCount, int(std::count_if(c.expected.begin(), c.expected.end(), [](const auto& e) {
                                      return e.fieldValue.startsWith("SKIP");
                                  })));
    }
}

TEST_F(TemplateScanTest, PrintedFieldsLeaveThePasswordOut)
{
    // The five choices are listed alphabetically. The printable User fields keep FIRSTNAME but
    // leave out UPASSWORD.
    EXPECT_EQ(templateChoices(), (QStringList{"Client", "Company", "Document Register", "File", "User"}));
    const QStringList user = printableTemplateFields(tx, "User");
    EXPECT_TRUE(user.contains("FIRSTNAME"));
    EXPECT_FALSE(user.contains("UPASSWORD"));
    // Gives one report row per column passed in. Each row pairs the column with its field text,
    // which uses the short prefix "DocReg" rather than the full table name.
    const report::ReportData printed = templateFieldsReport("Document Register", {"DESCRIPTION"});
    ASSERT_EQ(printed.rows.size(), 1);
    EXPECT_EQ(printed.rows[0].cells, (QStringList{"DESCRIPTION", "(DocReg DESCRIPTION)"}));
}

TEST_F(TemplateScanTest, AuditTextsCountTheUnmatchedFields)
{
    // An empty scan has no unmatched fields, so the text reports no errors.
    EXPECT_EQ(templateAuditErrorText(scanFieldTexts({}, columns)), "No errors detected");
    // "(Client Nothing)" and the bracketed "(I/We)" are unmatched, while "Dear" is an OK skip. The
    // count shown twice in the text is therefore 2.
    EXPECT_EQ(templateAuditErrorText(scanFieldTexts({"(Client Nothing)", "(I/We)", "Dear"}, columns)),
              "(2) Error/s detected,2 letter field/s are missing information. You may discard this letter and correct "
              "the template and try importing the letter again,or you can save the above and modify via the Letter "
              "Fields Tab");
    // The grid line cuts the field text to 25 characters ("ClientAReallyLongFieldTex") and pads
    // the description to 15. It also trims the spaces around the value.
    EXPECT_EQ(templateAuditGridLine(entry("Client", "ClientAReallyLongFieldTextHere", " ADDRESS1 ", kAuditOk)),
              (QStringList{"ClientAReallyLongFieldTex", "Client         ", "ADDRESS1"}));
}

TEST_F(TemplateScanTest, ScanReadsTheFieldsThatShowTextAndNamesAMissingTemplate)
{
    QTemporaryDir dir;
    test::FakeProcessRunner runner;
    print::MemoryPrintSink sink;
    // The office service is built on a fake process runner, a memory print sink and a work folder
    // inside the temporary directory, so no real program is started.
    office::WorkFolder work{dir.path()};
    WindowPdfPreviewer previewer;
    office::OfficeService office(runner, sink, work, previewer);
    const QString path = dir.filePath("Welcome.DOT");
    // The DATE field here has an empty result, so it shows no text and gives no entry. Only the
    // two form text fields come back.
    writeFile(path, test::makeDocx(test::paragraph(test::formTextField("f1", "(Client Lastname)") +
                                                   test::complexField("DATE", "") +
                                                   test::formTextField("f2", "(Company Name)")),
                                   true));
    const TemplateScanResult found = ScanTemplateFields(office, path, columns);
    EXPECT_TRUE(found.decision.isDone());
    EXPECT_EQ(found.scan.entries, (QList<TemplateAuditEntry>{entry("Client", "ClientLastname", "LASTNAME", kAuditOk),
                                                             entry("Company", "CompanyName", "COMPANYNAME", kAuditOk)}));
    // For "Welcome.DOT" the ".DOT" suffix is dropped from both the name and the stored name, and
    // the folder is the directory the file sits in.
    EXPECT_EQ(splitTemplatePath(path).name, "Welcome");
    EXPECT_EQ(splitTemplatePath(path).folder, dir.path());
    EXPECT_EQ(splitTemplatePath(path).storedName, "Welcome");
    // A template of another kind keeps its real suffix in the stored name,
    // and letter creation opens it under that name.
    for (const char* file : {"Welcome.docx", "Welcome.DOTX", "Welcome.doc"}) {
        const TemplateFileName split = splitTemplatePath(dir.filePath(file));
        EXPECT_EQ(split.name, "Welcome") << file;
        EXPECT_EQ(split.storedName, file) << file;
        EXPECT_EQ((Precedent{0, "Welcome", split.storedName, 0, "G", "G"}.templateFile()), file) << file;
    }
    // A stored name without a template suffix gets ".dot" when the letter is opened.
    EXPECT_EQ((Precedent{0, "Welcome", "Welcome", 0, "G", "G"}.templateFile()), "Welcome.dot");
    // "Old.Letter" is likewise treated as having no template suffix, so ".dot" is appended after
    // the whole name.
    EXPECT_EQ((Precedent{0, "Old", "Old.Letter", 0, "G", "G"}.templateFile()), "Old.Letter.dot");

    // A file that is not there fails with kMissingTemplateText followed by the full path.
    const TemplateScanResult missing = ScanTemplateFields(office, dir.filePath("Gone.dot"), columns);
    EXPECT_EQ(missing.decision, Decision::failed(kMissingTemplateText + dir.filePath("Gone.dot")));
}

// Letters are merged over the main text only: a field in a header, a footer
// or a text box gets no LVARS row (the rows pair with the main text's fields
// by position) but the audit lists it, so the office sees it is not merged.
TEST_F(TemplateScanTest, FieldsOutsideTheMainTextAreListedAsNotMerged)
{
    QTemporaryDir dir;
    test::FakeProcessRunner runner;
    print::MemoryPrintSink sink;
    office::WorkFolder work{dir.path()};
    WindowPdfPreviewer previewer;
    office::OfficeService office(runner, sink, work, previewer);
    const QString path = dir.filePath("Letterhead.dot");
    // The main text holds "(Client Lastname)" and a text box containing "(Client Firstname)". A
    // second paragraph holds a MERGEFIELD whose shown result is "(File Number)".
    const QString body = test::paragraph(test::formTextField("f1", "(Client Lastname)") +
                                         test::textBox(test::paragraph(test::formTextField("f2", "(Client Firstname)")))) +
                         test::paragraph(test::complexField("MERGEFIELD x", "(File Number)"));
    // The list passed as the third argument supplies the header and footer paragraphs. The PAGE
    // field there has an empty result and is not listed anywhere.
    writeFile(path, test::makeDocx(body, true,
                                   {test::paragraph(test::formTextField("h1", "(Company Name)") +
                                                    test::complexField("PAGE", "")),
                                    test::paragraph(test::complexField("DATE", "(Company Phone)"))}));
    const TemplateScanResult found = ScanTemplateFields(office, path, columns);
    ASSERT_TRUE(found.decision.isDone());
    EXPECT_EQ(found.scan.entries, (QList<TemplateAuditEntry>{entry("Client", "ClientLastname", "LASTNAME", kAuditOk),
                                                             entry("File", "FileNumber", "FILENUMBER", kAuditOk)}));
    // Header and footer texts come first, then the text box's text. Entries hold only the two
    // main-text fields.
    EXPECT_EQ(found.scan.notMerged, (QStringList{"(Company Name)", "(Company Phone)", "(Client Firstname)"}));
    // fieldCount counts the entries only, so it is 2; the three not-merged texts are not included.
    EXPECT_EQ(found.scan.fieldCount(), 2);
    // The field text is padded to 25 characters and the description column left blank at 15,
    // followed by the reason.
    EXPECT_EQ(templateAuditNotMergedLine("(Company Name)"),
              (QStringList{"(Company Name)           ", "               ", "Not merged: header/footer/text box"}));
}

TEST_F(TemplateScanTest, SaveWritesTheLetterAndItsFieldsInOrder)
{
    // Letter 7 already exists, so the import is expected to take number 8.
    db::exec(tx, "INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME) VALUES (7, 'Other', 'Older')");
    tx.commit();
    // Three fields, two of them SKIPs, which gives NOVARS 3 and NOSKIPS 2 in the LETTER row.
    const TemplateScan scan = scanFieldTexts({"(Client Lastname .2)", "Dear", "(Client Nothing)"}, columns);
    PrecedentImport import{"Welcome letter", "Welcome", "", scan};
    EXPECT_EQ(checkPrecedentImport(tx, import).kind, Decision::Kind::Refused); // no group yet
    import.group = "Clients";
    EXPECT_TRUE(checkPrecedentImport(tx, import).isDone());
    int number = 0;
    ASSERT_TRUE(savePrecedentImport(tx, import, &number).isDone());
    EXPECT_EQ(number, 8);
    const auto letter = db::queryRows(tx, "SELECT LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS, NOSKIPS FROM "
                                          "LETTER WHERE LETTERNUMBER = 8");
    ASSERT_EQ(letter.size(), 1);
    EXPECT_EQ(letter[0], (QVariantList{"Clients", "Welcome letter", "Welcome", 3, 2}));
    // The ".2" suffix lands in REFNO as 2. Skipped rows keep their table and field text, with zero
    // references.
    EXPECT_EQ(lvars(8), (QList<QVariantList>{{1, "LASTNAME", "Client", "CLIENT", "ClientLastname.2", 2, 0},
                                             {2, "SKIP1", "File", "FILE", "Dear", 0, 0},
                                             {3, "SKIP2", "Client", "CLIENT", "ClientNothing", 0, 0}}));

    // The same name again asks, and a Yes rewrites it under its own number.
    EXPECT_EQ(checkPrecedentImport(tx, import).kind, Decision::Kind::Ask);
    import.scan = scanFieldTexts({}, columns);
    ASSERT_TRUE(savePrecedentImport(tx, import, &number).isDone());
    EXPECT_EQ(number, 8);
    EXPECT_EQ(db::queryValue(tx, "SELECT NOVARS FROM LETTER WHERE LETTERNUMBER = 8").toInt(), 0);
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LETTER").toInt(), 2);
    EXPECT_TRUE(lvars(8).isEmpty());
}

TEST_F(TemplateScanTest, SaveWaitsForTheControlLockAndWritesNothingWithoutIt)
{
    // A second attachment updates the CONTROL row and holds its lock until the rollback below.
    db::Transaction other{db.attachAnother(), db::TxKind::ReadCommitted};
    db::exec(other, "UPDATE CONTROL SET COMPANYNAME = COMPANYNAME");
    int waits = 0;
    const PrecedentImport import{"Welcome", "Welcome", "Clients", scanFieldTexts({"Dear"}, columns)};
    // The callback runs on each wait. After two waits the save gives up with kImportLockedText.
    EXPECT_EQ(savePrecedentImport(tx, import, nullptr, [&](int) { ++waits; }), Decision::failed(kImportLockedText));
    EXPECT_EQ(waits, 2);
    other.rollback();
    // The transaction is started again before querying, and LVARS must show no row from the failed
    // save.
    tx.start();
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LVARS").toInt(), 0);
}

TEST(TemplatePlacement, CopiesIntoTheGroupFolderAndAsksBeforeReplacingAnother)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return dir.filePath(name);
    };
    // The source's upper-case ".DOT" differs from the target's ".dot". The target's "Clients"
    // folder does not exist yet, so placing the file must create it.
    const QString source = write("elsewhere/Welcome.DOT", "one");
    const QString target = dir.filePath("Clients/Welcome.dot");
    EXPECT_TRUE(placeTemplate(source, target, false).isDone());
    EXPECT_TRUE(QFile::exists(target));
    // Placing a file onto itself succeeds without asking.
    EXPECT_TRUE(placeTemplate(target, target, false).isDone()); // already there
    // The source now differs in content from the placed copy. Without replace permission the call
    // asks and the target keeps "one"; with it, the target becomes "two".
    write("elsewhere/Welcome.DOT", "two");
    EXPECT_EQ(placeTemplate(source, target, false).kind, Decision::Kind::Ask);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "one");
    kept.close();
    EXPECT_TRUE(placeTemplate(source, target, true).isDone());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "two");
}
