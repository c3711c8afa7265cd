// Data sets against real databases; two attachments act as two workstations.
#include "platform/db/dataset.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

// Readable failures.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::db;

namespace {

// FILENUMBER values are right-justified to ten characters, so "1" and this value are two different
// files.
const QString kFile1 = QStringLiteral("         1");

// Walks from first() to eof() and collects the field's text. It leaves the data set past its last
// row, so callers lose their place.
QStringList column(DataSet& ds, const QString& field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.asString(field);
    return out;
}

// One connection with its own ReadCommitted transaction. conn is declared before tx, so tx is
// built from the member after c was moved into it; swapping the declarations would build tx from a
// member that is not built yet.
struct Workstation {
    explicit Workstation(ConnectionPtr c) : conn(std::move(c)), tx(std::make_shared<Transaction>(conn, TxKind::ReadCommitted)) {}
    ConnectionPtr conn;
    std::shared_ptr<Transaction> tx;
};

void addFile(Transaction& tx, const QString& number, const QString& reference)
{
    exec(tx, "INSERT INTO TFILE (FILENUMBER, REFERENCE, STATUS) VALUES (?, ?, 'Open')", {number, reference});
}

} // namespace

TEST(DataSet, OrderAndConditionsAreBoundAndChecked)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    const QString quoted = QStringLiteral("O'Br \"J\"");
    // Two rows for the padded file 1, one for the bare "1", and two for file 2. One of the file 2
    // clients holds both quote characters, to check that values are bound.
    const QList<QVariantList> rows = {
        {kFile1, "C1", 2.0}, {kFile1, "C2", 1.0}, {"1", "C3", 1.0}, {"         2", quoted, 1.0}, {"         2", "C5", 3.0}};
    for (const auto& r : rows)
        exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)", r);

    DataSet ds(tx);
    ds.setTable("VFXREF");
    // The order is a semicolon list. Within file 1, NUMBER 1.0 (C2) comes before 2.0 (C1).
    ds.setOrder("FILENO;NUMBER");
    // The field is named in mixed case and still matches FILENO.
    ds.addCondition("FileNo", CompareOp::Equal, kFile1);
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({"C2", "C1"}));
    // Field names come back upper case, in the table's column order.
    EXPECT_EQ(ds.fieldNames(), QStringList({"FILENO", "CLIENTNO", "NUMBER"}));

    // "1" and the padded "         1" are different files.
    ds.clearConditions();
    ds.addCondition("FILENO", CompareOp::Equal, "1");
    ds.refresh();
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({"C3"}));

    ds.clearConditions();
    ds.addCondition("CLIENTNO", CompareOp::Equal, quoted);
    ds.refresh();
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({quoted}));

    // A value longer than the column matches nothing and fails nothing.
    ds.clearConditions();
    // A value longer than the column gives no rows and no error. With Less, both "C1" and "C2" are
    // below "C2 is far too long", while C3, C5 and the quoted client are above it, so the file
    // order still gives C2 then C1.
    ds.addCondition("CLIENTNO", CompareOp::Equal, "C1 is far too long");
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 0);
    ds.clearConditions();
    ds.addCondition("CLIENTNO", CompareOp::Less, "C2 is far too long");
    ds.refresh();
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({"C2", "C1"}));

    // Case-insensitive prefix, an OR group, and a descending order.
    ds.clearConditions();
    // The last argument turns on case-insensitive matching, so "o'b" is a prefix of "O'Br \"J\"".
    ds.addCondition("CLIENTNO", CompareOp::StartingWith, "o'b", true);
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 1);
    ds.clearConditions();
    // addAnyOf joins its conditions with OR: C1 matches by name and C5 by NUMBER 3.0 > 2.5.
    // Descending by client gives C5, C1.
    ds.addAnyOf({{"CLIENTNO", CompareOp::Equal, "C1"}, {"NUMBER", CompareOp::Greater, 2.5}});
    ds.setOrder("CLIENTNO DESC");
    ds.refresh();
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({"C5", "C1"}));

    // Navigation and locate.
    ds.clearConditions();
    ds.setOrder("FILENO;NUMBER");
    ds.refresh();
    // After last(), eof() is already true and recNo() is 5 of 5. next() past the end leaves
    // recNo() at 5.
    ds.last();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 5);
    ds.next();
    EXPECT_EQ(ds.recNo(), 5);
    // With the PartialKey and CaseInsensitive options, "o'br" finds the quoted client by prefix.
    // Without options the exact, case-sensitive match fails.
    EXPECT_TRUE(ds.locate("CLIENTNO", "o'br", DataSet::CaseInsensitive | DataSet::PartialKey));
    EXPECT_EQ(ds.asString("CLIENTNO"), quoted);
    EXPECT_FALSE(ds.locate("CLIENTNO", "o'br"));
    EXPECT_EQ(ds.asString("CLIENTNO"), quoted); // no move when not found
    // Several columns are matched together: padded file 1 with NUMBER 2 is client C1.
    EXPECT_TRUE(ds.locate(QStringList{"FILENO", "NUMBER"}, QVariantList{kFile1, 2}));
    EXPECT_EQ(ds.asString("CLIENTNO"), "C1");

    // Column names are checked against the table before any SQL runs.
    DataSet bad(tx);
    bad.setTable("VFXREF");
    // The condition's field is not a VFXREF column, so open throws before any SQL is built. An
    // unknown order column throws too, and the set stays closed.
    bad.addCondition("FILENO = FILENO OR 1", CompareOp::Equal, 1);
    EXPECT_THROW(bad.open(), DbError);
    bad.clearConditions();
    bad.setOrder("NOSUCH");
    EXPECT_THROW(bad.open(), DbError);
    EXPECT_FALSE(bad.isOpen());
}

