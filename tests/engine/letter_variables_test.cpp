// The words of the grammar tokens, and the letter variables of a file with
// three clients (and a link to a client that is gone) read from a real
// database.
#include "engine/letter_variables.h"
#include "platform/db/firebird.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::letters;

namespace {

// Fixed today, so the forwarding dates fall yesterday, today and tomorrow.
const QDate kToday(2024, 3, 5);
const QString kFile = QStringLiteral("        12");
// A second file with no client links and a blank STAFF.
const QString kBareFile = QStringLiteral("        13");

} // namespace

// ResolveGrammarToken rewrites the token in place and returns whether it knew it. I/We, My/Our,
// me/us, client and owner turn plural on vendors or purchasers. vendor follows only vendors, and
// purchaser only purchasers. The counted words turn plural above 1. Matching is exact:
// "(Mortgage/mortgages)" and a leading space are unknown and stay unchanged.
TEST(GrammarToken, WordsTurnOnTheirOwnCounts)
{
    const struct {
        const char* token;
        bool vendors, purchasers;
        int certificates, mortgages, encumbrances, searches;
        bool known;
        const char* word;
    } cases[] = {
        {"(I/We)", false, false, 0, 0, 0, 0, true, "I"},
        {"(I/We)", true, false, 0, 0, 0, 0, true, "We"},
        {"(My/Our)", false, true, 0, 0, 0, 0, true, "Our"},
        {"(my/our)", true, false, 0, 0, 0, 0, true, "our"},
        {"(me/us)", false, false, 0, 0, 0, 0, true, "me"},
        {"(client/clients)", true, true, 0, 0, 0, 0, true, "clients"},
        {"(owner/owners)", true, false, 0, 0, 0, 0, true, "owners"},
        {"(vendor/vendors)", false, true, 0, 0, 0, 0, true, "vendor"},
        {"(vendor/vendors)", true, false, 0, 0, 0, 0, true, "vendors"},
        {"(purchaser/purchasers)", true, false, 0, 0, 0, 0, true, "purchaser"},
        {"(purchaser/purchasers)", false, true, 0, 0, 0, 0, true, "purchasers"},
        {"(certificate/certificates)", true, true, 1, 0, 0, 0, true, "certificate"},
        {"(certificate/certificates)", false, false, 2, 0, 0, 0, true, "certificates"},
        {"(mortgage/mortgages)", false, false, 0, 1, 0, 0, true, "mortgage"},
        {"(mortgage/mortgages)", false, false, 0, 2, 0, 0, true, "mortgages"},
        {"(encumbrance/encumbrances)", false, false, 0, 0, 3, 0, true, "encumbrances"},
        {"(search/searches)", false, false, 0, 0, 0, 1, true, "search"},
        {"(search/searches)", false, false, 0, 0, 0, 2, true, "searches"},
        {"(Mortgage/mortgages)", false, false, 0, 2, 0, 0, false, "(Mortgage/mortgages)"},
        {" (I/We)", true, false, 0, 0, 0, 0, false, " (I/We)"},
        {"SKIP1", true, false, 0, 0, 0, 0, false, "SKIP1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        QString token = QString::fromLatin1(c.token);
        EXPECT_EQ(ResolveGrammarToken(token, c.vendors, c.purchasers, c.certificates, c.mortgages, c.encumbrances,
                                      c.searches),
                  c.known);
        EXPECT_EQ(token, QString::fromLatin1(c.word));
    }
}

struct LetterVariables : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    LetterVariables()
    {
        auto sql = [&](const QString& s, const QVariantList& p = {}) { db::exec(tx, s, p); };
        // Padded company name; the case list expects it trimmed.
        sql("UPDATE CONTROL SET COMPANYNAME = '  Smith Legal  '");
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, STAFF, REFERENCE) VALUES (?, 'Open', 'MJ', 'Sale of 4 Elm St')",
            {kFile});
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, STAFF) VALUES (?, 'Open', ' ')", {kBareFile});
        // A password is set so the test can prove it never reaches the context.
        sql("UPDATE LUSER SET FIRSTNAME = 'Mary', UPASSWORD = 'secret' WHERE USERNAME = 'Administrator'");
        // Forwarding dates are yesterday, today and tomorrow. The forwarded address is used once
        // its date is on or before today. Client 2 has no first name.
        const struct {
            const char* number;
            const char* first;
            const char* last;
            const char* address;
            const char* fwdAddress;
            QDate fwdDate;
        } clients[] = {
            {"         1", "Ann", "Adams", "1 Old Rd", "1 New Rd", kToday.addDays(-1)},
            {"         2", "", "Brown Pty Ltd", "2 Old Rd", "2 New Rd", kToday},
            {"         3", "Carl", "Clark", "3 Old Rd", "3 New Rd", kToday.addDays(1)},
        };
        for (const auto& c : clients)
            sql("INSERT INTO CLIENT (NUMBER, FIRSTNAME, LASTNAME, ADDRESS1, FWDADDRESS1, FWDADDRDATE, SUBURB) "
                "VALUES (?, ?, ?, ?, ?, ?, 'Hobart')",
                {c.number, c.first, c.last, c.address, c.fwdAddress, QDateTime(c.fwdDate, QTime(0, 0))});
        // Link order is NUMBER's, not the order of insertion; link 3 is to a
        // client that no longer exists.
        const QList<QPair<QString, int>> links = {
            {"         3", 4}, {"         1", 1}, {"        99", 3}, {"         2", 2}};
        // Links are inserted out of NUMBER order. Link 3 points to client 99, which has no CLIENT
        // row.
        for (const auto& [client, number] : links)
            sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)", {kFile, client, number});
        tx.commit();
    }
};

