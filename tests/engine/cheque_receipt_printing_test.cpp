// Whether a payment may be printed as a cheque, the print date it gets, and
// the values and printer choice of a cheque and a receipt, built from rows
// read back from a real database.
#include "engine/cheque_receipt_printing.h"
#include "engine/trust_entry_checks.h"
#include "platform/db/control_lock.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

const QString kFile = QStringLiteral("       123");
// Serves both as each payment's DATETIME and as the print date stamped on a cheque.
const QDateTime kPrinted(QDate(2024, 3, 5), QTime(9, 15));

struct PrintRows : ::testing::Test {
    test::TempDatabase db;

    // Runs one statement in its own snapshot transaction and commits it, so later reads see it.
    void run(const QString& sql, const QVariantList& params = {})
    {
        db::Transaction w(db.conn(), db::TxKind::Snapshot);
        db::exec(w, sql, params);
        w.commit();
    }
    // Every payment gets the same payee, description and amount of 1234.05; a null `printed` means
    // never printed.
    void addPayment(const QString& ref, const QString& type, const QString& cancelled, const QVariant& printed)
    {
        run(QStringLiteral("INSERT INTO CHEQUE (REF, FILENUMBER, DATETIME, CTYPE, PAYEE, DESCRIPTION, AMOUNT, "
                           "CANCELLED, DATEPRINTED) VALUES (?, ?, ?, ?, 'Smith & Co', 'Settlement', 1234.05, ?, ?)"),
            {ref, kFile, kPrinted, type, cancelled, printed});
    }
    // A row by column name, as a data set holds it.
    QVariantMap row(const QString& sql, const QVariantList& params = {})
    {
        db::Transaction rd(db.conn(), db::TxKind::ReadCommitted);
        db::Statement st(rd, sql);
        st.execute(params);
        QVariantMap m;
        if (st.next())
            for (int i = 0; i < st.columnCount(); ++i)
                m.insert(st.columnName(i), st.value(i));
        return m;
    }
    QVariantMap payment(const QString& ref) { return row(QStringLiteral("SELECT * FROM CHEQUE WHERE REF = ?"), {ref}); }
    QVariantMap control()
    {
        db::Transaction rd(db.conn(), db::TxKind::ReadCommitted);
        return db::readControlRow(rd);
    }
};

} // namespace

TEST_F(PrintRows, MayPrintCheque)
{
    // Fixes the short date format so the reprint question shows 5 March 2024 as 05/03/2024.
    text::setShortDateFormat(text::kDefaultShortDateFormat);
    // An unprinted cheque, a printed cheque, an EFT payment and a cancelled cheque.
    addPayment("000042", "Cheque", "F", QVariant());
    addPayment("000043", "Cheque", "F", kPrinted);
    addPayment("EFT7", "EFT", "F", QVariant());
    addPayment("000044", "Cheque", "T", QVariant());
    const struct {
        QString ref; // empty: no payment is current
        bool disabled;
        bool reprintConfirmed;
        Decision expected;
    } cases[] = {
        {"000042", false, false, Decision::done()},
        {"000042", true, false, Decision::refused(chequesDisabledText())},
        {"", false, false, Decision::refused("There is no payment to print!")},
        {"", true, false, Decision::refused(chequesDisabledText())},
        {"EFT7", false, false, Decision::refused("Only a payment of type Cheque can be printed as a cheque!")},
        {"000044", false, false, Decision::refused("This cheque has been cancelled and cannot be printed!")},
        {"000043", false, false, Decision::ask("Cheque 000043 was printed on 05/03/2024, print it again?")},
        {"000043", false, true, Decision::done()},
    };
    for (const auto& c : cases) {
        // An empty map stands for no current payment.
        const QVariantMap r = c.ref.isEmpty() ? QVariantMap() : payment(c.ref);
        const Decision d = mayPrintCheque(r, c.disabled, c.reprintConfirmed);
        EXPECT_EQ(d.kind, c.expected.kind) << c.ref.toStdString();
        EXPECT_EQ(d.text, c.expected.text) << c.ref.toStdString();
    }
    // An empty row refuses a receipt print in the same way.
    EXPECT_EQ(mayPrintReceipt({}), Decision::refused("There is no receipt to print!"));
}

