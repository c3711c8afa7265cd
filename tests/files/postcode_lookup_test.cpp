// The postcode lookup and its pick list against a real POSTCODE table.
#include "core/data_module.h"
#include "files/postcode_dialog.h"
#include "core/transaction_state.h"
#include "platform/db/dataset.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "files/postcode_lookup.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

// The prompter is declared before its scope, so the scope is destroyed first and the prompter
// outlives its installation.
struct PostcodeTest : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};

    PostcodeTest()
    {
        module.connectTo(db.conn());
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // The office's words are Postcode and Suburb and its default country is Australia; added
        // rows take that country.
        exec(tx, "UPDATE CONTROL SET POSTCODENAME = ?, SUBURBNAME = ?, COUNTRYDEFAULT = ?",
             {"Postcode", "Suburb", "Australia"});
        // The rows give two suburbs for 2000, two Springfields in different states, a suburb with
        // a quote, and two rows sharing a ten-digit postcode, one with a suburb longer than 25
        // characters.
        const QStringList rows[] = {
            {"4000", "Brisbane", "QLD"},
            {"2000", "Sydney", "NSW"},
            {"2000", "Dawes Point", "NSW"},
            {"4300", "Springfield", "QLD"},
            {"2250", "Springfield", "NSW"},
            {"2602", "O'Connor", "ACT"},
            {"1234567890", "Mount Kuring-gai North Escarpment", "Australian Capital Territory"},
            {"1234567890", "Aaron Flat", "New South Wales"},
        };
        for (const QStringList& r : rows)
            exec(tx, "INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES (?, ?, ?)", {r[0], r[1], r[2]});
        // Committed so the module's own transaction sees the rows.
        tx.commit();
    }

    int postcodeRows(const QString& postcode)
    {
        // Reads through the module's default transaction, so it also sees rows the lookup added
        // but did not commit.
        return queryValue(*module.defaultTx, "SELECT COUNT(*) FROM POSTCODE WHERE POSTCODE = ?", {postcode}).toInt();
    }

    // Chooses line `line` of the pick list with OK.
    void pickLine(int line)
    {
        // The dialog must be the postcode dialog; the given line is selected and accepted with OK.
        prompter.dialog([line](QDialog& d) {
            auto& dlg = dynamic_cast<TDlg_Postcode&>(d);
            dlg.ListBox1->setCurrentRow(line);
            dlg.btn_OK->click();
            return dlg.result();
        });
    }
};

// The three text fields and the not-found flag handed to LookupPostcode.
struct Lookup {
    QString postcode, suburb, state;
    bool notFound = false;
};

} // namespace