TEST(DataSet, EditLocksTheRowAtOnceWhileOthersStillRead)
{
    test::TempDatabase db;
    {
        Transaction setup(db.conn(), TxKind::ReadCommitted);
        addFile(setup, kFile1, "first");
        setup.commit();
    }
    Workstation a(db.conn()), b(db.attachAnother());
    auto fileSet = [](Workstation& w) {
        auto ds = std::make_unique<DataSet>(w.tx);
        ds->setTable("TFILE");
        ds->addCondition("FILENUMBER", CompareOp::Equal, kFile1);
        ds->open();
        return ds;
    };
    auto dsA = fileSet(a);
    auto dsB = fileSet(b);

    // edit() takes the row lock at once, before any value changes. B's edit then fails with
    // LockConflict and B stays in Browse.
    dsA->edit();
    EXPECT_EQ(dsA->state(), DataSet::State::Edit);
    EXPECT_THROW(dsB->edit(), LockConflict);
    EXPECT_EQ(dsB->state(), DataSet::State::Browse);
    dsB->refresh(); // reading a locked row works
    EXPECT_EQ(dsB->asString("REFERENCE"), "first");

    dsA->setValue("REFERENCE", "second");
    dsA->post();
    // post() does not release the lock; only the commit of A's transaction does.
    EXPECT_THROW(dsB->edit(), LockConflict); // the lock lasts until A's transaction ends
    a.tx->commit();

    // B's edit re-reads the row under its lock and so starts from A's value.
    EXPECT_EQ(dsB->asString("REFERENCE"), "first");
    dsB->edit();
    EXPECT_EQ(dsB->asString("REFERENCE"), "second");
    // Now B holds the row, so A's edit is the one refused.
    EXPECT_THROW(dsA->edit(), LockConflict);
    dsB->cancel();
    EXPECT_EQ(dsB->state(), DataSet::State::Browse);
}

TEST(DataSet, RowsWithoutAKeyAreFoundByDbKey)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    // Two identical rows: only RDB$DB_KEY tells them apart.
    for (int i = 0; i < 2; ++i)
        exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, 'C1', 1)", {kFile1});

    DataSet ds(tx);
    ds.setTable("VFXREF");
    ds.open();
    // The edit goes to the second of two identical rows, and post changes exactly one of them,
    // leaving C1 and C2.
    ds.last();
    ds.edit();
    ds.setValue("CLIENTNO", "C2");
    ds.post();
    auto stored = [&] {
        QStringList out;
        for (const auto& r : queryRows(tx, "SELECT CLIENTNO FROM VFXREF ORDER BY CLIENTNO"))
            out << r[0].toString();
        return out;
    };
    EXPECT_EQ(stored(), QStringList({"C1", "C2"}));

    // Insert, cancel, append, post, delete.
    ds.insert();
    ds.setValue("CLIENTNO", "never");
    ds.cancel();
    EXPECT_EQ(ds.recordCount(), 2);
    ds.append();
    ds.setValue("FILENO", kFile1);
    ds.setValue("CLIENTNO", "C3");
    ds.setValue("NUMBER", 3);
    ds.post();
    // The appended row is third; after post its NUMBER reads back as the double 3.0.
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.value("NUMBER").toDouble(), 3.0);
    EXPECT_EQ(stored(), QStringList({"C1", "C2", "C3"}));
    ds.edit(); // the new row is found again by the DB_KEY the insert returned
    ds.setValue("CLIENTNO", "C4");
    ds.post();
    ds.first();
    // The first row in the set is deleted, and the stored values show it was the remaining C1. The
    // count drops to 2 and the current row becomes C2.
    ds.deleteRecord();
    EXPECT_EQ(stored(), QStringList({"C2", "C4"}));
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.asString("CLIENTNO"), "C2");
}

