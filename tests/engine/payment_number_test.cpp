// The number of a payment: the proposal from CONTROL, the REF it is stored
// as, and the refusals of the number box, against payments stored in a real
// database.
#include "engine/payment_number.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Each test runs on a fresh temporary database, read through a read-committed transaction.
struct PaymentNumbers : ::testing::Test {
    test::TempDatabase db;
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};

    // Writes in its own Snapshot transaction and commits, so read must be refreshed before it sees
    // the change.
    void run(const QString& sql)
    {
        db::Transaction w(db.conn(), db::TxKind::Snapshot);
        db::exec(w, sql);
        w.commit();
    }
};

} // namespace

TEST_F(PaymentNumbers, ProposalIsTheNextChequeNumber)
{
    const struct {
        const char* last; // CONTROL.LASTCHEQUENUMBER; nullptr for NULL
        QString proposal;
    } cases[] = {{nullptr, "000001"}, {"0", "000001"}, {"123", "000124"}, {"999999", "1000000"}};
    for (const auto& c : cases) {
        run(QStringLiteral("UPDATE CONTROL SET LASTCHEQUENUMBER = ") + (c.last ? c.last : "NULL"));
        // Refresh so the check sees the CONTROL update just committed.
        read.refresh();
        EXPECT_EQ(nextChequeNumberProposal(read), c.proposal) << (c.last ? c.last : "NULL");
    }
}

TEST_F(PaymentNumbers, AnswersOfTheNumberBox)
{
    // The existing references the duplicate checks are made against.
    run("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE) VALUES ('000124', '      9999', 'Cheque')");
    run("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE) VALUES ('EFT1', '      8888', 'EFT')");
    read.refresh();
    const auto Cheque = PaymentNumberKind::Cheque;
    const auto Other = PaymentNumberKind::Other;
    const struct {
        PaymentNumberKind kind;
        QString answer;
        QString refusal; // empty: accepted
        QString stored;  // the REF it would be stored as
    } cases[] = {
        {Cheque, "125", "", "000125"},
        {Cheque, " 000125 ", "", "000125"},
        {Cheque, "", "Cheque Number entered is invalid", ""},
        {Cheque, "   ", "Cheque Number entered is invalid", ""},
        {Cheque, "12345678901", "Cheque Number must not exceed 10 characters", "12345678901"},
        {Cheque, "12A", "Cheque Number must be a whole number greater than zero", "12A"},
        {Cheque, "0", "Cheque Number must be a whole number greater than zero", "0"},
        {Cheque, "124", "This Cheque Number already exists, please enter another!", "000124"},
        {Other, "EFT2", "", "EFT2"},
        {Other, "", "Payment Number entered is invalid", ""},
        {Other, "EFT-123456789", "Payment Number must not exceed 10 characters", "EFT-123456789"},
        {Other, " EFT1 ", "This Payment Number already exists, please enter another!", "EFT1"},
        {Other, "124", "", "124"},
        {Other, "000124", "This Payment Number already exists, please enter another!", "000124"},
    };
    for (const auto& c : cases) {
        const Decision d = checkPaymentNumber(read, c.kind, c.answer);
        EXPECT_EQ(d, c.refusal.isEmpty() ? Decision::done() : Decision::refused(c.refusal)) << c.answer.toStdString();
        EXPECT_EQ(storedPaymentRef(c.kind, c.answer), c.stored) << c.answer.toStdString();
    }
    // The lookup matches the reference exactly, case included.
    EXPECT_TRUE(paymentRefExists(read, "EFT1"));
    EXPECT_FALSE(paymentRefExists(read, "eft1"));
}