TEST_F(PostcodeTest, LookupCases)
{
    struct Case {
        const char* name;
        Lookup in;
        std::function<void(PostcodeTest&)> script;
        Lookup out;
        // For a pick list the text recorded is the dialog's name.
        QStringList prompts; // texts of the prompts, in order
    };
    const Case cases[] = {
        {"one match by postcode", {"4000", "", ""}, nullptr, {"4000", "Brisbane", "QLD"}, {}},
        {"one match by suburb, any case", {"", "bRISBANE", ""}, nullptr, {"4000", "Brisbane", "QLD"}, {}},
        {"postcode and suburb", {"2000", "dawes point", ""}, nullptr, {"2000", "Dawes Point", "NSW"}, {}},
        {"a quote in the suburb", {"", "o'connor", ""}, nullptr, {"2602", "O'Connor", "ACT"}, {}},
        {"the state filter keeps one of two", {"", "Springfield", "QLD"}, nullptr, {"4300", "Springfield", "QLD"}, {}},
        {"several: the pick list, OK",
         {"2000", "", ""},
         [](PostcodeTest& t) { t.pickLine(1); },
         {"2000", "Sydney", "NSW"},
         {"Dlg_Postcode"}},
        {"several by suburb without a state",
         {"", "Springfield", ""},
         [](PostcodeTest& t) { t.pickLine(0); },
         {"4300", "Springfield", "QLD"},
         {"Dlg_Postcode"}},
        {"several: Cancel",
         {"2000", "", ""},
         [](PostcodeTest& t) { t.prompter.dialog([](QDialog&) { return int(QDialog::Rejected); }); },
         {"2000", "", "", true},
         {"Dlg_Postcode"}},
        {"several: New",
         {"2000", "", "NSW"},
         [](PostcodeTest& t) {
             t.prompter.dialog([](QDialog& d) {
                 dynamic_cast<TDlg_Postcode&>(d).btn_New->click();
                 return d.result();
             });
         },
         {"2000", "", "NSW"},
         {"Dlg_Postcode"}},
        {"none: No",
         {"9999", "", ""},
         [](PostcodeTest& t) { t.prompter.answer(BtnNo); },
         {"9999", "", "", true},
         {"Warning! Postcode/Suburb not found, do you wish to add to your database?"}},
        {"none: Yes asks only for the suburb",
         {"9998", "", "QLD"},
         [](PostcodeTest& t) { t.prompter.answer(BtnYes).input("Newtown"); },
         {"9998", "Newtown", "QLD"},
         {"Warning! Postcode/Suburb not found, do you wish to add to your database?", "Enter the Suburb Name"}},
        {"none: Yes asks only for the postcode",
         {"", "Nowhere", ""},
         [](PostcodeTest& t) { t.prompter.answer(BtnYes).input("9997"); },
         {"9997", "Nowhere", ""},
         {"Warning! Postcode/Suburb not found, do you wish to add to your database?", "Enter the Postcode"}},
        {"none: Yes, the missing part cancelled",
         {"9996", "", ""},
         [](PostcodeTest& t) { t.prompter.answer(BtnYes).cancelInput(); },
         {"9996", "", ""},
         {"Warning! Postcode/Suburb not found, do you wish to add to your database?", "Enter the Suburb Name"}},
        {"nothing typed", {"", "", ""}, nullptr, {"", "", "", true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter is cleared and each case's answers are queued before the lookup is called.
        prompter.clear();
        if (c.script)
            c.script(*this);
        Lookup l = c.in;
        // The flag starts true only in the nothing-typed case, where it is expected to stay true;
        // in every other case it starts false, so a true result must come from the lookup.
        l.notFound = c.out.notFound && c.in.postcode.isEmpty() && c.in.suburb.isEmpty(); // unchanged when nothing typed
        trust::LookupPostcode(l.postcode, l.suburb, l.state, *module.qry_Postcode, l.notFound);
        EXPECT_EQ(l.postcode, c.out.postcode);
        EXPECT_EQ(l.suburb, c.out.suburb);
        EXPECT_EQ(l.state, c.out.state);
        EXPECT_EQ(l.notFound, c.out.notFound);
        EXPECT_EQ(prompter.texts(), c.prompts);
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("; ").toStdString();
        // Every scripted answer must have been used, and no pick-list result may be left behind.
        EXPECT_TRUE(prompter.done());
        EXPECT_TRUE(transaction::PostcodeResult.isEmpty());
    }
    // The captions of the input boxes; the rows added (uncommitted until the caller commits).
    EXPECT_EQ(postcodeRows("9999"), 0);
    // Answering No and cancelling the second input add nothing; the two cases answered Yes each
    // add one row, and 9997's state stays empty.
    EXPECT_EQ(postcodeRows("9996"), 0);
    const auto added = queryRows(*module.defaultTx,
                                 "SELECT POSTCODE, SUBURB, STATE, COUNTRY FROM POSTCODE WHERE POSTCODE IN (?, ?) "
                                 "ORDER BY POSTCODE",
                                 {"9997", "9998"});
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0], QVariantList({"9997", "Nowhere", "", "Australia"}));
    EXPECT_EQ(added[1], QVariantList({"9998", "Newtown", "QLD", "Australia"}));
}

