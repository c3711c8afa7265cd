// A letter merged from a ".docx" template and LVARS rows on a real database:
// which field each row fills, what the audit shows, and when the letter is
// refused.
#include "engine/letter_merge.h"
#include "platform/db/firebird.h"
#include "platform/office/docx_package.h"
#include "platform/office/word_document.h"
#include "support/docx_fixture.h"
#include "support/temp_database.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;
using office::WordDocument;

namespace {

// Padded file number used for the TFILE and VFXREF rows and for reading the letter context.
const QString kFile = QStringLiteral("        12");

// Builds a CLIENT row for one column. A refNo of 1 or 2 picks one client link; 0 joins all
// clients. For example, FULLNAMES with 0 gives "Ann Adams and Bob Brown".
LetterVariableRow client(const char* column, int refNo = 1)
{
    return {QString::fromLatin1(column), QStringLiteral("Client"), QStringLiteral("CLIENT"), refNo};
}
// A DOCREG SKIPn row. Its value comes from the field's own text read as a grammar token, not from
// a table: "(I/We)" becomes "I" or "We".
LetterVariableRow token(int n)
{
    return {QStringLiteral("SKIP%1").arg(n), QStringLiteral("DocReg"), QStringLiteral("DOCREG"), 0};
}

// "Dear [a] [b]|[c]" with a field showing nothing between the first two.
WordDocument letterTemplate(const QString& first = QStringLiteral("(First)"))
{
    using namespace test;
    // Four fields: A, EMPTY, B and C. EMPTY shows no text, so rows fill A, B and C in that order
    // and EMPTY is passed over. Unmerged, the text reads "Dear (First) (Second)|(Third)".
    const QString body = paragraph(textRun(QStringLiteral("Dear ")) + complexField(QStringLiteral(" A "), first) +
                                   complexField(QStringLiteral(" EMPTY "), QString()) + textRun(QStringLiteral(" ")) +
                                   complexField(QStringLiteral(" B "), QStringLiteral("(Second)")) +
                                   textRun(QStringLiteral("|")) +
                                   complexField(QStringLiteral(" C "), QStringLiteral("(Third)")));
    // EXPECT rather than ASSERT is used, since gtest's fatal assertions need a function returning
    // void.
    auto doc = WordDocument::fromDocx(makeDocx(body, true));
    EXPECT_TRUE(doc.has_value());
    return std::move(*doc);
}

// The file has two clients: Ann at link 1 and Bob at link 2. The context is read once, after the
// commit, and copied by each test.
struct LetterMerge : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
    LetterContext context;

    LetterMerge()
    {
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS, STAFF, NOOFCLIENTS) VALUES (?, 'Open', 'MJ', 2)", {kFile});
        db::exec(tx, "INSERT INTO CLIENT (NUMBER, FIRSTNAME, LASTNAME) VALUES ('         1', 'Ann', 'Adams')");
        db::exec(tx, "INSERT INTO CLIENT (NUMBER, FIRSTNAME, LASTNAME) VALUES ('         2', 'Bob', 'Brown')");
        db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         1', 1)", {kFile});
        db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         2', 2)", {kFile});
        tx.commit();
        // A fixed date and user are used; the date field test expects this day as "05/03/2024".
        context = readLetterContext(tx, kFile, QStringLiteral("Administrator"), QDate(2024, 3, 5));
    }
    // Writes one LVARS row for a letter and a variable number. The row's values come from a
    // LetterVariableRow.
    void addRow(int letter, int number, const LetterVariableRow& row)
    {
        db::exec(tx,
                 "INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER, FIELDDESCRIPTION, TABLEDESC, TABLENAME, REFNO) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {letter, number, row.fieldDescription, row.tableDesc, row.tableName, row.refNo});
    }
};

} // namespace