TEST(DataSet, BlobsAndValuesRoundTrip)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    DataSet ds(tx);
    ds.setTable("CLIENT");
    ds.setOrder("NUMBER");
    ds.open();
    // An empty set is at bof() and eof() together.
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_TRUE(ds.eof() && ds.bof());

    // The length 16 is given explicitly so the embedded zero byte is kept. The blob must come back
    // byte for byte.
    QByteArray notes("{\\rtf1 \x01\xff\x00 end}", 16);
    ds.append();
    ds.setValue("NUMBER", "       100");
    ds.setValue("LASTNAME", "Smith");
    ds.setValue("NOTES", notes);
    ds.setValue("CTYPE", "1"); // text into a number column: stored and read back as a number
    // A date on 29 February reads back as a date-time at midnight.
    ds.setValue("FWDADDRDATE", QDate(2024, 2, 29));
    ds.post();
    EXPECT_EQ(ds.value("NOTES").toByteArray(), notes);
    EXPECT_EQ(ds.value("CTYPE").typeId(), QMetaType::Double);
    EXPECT_EQ(ds.asDateTime("FWDADDRDATE"), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));

    ds.edit();
    ds.setValue("NOTES", QByteArray("plain"));
    ds.setValue("MAILRECIPIENT", "T");
    ds.post();
    // The new blob is seen through the same transaction before any commit.
    EXPECT_EQ(queryValue(tx, "SELECT NOTES FROM CLIENT WHERE NUMBER = ?", {"       100"}).toByteArray(), "plain");
    EXPECT_TRUE(ds.asFlag("MAILRECIPIENT"));

    // A cancelled edit restores the stored values; unchanged columns are not written.
    ds.edit();
    ds.setFlag("MAILRECIPIENT", false);
    EXPECT_FALSE(ds.asFlag("MAILRECIPIENT"));
    ds.cancel();
    EXPECT_TRUE(ds.asFlag("MAILRECIPIENT"));
    EXPECT_THROW(ds.setValue("LASTNAME", "x"), DbError); // not in edit
}

TEST(DataSet, GeneratorLinkFillsAnEmptyColumnOnInsert)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    DataSet ds(tx);
    ds.setTable("TEMPRECEIPT");
    ds.setOrder("FILENUMBER");
    // The link has the form TABLE.COLUMN=GENERATOR. On post, an AUTONUMBER that is null or an
    // empty string takes the generator's next value (1, then 2), while a given 50 is stored as is.
    ds.addGeneratorLink("TEMPRECEIPT.AUTONUMBER=TEMPRECEIPT_NO_GEN");
    ds.open();
    QList<int> numbers;
    for (const QVariant& given : {QVariant(), QVariant(QString()), QVariant(50)}) {
        ds.append();
        ds.setValue("FILENUMBER", kFile1);
        ds.setValue("AMOUNT", 10.5);
        ds.setValue("AUTONUMBER", given);
        ds.post();
        numbers << ds.asInt("AUTONUMBER");
    }
    EXPECT_EQ(numbers, QList<int>({1, 2, 50}));
    EXPECT_EQ(queryValue(tx, "SELECT COUNT(*) FROM TEMPRECEIPT").toInt(), 3);

    DataSet wrong(tx);
    wrong.setTable("TEMPRECEIPT");
    // A link to a missing generator is accepted by addGeneratorLink and open, and fails only at
    // post. The pending row stays in Insert.
    wrong.addGeneratorLink("AUTONUMBER=NO_SUCH_GEN");
    wrong.open();
    wrong.append();
    wrong.setValue("AMOUNT", 1.0);
    EXPECT_THROW(wrong.post(), DbError);
    EXPECT_EQ(wrong.state(), DataSet::State::Insert); // the pending row is kept
    // A link with extra text after the generator name is refused as soon as it is added.
    EXPECT_THROW(DataSet(tx).addGeneratorLink("AUTONUMBER=GEN; DROP"), DbError);
}