TEST_F(PostcodeTest, InputBoxCaptionsUseTheOfficesWords)
{
    // The next prompt is answered Yes and the input box gets "Newtown".
    prompter.answer(BtnYes).input("Newtown");
    QString postcode = "9990", suburb, state;
    bool notFound = true;
    trust::LookupPostcode(postcode, suburb, state, *module.qry_Postcode, notFound);
    ASSERT_EQ(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Confirmation);
    EXPECT_EQ(prompter.prompts[0].buttons, Buttons(BtnYes | BtnNo));
    // The input box caption is built from the office's SUBURBNAME word.
    EXPECT_EQ(prompter.prompts[1].caption, "Suburb Input Box");
    // The flag starts true and is cleared once the suburb is entered and the row added.
    EXPECT_FALSE(notFound);
}

TEST_F(PostcodeTest, PickListReturnsTheChosenRowAsStored)
{
    // A multi-word state, a postcode longer than four characters and a suburb
    // longer than its column in the line come back whole.
    for (int line : {0, 1}) {
        SCOPED_TRACE(line);
        prompter.clear();
        QStringList shown;
        prompter.dialog([&](QDialog& d) {
            auto& dlg = dynamic_cast<TDlg_Postcode&>(d);
            for (int i = 0; i < dlg.ListBox1->count(); ++i)
                shown << dlg.ListBox1->item(i)->text();
            dlg.ListBox1->setCurrentRow(line);
            // A double-click on a line accepts it like OK.
            emit dlg.ListBox1->itemDoubleClicked(dlg.ListBox1->item(line));
            return dlg.result();
        });
        QString postcode = "1234567890", suburb, state;
        bool notFound = false;
        trust::LookupPostcode(postcode, suburb, state, *module.qry_Postcode, notFound);
        // Each line holds the postcode padded to 12 characters, two blanks, the suburb cut or
        // padded to 25 characters, two blanks, then the whole state; Aaron Flat comes first.
        EXPECT_EQ(shown, QStringList({"1234567890    Aaron Flat                 New South Wales",
                                      "1234567890    Mount Kuring-gai North Es  Australian Capital Territory"}));
        EXPECT_EQ(postcode, "1234567890");
        // The suburb comes back whole even though its line showed only 25 characters.
        EXPECT_EQ(suburb, line == 0 ? "Aaron Flat" : "Mount Kuring-gai North Escarpment");
        EXPECT_EQ(state, line == 0 ? "New South Wales" : "Australian Capital Territory");
        EXPECT_FALSE(notFound);
    }
}

TEST(PostcodeDialog, OkWithoutALineIsCancelAndHelpAndNewHaveTheirResults)
{
    TDlg_Postcode dlg;
    EXPECT_EQ(dlg.windowTitle(), "Postcode Selection");
    EXPECT_EQ(dlg.size(), QSize(479, 214));
    dlg.addCandidate({"2000", "Sydney", "NSW"});
    dlg.addCandidate({"2000", "Dawes Point", ""});
    // Postcode in 12, two blanks, suburb in 25, two blanks, an empty state.
    EXPECT_EQ(dlg.ListBox1->item(1)->text(), "2000" + QString(10, ' ') + "Dawes Point" + QString(16, ' '));

    transaction::PostcodeResult = QStringList{"left", "as", "is"};
    // OK with no line selected rejects and leaves PostcodeResult as it was.
    dlg.btn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(transaction::PostcodeResult, QStringList({"left", "as", "is"}));

    // New closes the dialog with the dialog's own New result.
    dlg.btn_New->click();
    EXPECT_EQ(dlg.result(), TDlg_Postcode::New);

    dlg.ListBox1->setCurrentRow(1);
    dlg.btn_OK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // OK with a line sets both PostcodeResult and chosen() to that row.
    EXPECT_EQ(transaction::PostcodeResult, QStringList({"2000", "Dawes Point", ""}));
    EXPECT_EQ(dlg.chosen(), (PostcodeRow{"2000", "Dawes Point", ""}));
    // PostcodeResult is global; it is cleared because the lookup tests expect it empty.
    transaction::PostcodeResult.clear();
}