TEST_F(LetterMerge, RowsFillTheFieldsThatShowText)
{
    const AuditLine firstOk{"CLIENT", "FIRSTNAME", "Ann", kAuditOk};
    // When a row's value is empty, its field is removed but the text around it stays ("Dear Ann
    // |Adams"), and the audit says Missing Info. Rows beyond the three fields are Missing Info
    // even when they have a value, like Brown. An unknown token leaves the field as it is and
    // counts as OK. Characters XML cannot hold are dropped (0x1A, 0x1, 0xFFFE, lone surrogates),
    // while a valid surrogate pair is kept.
    const struct {
        const char* what;
        QString first;  // the first field's text
        QList<LetterVariableRow> rows;
        bool vendorPlural;
        QString text;
        QList<AuditLine> lines;
        // Null means the case keeps "Brown". Otherwise this text replaces the second client's
        // LASTNAME in the copied context only.
        QString secondLastName{}; // the second client's LASTNAME for this case, else "Brown"
    } cases[] = {
        {"three values over an empty field",
         "(First)",
         {client("FIRSTNAME"), client("LASTNAME", 2), client("FULLNAMES", 0)},
         false,
         "Dear Ann Brown|Ann Adams and Bob Brown\n",
         {firstOk, {"CLIENT", "LASTNAME", "Brown", kAuditOk},
          {"CLIENT", "FULLNAMES", "Ann Adams and Bob Brown", kAuditOk}}},
        {"an empty second value removes its field",
         "(First)",
         {client("FIRSTNAME"), client("MOBILE"), client("LASTNAME")},
         false,
         "Dear Ann |Adams\n",
         {firstOk, {"CLIENT", "MOBILE", "", kAuditMissingInfo}, {"CLIENT", "LASTNAME", "Adams", kAuditOk}}},
        {"fewer rows than fields leave the rest",
         "(First)",
         {client("FIRSTNAME")},
         false,
         "Dear Ann (Second)|(Third)\n",
         {firstOk}},
        {"more rows than fields: the extra ones are missing",
         "(First)",
         {client("FIRSTNAME"), client("FIRSTNAME", 2), client("LASTNAME"), client("LASTNAME", 2), token(1)},
         false,
         "Dear Ann Bob|Adams\n",
         {firstOk, {"CLIENT", "FIRSTNAME", "Bob", kAuditOk}, {"CLIENT", "LASTNAME", "Adams", kAuditOk},
          {"CLIENT", "LASTNAME", "Brown", kAuditMissingInfo}, {"DOCREG", "SKIP1", "", kAuditMissingInfo}}},
        {"grammar tokens, plural", "(I/We)", {token(1)}, true, "Dear We (Second)|(Third)\n",
         {{"DOCREG", "SKIP1", "We", kAuditOk}}},
        {"grammar tokens, singular", "(I/We)", {token(1)}, false, "Dear I (Second)|(Third)\n",
         {{"DOCREG", "SKIP1", "I", kAuditOk}}},
        {"an unknown token stays and is fine", "(First)", {token(1)}, true, "Dear (First) (Second)|(Third)\n",
         {{"DOCREG", "SKIP1", "", kAuditOk}}},
        {"characters XML cannot carry are left out",
         "(First)",
         {client("FIRSTNAME"), client("LASTNAME", 2)},
         false,
         QStringLiteral("Dear Ann Brown\U0001F600|(Third)\n"),
         {firstOk, {"CLIENT", "LASTNAME", QStringLiteral("Brown\U0001F600"), kAuditOk}},
         QChar(0x1A) + QStringLiteral("Br") + QChar(0xDC00) + QStringLiteral("own") + QChar(0x1) +
             QStringLiteral("\U0001F600") + QChar(0xFFFE)},
        {"a value of nothing else is missing",
         "(First)",
         {client("FIRSTNAME"), client("LASTNAME", 2)},
         false,
         "Dear Ann |(Third)\n",
         {firstOk, {"CLIENT", "LASTNAME", "", kAuditMissingInfo}},
         QString(QChar(0x1A)) + QChar(0xFFFF) + QChar(0xD800) + QChar(0x1F)},
    };
    // Each case starts from a fresh template and its own copy of the context, so edits made in one
    // case do not reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WordDocument doc = letterTemplate(c.first);
        LetterContext ctx = context;
        if (!c.secondLastName.isNull())
            ctx.clients[1]->values[QStringLiteral("LASTNAME")] = c.secondLastName;
        const LetterMergeResult r = mergeLetter(doc, c.rows, ctx, c.vendorPlural);
        EXPECT_TRUE(r.decision.isDone());
        EXPECT_EQ(doc.plainText(), c.text);
        EXPECT_EQ(r.lines, c.lines);
        // What is saved stays a well-formed document that a word processor opens.
        const auto saved = office::DocxPackage::fromBytes(doc.toDocx());
        ASSERT_TRUE(saved.has_value());
        // Reading every token of document.xml makes any character the merge let through that
        // breaks the XML show up as a parse error.
        QXmlStreamReader xml(saved->part(QStringLiteral("word/document.xml")));
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
}