TEST(DataSet, AfterPostHookSeesTheStoredRow)
{
    test::TempDatabase db;
    auto tx = std::make_shared<Transaction>(db.conn(), TxKind::Snapshot);
    DataSet control(tx);
    control.setTable("CONTROL");
    int seenCounter = -1;
    QMetaType::Type seenType = QMetaType::UnknownType;
    std::vector<DataSet::State> order;
    // The before-post hook sees Edit and the after-post hook sees Browse, so order records the two
    // states in that sequence.
    control.addBeforePost([&](DataSet& ds) { order.push_back(ds.state()); });
    control.addAfterPost([&](DataSet& ds) {
        order.push_back(ds.state());
        // Refreshing inside the after-post hook reads the stored row. The counter, set as the text
        // "41", comes back as an Int.
        ds.refresh();
        seenCounter = ds.asInt("LASTRECEIPTNO");
        seenType = static_cast<QMetaType::Type>(ds.value("LASTRECEIPTNO").typeId());
    });
    control.open();
    ASSERT_EQ(control.recordCount(), 1);
    control.edit(); // CONTROL has no key: the row is found by DB_KEY
    control.setValue("LASTRECEIPTNO", "41");
    control.post();
    EXPECT_EQ(seenCounter, 41);
    EXPECT_EQ(seenType, QMetaType::Int);
    EXPECT_EQ(order, std::vector<DataSet::State>({DataSet::State::Edit, DataSet::State::Browse}));

    // A before-post hook that throws stops the post and keeps the edit.
    control.addBeforePost([](DataSet&) { throw DbError("refused"); });
    control.edit();
    control.setValue("LASTRECEIPTNO", 99);
    // The hook's exception leaves post() and keeps the edit open. cancel() then drops the 99, so
    // the commit stores 41.
    EXPECT_THROW(control.post(), DbError);
    EXPECT_EQ(control.state(), DataSet::State::Edit);
    control.cancel();
    tx->commit();
    Transaction check(db.conn(), TxKind::ReadOnly);
    EXPECT_EQ(queryValue(check, "SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 41);
}

TEST(DataSet, RefreshKeepsThePlaceAndSeesOtherWorkstations)
{
    test::TempDatabase db;
    Workstation a(db.conn()), b(db.attachAnother());
    for (int i = 1; i <= 3; ++i)
        addFile(*a.tx, QString("%1").arg(i, 10), QString("ref %1").arg(i));
    a.tx->commit();

    DataSet ds(a.tx);
    ds.setTable("TFILE");
    ds.setOrder("FILENUMBER");
    ds.open();
    ASSERT_TRUE(ds.locate("FILENUMBER", QString("%1").arg(2, 10)));
    int reloaded = 0;
    // Counts reloaded signals: the refresh below emits one, and refreshRecord emits none before
    // it.
    QObject::connect(&ds, &DataSet::reloaded, [&] { ++reloaded; });

    // Another workstation adds a file before ours and changes ours.
    addFile(*b.tx, QString("%1").arg(0, 10), "ref 0");
    exec(*b.tx, "UPDATE TFILE SET REFERENCE = 'changed' WHERE FILENUMBER = ?", {QString("%1").arg(2, 10)});
    b.tx->commit();

    // refreshRecord re-reads only the current row, which now shows "changed". The full refresh
    // then shows file 0 first, four rows, and file 2 still current at recNo 3.
    EXPECT_TRUE(ds.refreshRecord());
    EXPECT_EQ(ds.asString("REFERENCE"), "changed");
    ds.refresh();
    EXPECT_EQ(reloaded, 1);
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(ds.asString("FILENUMBER"), QString("%1").arg(2, 10));

    exec(*b.tx, "DELETE FROM TFILE WHERE FILENUMBER = ?", {QString("%1").arg(2, 10)});
    b.tx->commit();
    // Once the current row is deleted elsewhere, refreshRecord returns false and drops it. The
    // count falls to 3 and the next file, 3, becomes current.
    EXPECT_FALSE(ds.refreshRecord());
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.asString("FILENUMBER"), QString("%1").arg(3, 10));
}

TEST(DataSet, SqlDataSetsAreReadOnlyUnlessTheyNameTheirTable)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    for (const char* jnl : {"MJ1", "MJ2"})
        exec(tx, "INSERT INTO GENJNL (FILENUMBER, JOURNALNO, DB_AMOUNT) VALUES (?, ?, 5)", {kFile1, jnl});
    // Stored under file 'H1', so the bound file number leaves this row out.
    exec(tx, "INSERT INTO GENJNL (FILENUMBER, JOURNALNO, DB_AMOUNT) VALUES ('H1', 'MJ3', 5)");

    DataSet plain(tx);
    // The ? is bound from the list. A plain SQL set is read-only, and edit throws.
    plain.setSql("SELECT * FROM GENJNL WHERE FILENUMBER = ? ORDER BY JOURNALNO", {kFile1});
    plain.open();
    EXPECT_EQ(plain.recordCount(), 2);
    EXPECT_TRUE(plain.isReadOnly());
    EXPECT_THROW(plain.edit(), DbError);

    // GENJNL has no key: the live query selects the DB_KEY itself.
    DataSet live(tx);
    live.setSql("SELECT G.RDB$DB_KEY, G.* FROM GENJNL G WHERE G.FILENUMBER = ? ORDER BY G.JOURNALNO", {kFile1});
    // With the DB_KEY selected and an update table named, the query can be edited and appended to.
    live.setUpdateTable("GENJNL");
    live.open();
    ASSERT_FALSE(live.isReadOnly());
    live.last();
    live.edit();
    live.setValue("DESCRIPTION", "second");
    live.post();
    live.append();
    live.setValue("FILENUMBER", kFile1);
    live.setValue("JOURNALNO", "MJ4");
    live.post();
    EXPECT_EQ(queryValue(tx, "SELECT DESCRIPTION FROM GENJNL WHERE JOURNALNO = 'MJ2'").toString(), "second");
    EXPECT_EQ(queryValue(tx, "SELECT COUNT(*) FROM GENJNL WHERE FILENUMBER = ?", {kFile1}).toInt(), 3);

    // setReadOnly(false) cannot make the plain query writable, but setReadOnly(true) does block
    // edits on the live one.
    plain.setReadOnly(false);
    EXPECT_TRUE(plain.isReadOnly());
    live.setReadOnly(true);
    EXPECT_THROW(live.edit(), DbError);
}