TEST_F(PrintRows, StampChequePrinted)
{
    addPayment("000042", "Cheque", "F", QVariant());
    const Session session{db.conn(), "Administrator", kFile};
    // The last argument is the DATEPRINTED value the window last saw; null for a first print.
    EXPECT_EQ(stampChequePrinted(session, "000042", kPrinted, QVariant()), Decision::done());
    EXPECT_EQ(payment("000042").value("DATEPRINTED").toDateTime(), kPrinted);

    // Printed elsewhere since the window showed it: refused, nothing stored.
    const Decision changed = stampChequePrinted(session, "000042", kPrinted.addDays(2), QVariant());
    EXPECT_EQ(changed.kind, Decision::Kind::Refused);
    EXPECT_EQ(payment("000042").value("DATEPRINTED").toDateTime(), kPrinted);

    // Held by another workstation: nothing stored, and the cheque must not be printed.
    auto other = db.attachAnother();
    db::Transaction holder(other, db::TxKind::ReadCommitted);
    // The other connection takes a row lock on the cheque, so the stamp cannot write and reports
    // Failed.
    ASSERT_EQ(db::exec(holder, "SELECT REF FROM CHEQUE WHERE REF = '000042' WITH LOCK"), 1);
    const Decision held = stampChequePrinted(session, "000042", kPrinted.addDays(1), kPrinted);
    EXPECT_EQ(held.kind, Decision::Kind::Failed);
    EXPECT_TRUE(held.text.startsWith("The cheque has not been printed, because its print date could not be saved "
                                     "first: "))
        << held.text.toStdString();
    // Releasing the lock leaves the earlier print date untouched.
    holder.rollback();
    EXPECT_EQ(payment("000042").value("DATEPRINTED").toDateTime(), kPrinted);

    // A reprint that did not go out puts the earlier date back; the first print's, none.
    ASSERT_EQ(stampChequePrinted(session, "000042", kPrinted.addDays(1), kPrinted), Decision::done());
    // Undoing that reprint restores kPrinted; undoing the first print restores NULL.
    EXPECT_EQ(unstampChequePrinted(session, "000042", kPrinted.addDays(1), kPrinted), Decision::done());
    EXPECT_EQ(payment("000042").value("DATEPRINTED").toDateTime(), kPrinted);
    EXPECT_EQ(unstampChequePrinted(session, "000042", kPrinted, QVariant()), Decision::done());
    EXPECT_TRUE(payment("000042").value("DATEPRINTED").isNull());
}