// A column the CLIENT table lacks, and the user's password column, both refuse the whole letter
// with the wizard text, even after a good first row.
TEST_F(LetterMerge, AColumnNoTableHasIsRefused)
{
    for (const LetterVariableRow& bad : {client("NOSUCH"),
                                         LetterVariableRow{"UPASSWORD", "User", "USER", 0}}) {
        SCOPED_TRACE(bad.fieldDescription.toStdString());
        WordDocument doc = letterTemplate();
        const LetterMergeResult r = mergeLetter(doc, {client("FIRSTNAME"), bad}, context, false);
        EXPECT_EQ(r.decision, Decision::refused(kLetterWizardText));
    }
}

TEST_F(LetterMerge, RowsAreReadInTheirOrder)
{
    // Rows for letter 7 are inserted out of LVARNUMBER order, plus one row for letter 8. Reading
    // letter 7 gives only its own rows, sorted: FIRSTNAME (1), then SKIP1 (2).
    addRow(7, 2, {"SKIP1", "DocReg", "DOCREG", 0});
    addRow(7, 1, {"FIRSTNAME", "Client", "CLIENT", 1});
    addRow(8, 1, {"LASTNAME", "Client", "CLIENT", 1});
    EXPECT_EQ(readLetterVariableRows(tx, 7), (QList<LetterVariableRow>{client("FIRSTNAME"), token(1)}));
}

// mergeLetterOnFile reads the rows and the context itself. With two clients, group "Client" turns
// "(I/We)" into "We" and "Sale" into "I". LASTNAME with refNo 0 joins the names with " & ".
TEST_F(LetterMerge, AClientLetterOnTwoClientsSpeaksInThePlural)
{
    addRow(7, 1, {"SKIP1", "DocReg", "DOCREG", 0});
    addRow(7, 2, {"LASTNAME", "Client", "CLIENT", 0});
    for (const auto& [group, text] : {std::pair{"Client", "Dear We Adams & Brown|(Third)\n"},
                                      std::pair{"Sale", "Dear I Adams & Brown|(Third)\n"}}) {
        SCOPED_TRACE(group);
        WordDocument doc = letterTemplate(QStringLiteral("(I/We)"));
        const LetterMergeResult r =
            mergeLetterOnFile(tx, doc, 7, QString::fromLatin1(group), kFile, "Administrator", QDate(2024, 3, 5));
        EXPECT_TRUE(r.decision.isDone());
        EXPECT_EQ(doc.plainText(), QString::fromLatin1(text));
        EXPECT_EQ(r.lines.size(), 2);
    }
}

TEST(LetterAudit, TextsAndPlural)
{
    const AuditLine ok{"CLIENT", "FIRSTNAME", " Ann ", kAuditOk};
    const AuditLine missing{"CLIENT", "A_VERY_LONG_FIELD_NAME", "", kAuditMissingInfo};
    // The summary counts Missing Info lines. Two identical missing lines still give one
    // where-to-enter line.
    EXPECT_EQ(auditErrorDescription({ok}), "No errors detected");
    EXPECT_EQ(auditErrorDescription({ok, missing, missing}),
              "(2) Error/s detected,2 letter field/s are missing information. Discard this letter and enter the "
              "correct information into the database and try creating the letter again.\n"
              "Where to enter what is missing:\n"
              "CLIENT A_VERY_LONG_FIELD_NAME: the client's details on the file window's \"Client\" page");
    // Grid columns are padded or cut to 15 characters ("A_VERY_LONG_FIE"), and the value is
    // trimmed (" Ann " becomes "Ann").
    EXPECT_EQ(auditGridLine(ok), (QStringList{"CLIENT         ", "FIRSTNAME      ", "Ann", "OK             "}));
    EXPECT_EQ(auditGridLine(missing), (QStringList{"CLIENT         ", "A_VERY_LONG_FIE", "", "Missing Info   "}));
    // Plural only for the group spelled exactly "Client" with more than one client.
    EXPECT_TRUE(letterVendorPlural("Client", 2));
    EXPECT_FALSE(letterVendorPlural("Client", 1));
    EXPECT_FALSE(letterVendorPlural("client", 3));
    EXPECT_FALSE(letterVendorPlural("Sale", 2));
}