// ---------------------------------------------------------------- keysets

namespace {

// Clients "         1" .. up to `count`, LASTNAME "Name<n>" and NOTES "notes <n>".
void addClients(Transaction& tx, int count)
{
    // The loop runs at the server. LPAD(:I, 10) gives the same padded numbers clientNumber builds.
    exec(tx,
         "EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
         "WHILE (I <= N) DO BEGIN "
         "INSERT INTO CLIENT (NUMBER, LASTNAME, NOTES) VALUES (LPAD(:I, 10), 'Name' || :I, 'notes ' || :I); "
         "I = I + 1; END END",
         {count});
}

// For example, 12 becomes eight blanks followed by "12".
QString clientNumber(int n) { return QString::number(n).rightJustified(10, QLatin1Char(' ')); }

// Two clients named alike but for a trailing blank, which the server ignores
// when it compares and locate() does not.
void addSmiths(Transaction& tx, int withBlank, int without)
{
    // Client withBlank gets "Smith " and client without gets "Smith", so a search for either text
    // must land on the right one.
    exec(tx, "UPDATE CLIENT SET LASTNAME = 'Smith ' WHERE NUMBER = ?", {clientNumber(withBlank)});
    exec(tx, "UPDATE CLIENT SET LASTNAME = 'Smith' WHERE NUMBER = ?", {clientNumber(without)});
}

// Files "         1" .. "       900", each of the client of its number, every
// third one closed; returns the select of their numbers and clients' names.
QString addFilesOfClients(Transaction& tx)
{
    addClients(tx, 900);
    // MOD(I, 3) = 0 closes files 3, 6 … 900, which leaves 600 open files.
    exec(tx,
         "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 900) DO BEGIN "
         "INSERT INTO TFILE (FILENUMBER, MAINVCLIENT, STATUS) VALUES (LPAD(:I, 10), LPAD(:I, 10), "
         "IIF(MOD(:I, 3) = 0, 'Closed', 'Open')); I = I + 1; END END");
    // The select has no WHERE or ORDER BY, so callers append their own.
    return "SELECT TFILE.FILENUMBER, CLIENT.LASTNAME AS NAME FROM TFILE "
           "LEFT JOIN CLIENT ON TFILE.MAINVCLIENT = CLIENT.NUMBER";
}

} // namespace

TEST(DataSetKeyset, RowsBeyondTheFirstWindowReadInEitherDirection)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    constexpr int kRows = 2600; // past the rows kept in memory at once
    addClients(tx, kRows);
    DataSet ds(tx);
    ds.setTable("CLIENT");
    ds.setOrder("NUMBER DESC");
    ds.open();
    ASSERT_EQ(ds.recordCount(), kRows);
    // In descending order, row r holds client kRows - r: row 0 is 2600 and row 2599 is 1.
    for (ds.last(); !ds.bof(); ds.prior())
        ASSERT_EQ(ds.asString("NUMBER"), clientNumber(kRows - ds.currentRow())) << ds.currentRow();
    for (ds.first(); !ds.eof(); ds.next())
        ASSERT_EQ(ds.asString("LASTNAME"), QString("Name%1").arg(kRows - ds.currentRow())) << ds.currentRow();
    // Random access by index, as a grid asks, far apart and back.
    for (int row : {2599, 3, 1800, 0, 2599})
        EXPECT_EQ(ds.valueAt(row, "NUMBER").toString(), clientNumber(kRows - row)) << row;
}

TEST(DataSetKeyset, EditAndPostBeyondTheFirstWindowAndUnreadBlobsStayUnread)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    addClients(tx, 1500);
    DataSet ds(tx);
    ds.setTable("CLIENT");
    ds.setOrder("NUMBER");
    // The blob counters are taken before open, to show that editing a plain column reads and
    // writes no blob.
    const BlobCounts before = blobCounts();
    ds.open();
    // Rows are counted from zero, so row 1234 is client 1235.
    ds.moveTo(1234);
    ASSERT_EQ(ds.asString("NUMBER"), clientNumber(1235));
    ds.edit();
    ds.setValue("LASTNAME", "Edited");
    ds.post();
    // No blob was read or written: NOTES was never asked for.
    EXPECT_EQ(blobCounts().read, before.read);
    EXPECT_EQ(blobCounts().written, before.written);
    EXPECT_EQ(queryValue(tx, "SELECT LASTNAME FROM CLIENT WHERE NUMBER = ?", {clientNumber(1235)}).toString(),
              "Edited");
    EXPECT_EQ(queryValue(tx, "SELECT NOTES FROM CLIENT WHERE NUMBER = ?", {clientNumber(1235)}).toByteArray(),
              "notes 1235");

    // Elsewhere and back: the posted row reads as stored; its blob on first use.
    for (ds.first(); !ds.eof(); ds.next()) {
    }
    EXPECT_EQ(ds.valueAt(1234, "LASTNAME").toString(), "Edited");
    const quint64 reads = blobCounts().read;
    // The first read of row 1234's NOTES costs one blob read; reading it again costs none.
    EXPECT_EQ(ds.valueAt(1234, "NOTES").toByteArray(), "notes 1235");
    EXPECT_EQ(blobCounts().read, reads + 1);
    EXPECT_EQ(ds.valueAt(1234, "NOTES").toByteArray(), "notes 1235");
    EXPECT_EQ(blobCounts().read, reads + 1);

    // A blob changed in an edit is written, read while editing it is the stored one.
    ds.moveTo(1400);
    ds.edit();
    // During the edit, NOTES still reads as the stored "notes 1401" until it is set.
    EXPECT_EQ(ds.asString("NOTES"), "notes 1401");
    ds.setValue("NOTES", QByteArray("new notes"));
    ds.post();
    EXPECT_EQ(ds.value("NOTES").toByteArray(), "new notes");
    EXPECT_EQ(queryValue(tx, "SELECT NOTES FROM CLIENT WHERE NUMBER = ?", {clientNumber(1401)}).toByteArray(),
              "new notes");
}