TEST_F(PrintRows, ValuesFromTheRowAndControl)
{
    addPayment("000042", "Cheque", "F", QVariant());
    // The prefix, client name, print date and date format come from the caller; the rest comes
    // from the row.
    const ChequeValues c = chequeValuesOf(payment("000042"), "ABC", "Jones & Jones", kPrinted.date(), "dd-MM-yyyy");
    // 1234.05 is held exactly as 123405 cents.
    EXPECT_EQ(c.amount, Money::cents(123405));
    EXPECT_EQ(c.fileNumber, kFile);
    EXPECT_EQ(c.filePrefix, "ABC");
    EXPECT_EQ(c.clientName, "Jones & Jones");
    EXPECT_EQ(c.chequeNumber, "000042");
    EXPECT_EQ(c.payee, "Smith & Co");
    EXPECT_EQ(c.description, "Settlement");
    EXPECT_EQ(c.datePrinted, kPrinted.date());
    EXPECT_EQ(c.shortDateFormat, "dd-MM-yyyy");

    run(QStringLiteral("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, RDATETIME, RTYPE, BSB, VORP, DRAWER, PAIDBY, "
                       "PARTICULARS, BANKNAME, BRANCHNAME, AMOUNT) VALUES ('7', ?, ?, 'Cheque', '062-000', 'V', "
                       "'Drawer', 'Payer', 'Deposit', 'Bank', 'Branch', -20.5)"),
        {kFile, kPrinted});
    const ReceiptValues r =
        receiptValuesOf(row("SELECT * FROM RECEIPT WHERE RECEIPTNO = '7'"), "ABC", "Jones & Jones");
    // The stored -20.5 comes back as -2050 cents, keeping its sign.
    EXPECT_EQ(r.amount, Money::cents(-2050));
    EXPECT_EQ(r.receiptDate, kPrinted);
    EXPECT_EQ(QStringList({r.receiptType, r.bsb, r.vorp, r.drawer, r.receiptNumber, r.paidBy, r.particulars,
                           r.bankName, r.branchName, r.fileNumber, r.filePrefix, r.reference}),
              QStringList({"Cheque", "062-000", "V", "Drawer", "7", "Payer", "Deposit", "Bank", "Branch", kFile, "ABC",
                           "Jones & Jones"}));

    run(QStringLiteral("UPDATE CONTROL SET CHEQUEPRINTER = 'Office', CHEQUEPRTTEXT = 'T', CHEQUETEMPLATETEXT = "
                       "'C.txt', CHEQUEPRTLASERINK = 'F', RECEIPTPRINTER = 'Front', RECEIPTPRTLASERINK = 'T', "
                       "RECEIPTTEMPLATELASERINK = 'R.dot', COMPANYNAME = 'Law & Co'"));
    const QVariantMap ctl = control();
    // The workstation printer is passed in and the office printer comes from CONTROL; the cheque
    // has no laser template set, so it is empty.
    const TemplatePrintSetup cheque = chequePrintSetup(ctl, "Desk");
    EXPECT_EQ(QStringList({cheque.workstationPrinter, cheque.officePrinter, cheque.textFlag, cheque.textTemplate,
                           cheque.laserFlag, cheque.laserTemplate}),
              QStringList({"Desk", "Office", "T", "C.txt", "F", ""}));
    // The receipt has only laser settings in CONTROL, so its text flag and template are empty.
    const TemplatePrintSetup receipt = receiptPrintSetup(ctl, "");
    EXPECT_EQ(QStringList({receipt.workstationPrinter, receipt.officePrinter, receipt.textFlag, receipt.textTemplate,
                           receipt.laserFlag, receipt.laserTemplate}),
              QStringList({"", "Front", "", "", "T", "R.dot"}));
    const struct {
        QString workstation, office, chosen;
    } printers[] = {{"Desk", "Office", "Desk"}, {"", "Front", "Front"}, {"  ", "Front", "Front"}, {" ", " ", ""}};
    for (const auto& p : printers)
        EXPECT_EQ(choosePrinter(p.workstation, p.office), p.chosen) << p.workstation.toStdString();

    const ControlValues values = controlValuesOf(ctl);
    // controlValuesOf keys the CONTROL row by column name.
    EXPECT_EQ(values.value("COMPANYNAME"), "Law & Co");
    EXPECT_TRUE(values.contains("RECEIPTPRINTER"));
}

TEST_F(PrintRows, ReferenceOfTheFilesClients)
{
    // Jones's mailing name has spaces around it and Brown's is blank.
    run("INSERT INTO CLIENT (NUMBER, LASTNAME, MAILINGNAME) VALUES ('1', 'Jones', ' Mr A Jones ')");
    run("INSERT INTO CLIENT (NUMBER, LASTNAME, MAILINGNAME) VALUES ('2', 'Smith', 'Ms B Smith')");
    run("INSERT INTO CLIENT (NUMBER, LASTNAME, MAILINGNAME) VALUES ('3', 'Brown', '  ')");
    // Mailing names are joined with " & " in link order, with blank ones skipped; with none left,
    // the trimmed main last name is used, so a file without clients and without a name gives "".
    const struct {
        QString fileNo;
        QStringList clients; // linked in this order
        QString mainLastName, reference;
    } cases[] = {
        {"       101", {"2", "1"}, "Smith", "Ms B Smith & Mr A Jones"},
        {"       102", {"3", "1"}, "Brown", "Mr A Jones"},
        {"       103", {"3"}, " Brown ", "Brown"},
        {"       104", {}, "", ""},
        {"105", {"1"}, "Jones", "Mr A Jones"}, // the file number as typed finds the padded links
    };
    for (const auto& c : cases) {
        int n = 0;
        for (const QString& client : c.clients)
            run(QStringLiteral("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)"),
                {text::fileNumber(c.fileNo), client, ++n});
        db::Transaction rd(db.conn(), db::TxKind::ReadCommitted);
        EXPECT_EQ(printReference(rd, c.fileNo, c.mainLastName), c.reference) << c.fileNo.toStdString();
    }
}
