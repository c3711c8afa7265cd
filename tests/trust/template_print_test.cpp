// The cheque and receipt print sequences with a scripted user, an in-memory
// printer and a fake LibreOffice: their messages, their order and what is printed.
#include "platform/office/office_service.h"
#include "platform/ui/pdf_previewer.h"
#include "support/memory_print_sink.h"
#include "support/scripted_prompter.h"
#include "support/docx_fixture.h"
#include "support/fake_process_runner.h"
#include "trust/cheque_print.h"
#include "trust/receipt_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;
using namespace qm::test;

namespace {

// Members are built in declaration order. The work folder and the LibreOffice profile both use
// dir, which comes first. The office service uses the runner, the sink, the work folder and the
// previewer. The print services bundle the sink and the office with a path mapper that records
// each template path it is asked for and returns it unchanged. The scripted prompter is installed
// for the fixture's whole life.
class TemplatePrintTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakeProcessRunner runner;
    print::MemoryPrintSink sink;
    office::WorkFolder work{dir.path()};
    WindowPdfPreviewer previewer;
    office::OfficeService office{runner, sink, work, previewer, officeOptions()};
    QStringList mapped;  // template paths looked up
    // Recording in mapped shows whether a sequence got as far as looking up its template.
    TemplatePrintServices services{sink, office, [this](const QString& p) {
                                       mapped << p;
                                       return p;
                                   }};
    ScriptedPrompter prompter;
    // Declared after the prompter, so it is destroyed first and the prompter is never left
    // installed after it is gone.
    ScopedPrompter scoped{&prompter};

    office::LibreOfficeOptions officeOptions()
    {
        // The profile lives under the temporary folder.
        office::LibreOfficeOptions o;
        o.profileDir = dir.filePath(QStringLiteral("profile"));
        return o;
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The QFile closes when f leaves scope, so the bytes are on disk before the caller uses
        // the path.
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    TemplatePrintSetup textSetup(const QString& templ)
    {
        // Fields in order: workstation printer, office printer, text flag, text template, Word
        // flag, Word template. Here the text layout is on the office dot-matrix printer.
        return {QString(), QStringLiteral("Office Dot Matrix"), QStringLiteral("T"), templ, QStringLiteral("F"), QString()};
    }
    TemplatePrintSetup wordSetup(const QString& templ)
    {
        // The Word layout. The workstation printer "Laser 2" is set, and it is the one a job must
        // go to.
        return {QStringLiteral("Laser 2"), QStringLiteral("Office Laser"), QStringLiteral("F"), QString(), QStringLiteral("T"), templ};
    }
    // The letter inside a printed PDF (the fake LibreOffice puts the .docx after a marker).
    QString printedText(const print::MemoryPrintSink::Job& job)
    {
        // The fake output is the marker followed by the .docx. Skipping the marker's length leaves
        // the document, and an unreadable one gives an empty string.
        const QByteArray docx = job.data.mid(static_cast<int>(qstrlen("%PDF-fake\n")));
        auto doc = office::WordDocument::fromDocx(docx);
        return doc ? doc->plainText() : QString();
    }
};

} // namespace

TEST_F(TemplatePrintTest, ChequeStopsAtItsFirstMissingSetting)
{
    const QString templ = writeFile(QStringLiteral("cheque.txt"), " (Payee)");
    const ChequeValues cheque = ChequeValues::testValues(QDate(2024, 3, 5), false);
    // Each case must stop with exactly its one warning, so the checks run in turn and the first
    // missing setting decides. The cases are: no printer at all; neither layout chosen; a text
    // layout with a blank template; a Word layout with none; a text template that cannot be
    // opened.
    const struct {
        TemplatePrintSetup setup;
        QString message;
    } cases[] = {
        {{QStringLiteral("   "), QString(), QStringLiteral("T"), templ, QStringLiteral("F"), QString()},
         QStringLiteral("You must select your Cheque Printer before printing any cheques")},
        {{QString(), QStringLiteral("P"), QStringLiteral("F"), templ, QStringLiteral("F"), templ},
         QStringLiteral("You must select your Cheque Printer (Dot Matrix) or Laser/Inkjet before printing any cheques")},
        {{QString(), QStringLiteral("P"), QStringLiteral("T"), QStringLiteral(" "), QStringLiteral("F"), templ},
         QStringLiteral("You have selected your Cheque Printer as (Dot Matrix) but you have not specified a text template")},
        {{QString(), QStringLiteral("P"), QStringLiteral("F"), templ, QStringLiteral("T"), QString()},
         QStringLiteral("You have selected your Cheque Printer as (Laser/Inkjet) but you have not specified a Word Template")},
        {{QString(), QStringLiteral("P"), QStringLiteral("T"), QStringLiteral("L:\\Templates\\Gone.txt"), QStringLiteral("F"), QString()},
         QStringLiteral("Could not open Cheque Template: L:\\Templates\\Gone.txt, Check in Supervisor | System Options")},
    };
    for (const auto& c : cases) {
        prompter.clear();
        mapped.clear();
        // Stopped, whatever the case.
        EXPECT_EQ(printCheque(c.setup, cheque, services), PrintOutcome::Stopped);
        EXPECT_EQ(prompter.texts(), QStringList{c.message});
        EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
    }
    // No print job and no external process ran, so nothing reached the printer or LibreOffice.
    EXPECT_TRUE(sink.jobs.empty());
    EXPECT_TRUE(runner.calls.empty());
}