TEST(DataSetKeyset, LocateFindsRowsBeyondTheFirstWindow)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    addClients(tx, 1200);
    // Client 900 becomes "Smith " and client 1100 becomes "Smith".
    addSmiths(tx, 900, 1100);
    DataSet ds(tx);
    ds.setTable("CLIENT");
    ds.setOrder("NUMBER");
    ds.open();
    using O = DataSet::LocateOptions;
    const struct {
        QString column;
        QVariant value;
        O options;
        int row; // -1: not found, no move
    } cases[] = {
        {"NUMBER", clientNumber(1001), {}, 1000},
        {"LASTNAME", "name1150", O(DataSet::CaseInsensitive), 1149},
        {"LASTNAME", "Name115", O(DataSet::PartialKey), 114}, // the first in the set's order
        {"LASTNAME", "name115", O(DataSet::PartialKey), -1},
        {"LASTNAME", "Smith", {}, 1099}, // trailing blanks count, as they do in memory
        {"LASTNAME", "Smith ", {}, 899},
        {"NUMBER", "no such", {}, -1},
    };
    for (const auto& c : cases) {
        // Each case starts at row 5, so a failed locate can be seen to leave the row where it was.
        ds.moveTo(5);
        EXPECT_EQ(ds.locate(c.column, c.value, c.options), c.row >= 0) << c.value.toString().toStdString();
        EXPECT_EQ(ds.currentRow(), c.row >= 0 ? c.row : 5) << c.value.toString().toStdString();
    }
    // Several columns, and the set's own conditions hold.
    EXPECT_TRUE(ds.locate(QStringList{"NUMBER", "LASTNAME"}, QVariantList{clientNumber(700), "Name700"}));
    EXPECT_EQ(ds.currentRow(), 699);
    // The padded comparison keeps only clients 1001–1200, so 700 is out. "Smith" finds client
    // 1100, not the "Smith " at 900.
    ds.addCondition("NUMBER", CompareOp::Greater, clientNumber(1000));
    ds.refresh();
    EXPECT_FALSE(ds.locate("NUMBER", clientNumber(700)));
    EXPECT_TRUE(ds.locate("LASTNAME", "Smith"));
    EXPECT_EQ(ds.asString("NUMBER"), clientNumber(1100));
}

TEST(DataSetKeyset, CountIsExactAfterAnotherWorkstationInsertsAndTheSetRefreshes)
{
    test::TempDatabase db;
    Workstation a(db.conn()), b(db.attachAnother());
    addClients(*b.tx, 450);
    b.tx->commit();
    DataSet ds(a.tx);
    ds.setTable("CLIENT");
    ds.setOrder("NUMBER");
    ds.open();
    ds.moveTo(420);
    EXPECT_EQ(ds.recordCount(), 450);

    // One row is added before the current one and one removed before it, so the count stays 450.
    exec(*b.tx, "INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, 'Zero')", {clientNumber(0)});
    exec(*b.tx, "DELETE FROM CLIENT WHERE NUMBER = ?", {clientNumber(5)});
    b.tx->commit();
    // Without a refresh the set keeps its old rows: row 300 is still client 301, though client 5
    // is gone.
    a.tx->commit(); // a commit leaves the set as it was
    EXPECT_EQ(ds.recordCount(), 450);
    EXPECT_EQ(ds.valueAt(300, "NUMBER").toString(), clientNumber(301));
    // After the refresh, client 421 is found again by its key at the same index, 420, because the
    // added and removed rows cancel out; row 0 is "Zero".
    ds.refresh();
    EXPECT_EQ(ds.recordCount(), 450);
    EXPECT_EQ(ds.asString("NUMBER"), clientNumber(421)); // the current row kept by its key
    EXPECT_EQ(ds.currentRow(), 420);
    EXPECT_EQ(ds.valueAt(0, "LASTNAME").toString(), "Zero");
}