// A new office's letter misses the file's prefix and the user's names: the
// audit says where each is entered.
TEST(LetterAudit, SaysWhereEachMissingValueIsEntered)
{
    const struct {
        const char* table;
        const char* column;
        const char* where;
    } cases[] = {
        {"FILE", "FILEPREFIX", "the box before the file number at the top of the file window's \"Client\" page"},
        {"FILE", "REFERENCE", "the \"Client Ref:\" box at the top of the file window's \"Client\" page"},
        {"CLIENT", "SALUTATION", "the \"Salutation\" box on the file window's \"Client\" page"},
        {"CLIENT", "Address1", "the \"Address 1\" box on the file window's \"Client\" page"},
        {"USER", "FIRSTNAME",
         "the \"First Names\" box of your user under Supervisor > System Options > User Definition"},
        {"USER", "BUSINESSTITLE",
         "the \"Business Title\" box of your user under Supervisor > System Options > User Definition"},
        {"COMPANY", "ABN", "Supervisor > System Options > Company Details"},
        {"DOCREG", "SKIP1", ""},
    };
    // Table and column pick the hint; the column "Address1" is matched in mixed case. DOCREG
    // tokens have no hint, so they give empty text.
    for (const auto& c : cases)
        EXPECT_EQ(whereToEnter(c.table, c.column), QString::fromUtf8(c.where)) << c.table << " " << c.column;
    // Only Missing Info lines are counted and listed; the OK LASTNAME line leaves no trace.
    const QString text = auditErrorDescription({{"FILE", "FILEPREFIX", "", kAuditMissingInfo},
                                                {"USER", "FIRSTNAME", "", kAuditMissingInfo},
                                                {"USER", "LASTNAME", "Smith", kAuditOk}});
    EXPECT_TRUE(text.startsWith("(2) Error/s detected,2 letter field/s"));
    EXPECT_TRUE(text.contains("\nFILE FILEPREFIX: the box before the file number")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nUSER FIRSTNAME: the \"First Names\" box")) << text.toStdString();
    EXPECT_FALSE(text.contains("LASTNAME")) << text.toStdString();
}

// A date field of the template holds the day the letter is made, fixed in
// the letter as text: reopened later it still shows that day. One with no
// text of its own takes no row; one read in with its text is a SKIP row.
TEST_F(LetterMerge, ADateFieldHoldsTheDayTheLetterIsMade)
{
    using namespace test;
    // Three paragraphs: a simple DATE field with a date format, a complex DATE field showing an
    // old date, and field A. The simple one has no text, so it takes no row. The complex DATE
    // takes token(1) and A takes FIRSTNAME.
    const QString body =
        paragraph(R"(<w:fldSimple w:instr=" DATE \@ &quot;d MMMM yyyy&quot; "/>)") +
        paragraph(complexField(QStringLiteral(" DATE "), QStringLiteral("01/01/1999"))) +
        paragraph(textRun(QStringLiteral("Dear ")) + complexField(QStringLiteral(" A "), QStringLiteral("(First)")));
    auto doc = WordDocument::fromDocx(makeDocx(body, true));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(mergeableFields(*doc).size(), 2u);
    const LetterMergeResult r = mergeLetter(*doc, {token(1), client("FIRSTNAME")}, context, false);
    ASSERT_TRUE(r.decision.isDone()) << r.decision.text.toStdString();
    ASSERT_EQ(r.lines.size(), 2);
    // The date value is the context's day written dd/MM/yyyy, with status OK.
    EXPECT_EQ(r.lines[0].value, "05/03/2024");
    EXPECT_EQ(r.lines[0].status, kAuditOk);
    const QByteArray bytes = doc->toDocx();
    auto reread = WordDocument::fromDocx(bytes);
    ASSERT_TRUE(reread.has_value());
    // Reread, the simple field shows the day in its own format and the complex one its merged
    // text. A field count of 0 shows that every field was written as plain text.
    EXPECT_EQ(reread->plainText(), "5 March 2024\n05/03/2024\nDear Ann\n");
    EXPECT_EQ(reread->fieldCount(), 0);
}