TEST_F(TemplatePrintTest, NoPrinterMeansNoTemplateIsRead)
{
    const QString templ = writeFile(QStringLiteral("cheque.txt"), " (Payee)");
    TemplatePrintSetup setup = textSetup(templ);
    // A blank office printer with no workstation printer. The printer check must come before any
    // template lookup, for both the cheque and the receipt.
    setup.officePrinter = QStringLiteral("  ");
    EXPECT_EQ(printCheque(setup, ChequeValues::testValues(QDate(2024, 3, 5), false), services), PrintOutcome::Stopped);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("You must select your Cheque Printer before printing any cheques")});
    EXPECT_TRUE(mapped.isEmpty());

    prompter.clear();
    ReceiptValues receipt;
    // A default receipt with no extra fields. The refusal comes before anything is filled.
    EXPECT_EQ(printReceipt(setup, receipt, {}, services), PrintOutcome::Stopped);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("You must setup your Receipt Printer before printing any receipts")});
    EXPECT_TRUE(mapped.isEmpty());
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(TemplatePrintTest, TextChequeAsksForTheStationeryThenPrintsTheFilledBytes)
{
    const QString templ = writeFile(QStringLiteral("cheque.txt"), "Pay (Payee)|\r\n (AmountInWords)\r\n (AmountInWords2)\f");
    const ChequeValues cheque = ChequeValues::testValues(QDate(2024, 3, 5), false);

    // A No to the stationery question gives Declined and sends no job.
    prompter.answer(BtnNo);
    EXPECT_EQ(printCheque(textSetup(templ), cheque, services), PrintOutcome::Declined);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Cheque stationery loaded in printer and aligned?")});
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Confirmation);
    EXPECT_TRUE(sink.jobs.empty());

    prompter.clear();
    prompter.answer(BtnYes);
    // The workstation's printer wins over the office's.
    TemplatePrintSetup setup = textSetup(templ);
    // With both printers set, the workstation's is used.
    setup.workstationPrinter = QStringLiteral("Front Desk LQ");
    EXPECT_EQ(printCheque(setup, cheque, services), PrintOutcome::Printed);
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, QStringLiteral("Front Desk LQ"));
    // A raw text job carries an empty title.
    EXPECT_EQ(sink.jobs[0].title, QString());
    // The job holds exactly the bytes FillChequeText makes from the same template and values.
    EXPECT_EQ(sink.jobs[0].data, FillChequeText(QByteArray("Pay (Payee)|\r\n (AmountInWords)\r\n (AmountInWords2)\f"), cheque).text);
    EXPECT_TRUE(sink.jobs[0].data.startsWith("PayTest Payee"));
    // Only the stationery question: a successful print shows no further message.
    EXPECT_EQ(prompter.texts().size(), 1);
}

TEST_F(TemplatePrintTest, AFailingTextPrintIsCancelledAndReported)
{
    const QString templ = writeFile(QStringLiteral("cheque.txt"), "Pay (Payee)");
    // The sink fails a write partway through the job. The job is then cancelled and the error
    // names its empty title.
    sink.failWriteAfter = 4;
    prompter.answer(BtnYes);
    EXPECT_EQ(printCheque(textSetup(templ), ChequeValues::testValues(QDate(2024, 3, 5), false), services), PrintOutcome::Stopped);
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].state, print::MemoryPrintSink::JobState::Cancelled);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Error printing the document \"\"."));

    prompter.clear();
    // -1 turns the write failure off. A printer list without "Office Dot Matrix" then gives the
    // not-available refusal.
    sink.failWriteAfter = -1;
    sink.printers = {QStringLiteral("Elsewhere")};
    prompter.answer(BtnYes);
    EXPECT_EQ(printCheque(textSetup(templ), ChequeValues::testValues(QDate(2024, 3, 5), false), services), PrintOutcome::Stopped);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("The printer \"Office Dot Matrix\" is not available."));
}