TEST(DataSetKeyset, SumsAtTheServerCountPendingValues)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    // 10.10 + 0.20 − 5.05 = 5.25, so the sum is 525 cents. Row 4 has a null amount and adds
    // nothing.
    for (const auto& [n, amount] : std::vector<std::pair<int, double>>{{1, 10.10}, {2, 0.20}, {3, -5.05}})
        exec(tx, "INSERT INTO TEMPRECEIPT (AUTONUMBER, FILENUMBER, AMOUNT) VALUES (?, ?, ?)", {n, kFile1, amount});
    exec(tx, "INSERT INTO TEMPRECEIPT (AUTONUMBER, FILENUMBER) VALUES (4, ?)", {kFile1});
    DataSet ds(tx);
    ds.setTable("TEMPRECEIPT");
    ds.setOrder("AUTONUMBER");
    ds.open();
    EXPECT_EQ(ds.sumCents("AMOUNT"), 525);
    ds.moveTo(1);
    ds.edit();
    ds.setValue("AMOUNT", 1.0);
    // The pending edit of row 1 is counted: 525 − 20 + 100 = 605.
    EXPECT_EQ(ds.sumCents("AMOUNT"), 605);
    ds.cancel();
    ds.append();
    ds.setValue("AMOUNT", 0.01);
    // The pending appended 0.01 gives 526.
    EXPECT_EQ(ds.sumCents("AMOUNT"), 526);
    ds.cancel();
    ds.addCondition("AUTONUMBER", CompareOp::Less, 3);
    ds.refresh();
    // AUTONUMBER < 3 leaves 10.10 + 0.20, or 1030 cents. The field name in lower case is accepted.
    EXPECT_EQ(ds.sumCents("amount"), 1030);
}

TEST(DataSetKeyset, QueriesAreReadByTheirFirstTablesKeys)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    const QString select = addFilesOfClients(tx);
    DataSet ds(tx);
    // 600 open files in descending order: row 0 is 899 (900 is closed) and row 599 is 1.
    ds.setSql(select + " WHERE TFILE.STATUS <> ? ORDER BY TFILE.FILENUMBER DESC", {"Closed"});
    ds.open();
    ASSERT_EQ(ds.recordCount(), 600);
    EXPECT_EQ(ds.fieldNames(), QStringList({"FILENUMBER", "NAME"}));
    EXPECT_EQ(ds.valueAt(0, "FILENUMBER").toString(), clientNumber(899));
    EXPECT_EQ(ds.valueAt(599, "NAME").toString(), "Name1");
    // 300 open files lie above 449 (451 numbers from 450 to 900, less 151 multiples of three), so
    // 449 is row 300.
    EXPECT_EQ(ds.valueAt(300, "NAME").toString(), "Name449");
    // Among the open Name44 and Name440–449 in descending order, Name449 comes first.
    EXPECT_TRUE(ds.locate("NAME", "name44", DataSet::PartialKey | DataSet::CaseInsensitive));
    EXPECT_EQ(ds.asString("NAME"), "Name449"); // the first in the query's order
    EXPECT_TRUE(ds.locate("FILENUMBER", clientNumber(2)));
    EXPECT_EQ(ds.currentRow(), 598);
    // File 3 is closed and so is not in the set.
    EXPECT_FALSE(ds.locate("FILENUMBER", clientNumber(3))); // closed

    // A first-table row met twice (one file, several links) reads the result whole.
    exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, 1)", {clientNumber(1), clientNumber(1)});
    exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, 2)", {clientNumber(1), clientNumber(2)});
    ds.close();
    ds.setSql("SELECT TFILE.FILENUMBER, VFXREF.CLIENTNO FROM TFILE JOIN VFXREF ON VFXREF.FILENO = TFILE.FILENUMBER "
              "ORDER BY 2");
    ds.open();
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({clientNumber(1), clientNumber(2)}));
    EXPECT_EQ(column(ds, "FILENUMBER"), QStringList({clientNumber(1), clientNumber(1)}));
    // So does a LEFT JOIN on a column that is not the joined table's key.
    ds.close();
    ds.setSql("SELECT TFILE.FILENUMBER, VFXREF.CLIENTNO FROM TFILE LEFT JOIN VFXREF ON VFXREF.FILENO = TFILE.FILENUMBER "
              "WHERE TFILE.FILENUMBER < ? ORDER BY TFILE.FILENUMBER, VFXREF.CLIENTNO",
              {clientNumber(3)});
    ds.open();
    // Files 1 and 2 pass the filter. File 1 appears once for each link, and file 2 has no link, so
    // its null client reads as "".
    EXPECT_EQ(column(ds, "CLIENTNO"), QStringList({clientNumber(1), clientNumber(2), ""}));
}