TEST_F(LetterVariables, ValuesOfTheFileItsClientsAndTheUser)
{
    // With blank STAFF on the bare file, the user's first name resolves empty, where kFile gives
    // "Mary".
    const LetterContext file = readLetterContext(tx, kFile, QStringLiteral("Administrator"), kToday);
    const LetterContext bare = readLetterContext(tx, kBareFile, QStringLiteral("Administrator"), kToday);
    const struct {
        const char* what;
        const LetterContext& context;
        const char* field;
        const char* table;
        int refNo;
        std::optional<QString> value;
    } cases[] = {
        {"company, trimmed", file, "companyname", "Company", 0, "Smith Legal"},
        {"file", file, "REFERENCE", "File", 0, "Sale of 4 Elm St"},
        {"user", file, "FirstName", "User", 0, "Mary"},
        {"user on a file with blank STAFF", bare, "FIRSTNAME", "User", 0, ""},
        {"client 1 forwarded since yesterday", file, "ADDRESS1", "Client", 1, "1 New Rd"},
        {"client 2 forwarded from today", file, "ADDRESS1", "Client", 2, "2 New Rd"},
        {"client 3 at link 3 is gone", file, "ADDRESS1", "Client", 3, ""},
        {"client at link 4 forwarded tomorrow", file, "ADDRESS1", "Client", 4, "3 Old Rd"},
        {"beyond the links", file, "ADDRESS1", "Client", 5, ""},
        {"ADDRESS3 is the suburb", file, "ADDRESS3", "Client", 4, "Hobart"},
        {"a forwarded suburb", file, "ADDRESS3", "Client", 1, ""},
        {"full name without a first name", file, "FULLNAMES", "Client", 2, "Brown Pty Ltd"},
        {"all last names", file, "LASTNAME", "Client", 0, "Adams & Brown Pty Ltd & Clark"},
        {"all full names", file, "FULLNAMES", "Client", 0, "Ann Adams and Brown Pty Ltd and Carl Clark"},
        {"all addresses, each forwarded on its own date", file, "ADDRESS1", "Client", -1,
         "1 New Rd & 2 New Rd & 3 Old Rd"},
        {"only values present are joined", file, "MOBILE", "Client", 0, ""},
        {"no clients", bare, "LASTNAME", "Client", 0, ""},
        {"another table", file, "ANYTHING", "DocReg", 1, ""},
        {"LTODX becomes a column no table has", file, "LTODX", "Client", 1, std::nullopt},
        {"not a column", file, "NOSUCH", "File", 0, std::nullopt},
        {"a password is never merged", file, "UPASSWORD", "User", 0, std::nullopt},
        {"not even on a blank STAFF", bare, "upassword", "User", 0, std::nullopt},
    };
    // Field and table are matched without regard to case ("companyname", "FirstName"). refNo 0 and
    // -1 join every client's value, dropping empty ones: " & " for most columns, " and " for
    // FULLNAMES. A gone or absent link gives "". A forwarded client's ADDRESS3 comes out empty,
    // though SUBURB is Hobart. Unknown columns, LTODX and the password column give nullopt. Other
    // tables give "".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ResolveLetterVariable(c.context, QString::fromLatin1(c.field), QString::fromLatin1(c.table), c.refNo),
                  c.value);
    }
    // The password column is not even loaded into the user's values.
    EXPECT_FALSE(file.user.values.contains(QStringLiteral("UPASSWORD")));
}