TEST_F(TemplatePrintTest, WordsThatDoNotFitAreRefusedBeforeTheStationeryQuestion)
{
    const QString templ = writeFile(QStringLiteral("cheque.txt"), " (AmountInWords)");
    // With these test values the amount in words does not fit the text field. This one prompt
    // comes before the stationery question, and nothing is printed.
    EXPECT_EQ(printCheque(textSetup(templ), ChequeValues::testValues(QDate(2024, 3, 5), false), services), PrintOutcome::Stopped);
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_TRUE(prompter.lastText().startsWith(QStringLiteral("The amount in words is too long")));
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(TemplatePrintTest, WordChequeFillsEveryFieldAndPrintsOnTheChosenPrinter)
{
    // Fields with widths and unknown names. As the expected text shows, "(Payee:12)" pads "Test
    // Payee" to 12 on the right, "(FilePrefix:5)" right-aligns "REF" in 5, "(Unknown)" prints one
    // space, and "(Millions)" prints "NINE".
    const QString body = paragraph(textRun(QStringLiteral("Pay ")) + formTextField(QStringLiteral("T1"), QStringLiteral("(Payee:12)"))
                                   + textRun(QStringLiteral("|")) + formTextField(QStringLiteral("T2"), QStringLiteral("(FilePrefix:5)"))
                                   + textRun(QStringLiteral("|")) + formTextField(QStringLiteral("T3"), QStringLiteral("(Unknown)"))
                                   + textRun(QStringLiteral("|")) + formTextField(QStringLiteral("T4"), QStringLiteral("(Millions)")))
        + paragraph(formTextField(QStringLiteral("T5"), QStringLiteral("(AmountIntWords)")));
    const QString templ = writeFile(QStringLiteral("ChqForm.dotx"), makeDocx(body, true));
    prompter.answer(BtnYes);
    // testValues(…, true) gives the amount whose words the second paragraph must show in full.
    EXPECT_EQ(printCheque(wordSetup(templ), ChequeValues::testValues(QDate(2024, 3, 5), true), services), PrintOutcome::Printed);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Cheque stationery loaded in printer and aligned?")});
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, QStringLiteral("Laser 2"));
    // A Word layout reaches the printer as a PDF job.
    EXPECT_EQ(sink.jobs[0].format, print::JobFormat::Pdf);
    EXPECT_EQ(printedText(sink.jobs[0]),
              QStringLiteral("Pay Test Payee  |  REF| |NINE\n"
                             "nine million nine hundred and ninety nine thousand nine hundred and ninety nine dollars and ninety nine cents\n"));
}

TEST_F(TemplatePrintTest, WordChequeMessages)
{
    prompter.answer(BtnYes);
    // A Word template path that does not exist stops the print with a Custom-type message naming
    // the path.
    EXPECT_EQ(printCheque(wordSetup(QStringLiteral("L:\\Templates\\ChqFormMoore.dot")), ChequeValues::testValues(QDate(2024, 3, 5), true),
                          services),
              PrintOutcome::Stopped);
    EXPECT_EQ(prompter.lastText(),
              QStringLiteral("ERROR - Check template name, the following template appears to be missing:L:\\Templates\\ChqFormMoore.dot"));
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Custom);

    prompter.clear();
    // A Word field limited to 40 characters is too short for these words. The print stops and no
    // job is sent.
    const QString templ = writeFile(QStringLiteral("short.dotx"),
                                    makeDocx(paragraph(formTextField(QStringLiteral("T1"), QStringLiteral("(AmountIntWords:40)"))), true));
    prompter.answer(BtnYes);
    EXPECT_EQ(printCheque(wordSetup(templ), ChequeValues::testValues(QDate(2024, 3, 5), true), services), PrintOutcome::Stopped);
    EXPECT_TRUE(prompter.lastText().startsWith(QStringLiteral("The amount in words is too long for its place on the cheque template.")));
    EXPECT_TRUE(sink.jobs.empty());
}