TEST(DataSetKeyset, LocateBeforeTheKeysAreReadCountsThePlaceAtTheServer)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    addClients(tx, 700);
    // Client 650 becomes "Smith " and client 600 becomes "Smith".
    addSmiths(tx, 650, 600);
    const struct {
        QString order;
        QString column;
        QString value;
        int row; // -1: not found
    } cases[] = {
        {"NUMBER", "NUMBER", clientNumber(612), 611},
        {"NUMBER DESC", "NUMBER", clientNumber(612), 88},
        {"NUMBER DESC", "LASTNAME", "Smith", 100}, // trailing blanks count
        {"NUMBER", "NUMBER", clientNumber(701), -1},
    };
    for (const auto& c : cases) {
        DataSet ds(tx);
        ds.setTable("CLIENT");
        ds.setOrder(c.order);
        // Every client number is above the padded 0, so all 700 rows stay; the condition only
        // gives the server count a filter to honour.
        ds.addCondition("NUMBER", CompareOp::Greater, clientNumber(0));
        ds.open();
        EXPECT_EQ(ds.locate(c.column, c.value), c.row >= 0) << c.order.toStdString() << c.value.toStdString();
        if (c.row < 0)
            continue;
        EXPECT_EQ(ds.currentRow(), c.row) << c.order.toStdString() << c.value.toStdString();
        // After the locate, the full count is still 700 and the current row has not moved.
        EXPECT_EQ(ds.recordCount(), 700);
        EXPECT_EQ(ds.currentRow(), c.row);
        EXPECT_EQ(ds.asString(c.column), c.value);
    }
}

TEST(DataSetKeyset, AQueryOrderedByItsKeyIsCountedAndReadInWindowsFromWherePositioned)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    const QString select = addFilesOfClients(tx) + " WHERE TFILE.STATUS <> ? ";
    const struct {
        QString order;
        int located;  // the file located before any row is read
        int row;      // its place
        int inserted; // a file that comes first, added by another workstation
    } cases[] = {
        {"ORDER BY TFILE.FILENUMBER DESC", 2, 598, 950},
        {"ORDER BY TFILE.FILENUMBER DESC", 893, 4, 950},
        {"ORDER BY TFILE.FILENUMBER", 893, 595, 0},
        {"ORDER BY FILENUMBER ASC", 400, 266, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order.toStdString() + " " + std::to_string(c.located));
        QList<int> open; // the files listed, in the set's order
        // The expected list: every number not divisible by three, reversed for a descending order.
        for (int i = 1; i <= 900; ++i)
            if (i % 3 != 0)
                open << i;
        if (c.order.contains("DESC"))
            std::reverse(open.begin(), open.end());
        auto expect = [&](DataSet& ds, int row) {
            EXPECT_EQ(ds.valueAt(row, "FILENUMBER").toString(), clientNumber(open.at(row))) << row;
            EXPECT_EQ(ds.valueAt(row, "NAME").toString(), QString("Name%1").arg(open.at(row))) << row;
        };
        DataSet ds(tx);
        ds.setSql(select + c.order, {"Closed"});
        ds.open();
        ASSERT_EQ(ds.recordCount(), 600);
        // Placed by counting at the server, then its neighbours on either side.
        ASSERT_TRUE(ds.locate("FILENUMBER", clientNumber(c.located)));
        EXPECT_EQ(ds.currentRow(), c.row);
        EXPECT_EQ(ds.asString("NAME"), QString("Name%1").arg(c.located));
        // Rows on either side of the located row, near and far, are checked; those outside 0–599
        // are skipped.
        for (int row : {c.row - 1, c.row + 1, c.row - 40, c.row + 40})
            if (row >= 0 && row < 600)
                expect(ds, row);
        // Every row, from the far end backwards, then far apart and back.
        ds.close();
        ds.open();
        // Reading every row from the far end backwards makes each window load in the reverse
        // direction.
        for (int row = 599; row >= 0; --row)
            expect(ds, row);
        ds.close();
        ds.open();
        for (int row : {599, 3, 300, 0, 450, 299, 598})
            expect(ds, row);
        // A refresh finds the current row again by its key, after a file
        // committed elsewhere came before it.
        ASSERT_TRUE(ds.locate("FILENUMBER", clientNumber(c.located)));
        Workstation other(db.attachAnother());
        addFile(*other.tx, clientNumber(c.inserted), "New");
        other.tx->commit();
        ds.refresh();
        // The new file comes first, so the count is 601 and the located file is now one row
        // further down.
        EXPECT_EQ(ds.recordCount(), 601);
        EXPECT_EQ(ds.currentRow(), c.row + 1);
        EXPECT_EQ(ds.asString("FILENUMBER"), clientNumber(c.located));
        EXPECT_EQ(ds.valueAt(0, "FILENUMBER").toString(), clientNumber(c.inserted));
        // The file is removed again, so the next case starts with 600 open files.
        exec(*other.tx, "DELETE FROM TFILE WHERE FILENUMBER = ?", {clientNumber(c.inserted)});
        other.tx->commit();
    }
}