TEST_F(TemplatePrintTest, ReceiptSequences)
{
    ReceiptValues receipt;
    // 25000 cents is $250.00, printed as "two hundred and fifty dollars only".
    receipt.amount = Money::cents(25000);
    receipt.receiptNumber = QStringLiteral("000042");
    receipt.fileNumber = QStringLiteral("H5");
    receipt.reference = kTestReceiptReference;
    receipt.amountForWords = Money::cents(25000);

    const struct {
        TemplatePrintSetup setup;
        QString message;
    } stops[] = {
        {{QString(), QStringLiteral("P"), QStringLiteral("F"), QString(), QStringLiteral("F"), QString()},
         QStringLiteral("You must select your Receipt Printer (Dot Matrix) or Laser/Inkjet before printing any receipts")},
        {{QString(), QStringLiteral("P"), QStringLiteral("F"), QString(), QStringLiteral("T"), QString()},
         QStringLiteral("You have selected your Receipt Printer as (Laser/Inkjet) but you have not specified a Word Template")},
        {{QString(), QStringLiteral("P"), QStringLiteral("T"), QString(), QStringLiteral("F"), QString()},
         QStringLiteral("You have selected your Receipt Printer as (Dot Matrix) but you have not specified a text template")},
        {{QString(), QStringLiteral("P"), QStringLiteral("T"), QStringLiteral("/no/such/receipt.txt"), QStringLiteral("F"), QString()},
         QStringLiteral("Could not open Receipt Template: /no/such/receipt.txt, Check in Supervisor | System Options")},
    };
    // Each setup with a missing layout or template stops with its one receipt message.
    for (const auto& c : stops) {
        prompter.clear();
        EXPECT_EQ(printReceipt(c.setup, receipt, {}, services), PrintOutcome::Stopped);
        EXPECT_EQ(prompter.texts(), QStringList{c.message});
    }

    // Text template: "No" prints nothing, "Yes" prints the filled bytes.
    const QString text = writeFile(QStringLiteral("receipt.txt"), "No. (ReceiptNumber) (VORP)\f");
    // The text receipt: "No" prints nothing, "Yes" sends the filled bytes.
    prompter.clear();
    prompter.answer(BtnNo);
    EXPECT_EQ(printReceipt(textSetup(text), receipt, {}, services), PrintOutcome::Declined);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Receipt stationery loaded in printer and aligned?")});
    EXPECT_TRUE(sink.jobs.empty());
    prompter.answer(BtnYes);
    // Only the Yes print made a job, so it is at index 0.
    EXPECT_EQ(printReceipt(textSetup(text), receipt, {}, services), PrintOutcome::Printed);
    ASSERT_EQ(sink.jobs.size(), 1u);
    // The receipt number and the VORP field fill their places as these expected bytes show.
    EXPECT_EQ(sink.jobs[0].data, QByteArray("No.    000042  Holding Account\f"));

    // Word template.
    const QString word = writeFile(QStringLiteral("recprt.dotx"),
                                   makeDocx(paragraph(formTextField(QStringLiteral("A"), QStringLiteral("(CompanyCOMPANYNAME)"))
                                                      + textRun(QStringLiteral("|"))
                                                      + formTextField(QStringLiteral("B"), QStringLiteral("(ReceiptNumber)"))
                                                      + textRun(QStringLiteral("|"))
                                                      + formTextField(QStringLiteral("C"), QStringLiteral("(AmountInWords)"))),
                                            true));
    // The Word receipt becomes the second job.
    prompter.answer(BtnYes);
    // The extra map fills fields named "Company" plus the key. Here COMPANYNAME gives "Sample
    // Legal".
    EXPECT_EQ(printReceipt(wordSetup(word), receipt, {{"COMPANYNAME", "Sample Legal"}}, services), PrintOutcome::Printed);
    ASSERT_EQ(sink.jobs.size(), 2u);
    EXPECT_EQ(sink.jobs[1].printer, QStringLiteral("Laser 2"));
    EXPECT_EQ(printedText(sink.jobs[1]), QStringLiteral("Sample Legal|000042|two hundred and fifty dollars only\n"));

    prompter.answer(BtnYes);
    // A missing Word receipt template gives the receipt wording of the missing-template error.
    EXPECT_EQ(printReceipt(wordSetup(QStringLiteral("R:\\recprtTemplate.dot")), receipt, {}, services), PrintOutcome::Stopped);
    EXPECT_EQ(prompter.lastText(),
              QStringLiteral("ERROR - Receipt template name, the following template appears to be missing:R:\\recprtTemplate.dot"));
}
