// The office service with a fake process runner, and one run of the real LibreOffice.
#include "support/docx_fixture.h"
#include "support/fake_process_runner.h"
#include "platform/office/docx_package.h"
#include "platform/office/office_file_kind.h"
#include "platform/office/office_service.h"
#include "platform/ui/pdf_preview_window.h"
#include "platform/ui/pdf_previewer.h"
#include "support/memory_print_sink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qm;
using namespace qm::office;
using namespace qm::test;

namespace {

// Stands in for the preview window: it records each PDF and title and always reports success.
class RecordingPreviewer : public PdfPreviewer {
public:
    bool show(const QByteArray& pdf, const QString& title, PdfPreviewWindow::PrintFn printIt) override
    {
        shown << pdf;
        titles << title;
        // Kept so a test can later press the preview's Print itself by calling this function.
        print = std::move(printIt);
        return true;
    }
    QList<QByteArray> shown;
    QStringList titles;
    PdfPreviewWindow::PrintFn print;
};

// Bytes of an old-format Word file; the length is given so every byte is kept, and the test checks
// the converter receives exactly these.
const QByteArray kOle("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1old word file", 21);

// Members are built in declaration order, so dir exists before options() reads it and office is
// built last from the fakes above it.
struct OfficeServiceTest : ::testing::Test {
    QTemporaryDir dir;
    FakeProcessRunner runner;
    print::MemoryPrintSink sink;
    std::unique_ptr<WorkFolder> work = std::make_unique<WorkFolder>(dir.path());
    RecordingPreviewer previewer;
    LibreOfficeOptions options()
    {
        LibreOfficeOptions o;
        o.profileDir = dir.filePath(QStringLiteral("profile"));
        o.editProfileDir = dir.filePath(QStringLiteral("edit-profile"));
        return o;
    }
    OfficeService office{runner, sink, *work, previewer, options()};

    // The write is not checked; a test that needs the file to exist checks that through the
    // service's result.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    // Files left in the work folder.
    QStringList workFiles() const
    {
        QStringList l;
        QDir d(work->path());
        for (const QFileInfo& fi : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            l << fi.fileName();
        return l;
    }
};

} // namespace

// The template's name holds spaces, a dash and a semicolon, and the test shows it never becomes a
// command-line argument.
TEST_F(OfficeServiceTest, AnOldTemplateIsConvertedOnceWithAPrivateProfileAndAnArgumentList)
{
    runner.docxOutput = makeDocx(paragraph(formTextField(QStringLiteral("T1"), QStringLiteral("(Payee)"))), true);
    const QString path = writeFile(QStringLiteral("Cheque -x; rm.dot"), kOle);

    QString error;
    auto doc = office.newFromTemplate(path, &error);
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    ASSERT_EQ(doc->fieldCount(), 1);
    EXPECT_EQ(doc->fields()[0].text, QStringLiteral("(Payee)"));

    ASSERT_EQ(runner.calls.size(), 1u);
    const QStringList& args = runner.calls[0].args;
    EXPECT_EQ(runner.calls[0].program, QStringLiteral("soffice"));
    // The first argument points LibreOffice at the private profile folder, so the user's own
    // profile settings are not used.
    EXPECT_EQ(args.value(0), QStringLiteral("-env:UserInstallation=file://") + QDir(dir.filePath(QStringLiteral("profile"))).absolutePath());
    EXPECT_TRUE(args.contains(QStringLiteral("--headless")));
    EXPECT_EQ(args.value(static_cast<int>(args.indexOf(QStringLiteral("--convert-to"))) + 1), QStringLiteral("docx:MS Word 2007 XML"));
    // The user's file name never reaches the command line; a copy with a fixed name does.
    EXPECT_EQ(QFileInfo(args.last()).fileName(), QStringLiteral("input.doc"));
    // The fixed-name copy carries the template's bytes unchanged.
    EXPECT_EQ(runner.lastInput, kOle);
    // Macros are off in the private profile.
    QFile xcu(dir.filePath(QStringLiteral("profile/user/registrymodifications.xcu")));
    ASSERT_TRUE(xcu.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xcu.readAll().contains(R"(<prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value>)"));
    // The converted template's content type is that of a document.
    EXPECT_TRUE(DocxPackage::fromBytes(doc->toDocx())->part(QStringLiteral("[Content_Types].xml")).contains("document.main+xml"));

    // The second use comes from the cache; a changed file is converted again.
    EXPECT_TRUE(office.newFromTemplate(path).has_value());
    // One run after two calls shows the second came from the cache.
    EXPECT_EQ(runner.runCount(), 1);
    // A short pause before the rewrite; the run count rising to 2 shows the changed file was
    // converted again rather than served from the cache.
    QThread::msleep(20);
    writeFile(QStringLiteral("Cheque -x; rm.dot"), kOle + "changed");
    EXPECT_TRUE(office.newFromTemplate(path).has_value());
    EXPECT_EQ(runner.runCount(), 2);
    // The fixed-name copies and conversion output are gone from the work folder after both
    // conversions.
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(QLatin1Char(',')).toStdString();
}

// The fake runner can time out or finish without writing output; each failure, a missing file and
// non-Word bytes must end with no document and with the error text set.
TEST_F(OfficeServiceTest, ConversionFailuresAreReported)
{
    const QString path = writeFile(QStringLiteral("t.dot"), kOle);
    QString error;
    runner.timeOut = true;
    EXPECT_FALSE(office.newFromTemplate(path, &error).has_value());
    EXPECT_EQ(error, QStringLiteral("LibreOffice did not finish the conversion in time"));
    runner.timeOut = false;
    // With no time-out the fake still writes no converted file, which the service reports as a
    // failed conversion.
    EXPECT_FALSE(office.newFromTemplate(path, &error).has_value());  // no output written
    EXPECT_TRUE(error.startsWith(QStringLiteral("LibreOffice could not convert the document")));
    EXPECT_FALSE(office.newFromTemplate(dir.filePath(QStringLiteral("missing.dot")), &error).has_value());
    EXPECT_FALSE(office.fromBytes("plain text", &error).has_value());
    EXPECT_EQ(error, QStringLiteral("The document is not a Word document"));
    EXPECT_TRUE(workFiles().isEmpty());
}

// The limit is 256 levels, whatever element does the nesting: a Word structure tag or an unknown
// one.
TEST_F(OfficeServiceTest, ATemplateNestedTwoHundredThousandDeepIsRefusedWithAMessage)
{
    // A few kilobytes packed; walked one call per level they overflow the stack:
    // both are refused for their depth.
    struct Case {
        const char* element;
        int depth;
        QString error;
    };
    const std::vector<Case> cases = {
        {"w:sdt", 200000, "The document's text cannot be read: it is nested more than 256 levels deep"},
        {"a", 140000, "The document's text cannot be read: it is nested more than 256 levels deep"},
    };
    for (const Case& c : cases) {
        const QString open = QStringLiteral("<%1>").arg(c.element), close = QStringLiteral("</%1>").arg(c.element);
        const QByteArray docx =
            makeDocx(open.repeated(c.depth) + paragraph(complexField("DATE", "today")) + close.repeated(c.depth));
        // Keeps the case honest: the depth, not the size, is what is refused.
        EXPECT_LT(docx.size(), 16 * 1024);
        QString error;
        EXPECT_FALSE(office.newFromTemplate(writeFile(QStringLiteral("deep.docx"), docx), &error).has_value());
        EXPECT_EQ(error, c.error);
    }
    QString error;
    // A template nested as deep as real ones get is merged as before.
    const QString shallow = QStringLiteral("<w:sdt>").repeated(50) + paragraph(complexField("DATE", "today")) +
                            QStringLiteral("</w:sdt>").repeated(50);
    const auto doc = office.newFromTemplate(writeFile(QStringLiteral("shallow.docx"), makeDocx(shallow)), &error);
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    EXPECT_EQ(doc->fieldCount(), 1);
}

// Printing, faxing and previewing go to the memory print sink and the recording previewer, and
// mailing goes to the fake runner, so nothing reaches a real printer or mail program.
TEST_F(OfficeServiceTest, PrintsFaxesPreviewsAndMailsThroughTheirSeams)
{
    auto doc = office.fromBytes(makeDocx(paragraph(textRun(QStringLiteral("Letter")))));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(runner.runCount(), 0);  // .docx bytes need no conversion

    QString error;
    ASSERT_TRUE(office.print(*doc, QStringLiteral("LetterQueue"), QStringLiteral("Letter"), &error)) << error.toStdString();
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, QStringLiteral("LetterQueue"));
    EXPECT_EQ(sink.jobs[0].format, print::JobFormat::Pdf);
    EXPECT_TRUE(sink.jobs[0].data.startsWith("%PDF"));

    // A blank fax queue is refused before any job is made.
    EXPECT_FALSE(office.fax(*doc, QStringLiteral("  "), QStringLiteral("Re: Sale"), &error));
    EXPECT_TRUE(office.fax(*doc, QStringLiteral("FaxQueue"), QStringLiteral("Re: Sale of 1 High St"), &error));
    EXPECT_EQ(sink.jobs.back().printer, QStringLiteral("FaxQueue"));
    EXPECT_EQ(sink.jobs.back().title, QStringLiteral("Re: Sale of 1 High St"));

    // The sink now lists only "Other", so printing to "Gone" fails with the message naming that
    // printer.
    sink.printers = {QStringLiteral("Other")};
    EXPECT_FALSE(office.print(*doc, QStringLiteral("Gone"), QStringLiteral("Letter"), &error));
    EXPECT_EQ(error, QStringLiteral("The printer \"Gone\" is not available."));

    // The preview shows the PDF in the program and leaves no file behind; its
    // Print sends that PDF to the letter's printer.
    const auto jobs = sink.jobs.size();
    ASSERT_TRUE(office.preview(*doc, QStringLiteral("Letter to Smith"), QStringLiteral("LetterQueue"), &error));
    ASSERT_EQ(previewer.shown.size(), 1);
    EXPECT_TRUE(previewer.shown[0].startsWith("%PDF"));
    EXPECT_EQ(previewer.titles[0], QStringLiteral("Letter to Smith"));
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_EQ(sink.jobs.size(), jobs);
    // The printer must be listed again, or the preview's Print would fail like "Gone" above.
    sink.printers = {QStringLiteral("LetterQueue")};
    ASSERT_TRUE(previewer.print);
    // An empty string from the print function means the job went through.
    EXPECT_EQ(previewer.print(), QString());
    ASSERT_EQ(sink.jobs.size(), jobs + 1);
    EXPECT_EQ(sink.jobs.back().printer, QStringLiteral("LetterQueue"));
    EXPECT_EQ(sink.jobs.back().title, QStringLiteral("Letter to Smith"));
    EXPECT_EQ(sink.jobs.back().data, previewer.shown[0]);

    // The title begins with a parent-folder step; the attachment keeps its text but lands inside
    // the work folder, traced below as "_Letter to Smith.docx".
    ASSERT_TRUE(office.email(*doc, QStringLiteral("../Letter to Smith"), QStringLiteral("Your sale"), &error));
    const auto& mail = runner.calls.back();
    // The mail program is started and not waited for, unlike the conversion.
    EXPECT_TRUE(mail.started);
    EXPECT_EQ(mail.program, QStringLiteral("xdg-email"));
    ASSERT_EQ(mail.args.size(), 5);
    EXPECT_EQ(mail.args.mid(0, 4), (QStringList{"--utf8", "--subject", "Your sale", "--attach"}));
    const QFileInfo attachment(mail.args[4]);
    EXPECT_EQ(attachment.fileName(), QStringLiteral("_Letter to Smith.docx"));
    EXPECT_TRUE(attachment.absoluteFilePath().startsWith(work->path() + QLatin1Char('/')));
    EXPECT_TRUE(attachment.exists());
}

// Editing runs Writer on a work copy and hands the saved bytes to the callback only after Writer
// has ended.
TEST_F(OfficeServiceTest, EditingReturnsTheSavedBytesWhenWriterCloses)
{
    auto doc = office.fromBytes(makeDocx(paragraph(textRun(QStringLiteral("Draft")))));
    ASSERT_TRUE(doc.has_value());
    std::optional<QByteArray> edited;
    bool called = false;
    QString error;
    ASSERT_TRUE(office.editDocument(*doc, [&](std::optional<QByteArray> b) { called = true; edited = b; }, &error));
    EXPECT_TRUE(office.editing());
    // A second edit is refused while the first is open.
    EXPECT_FALSE(office.editFile(writeFile(QStringLiteral("x.docx"), "x"), {}, &error));  // one at a time

    const auto& call = runner.calls.back();
    EXPECT_EQ(call.program, QStringLiteral("soffice"));
    // The work file follows "-o" as the last argument; the test writes to it as Writer would.
    EXPECT_EQ(call.args.value(call.args.size() - 2), QStringLiteral("-o"));
    const QString workFile = call.args.last();
    EXPECT_TRUE(call.args.first().startsWith(QStringLiteral("-env:UserInstallation=file://")));
    // The user saves in Writer, then closes it.
    const QByteArray changed = makeDocx(paragraph(textRun(QStringLiteral("Final"))));
    {
        QFile f(workFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(changed);
    }
    // Saving alone does not end the edit; the callback waits for the process to finish.
    EXPECT_FALSE(called);
    // Ends every started fake process, as if the user closed Writer.
    runner.finishAll();
    EXPECT_TRUE(called);
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(*edited, changed);
    // The work copy is removed once its bytes are handed back, and editing is over.
    EXPECT_FALSE(QFile::exists(workFile));
    EXPECT_FALSE(office.editing());
}

// A template saved by the service is read back with no conversion run and holds no fields.
TEST_F(OfficeServiceTest, ANewEmptyTemplateIsWritten)
{
    const QString path = dir.filePath(QStringLiteral("New Precedent.dot"));
    ASSERT_TRUE(office.saveNewTemplate(path));
    auto doc = office.newFromTemplate(path);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->fieldCount(), 0);
    EXPECT_EQ(runner.runCount(), 0);
}

// The folder and its subfolders are made owner-only (mode 700) and owned by the user; each work
// file goes when its guard ends, and the folder when it does.
TEST(WorkFolder, IsPrivateAndRemovedAfterUse)
{
    QString path;
    {
        WorkFolder folder;
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, getuid());
        const QString sub = folder.makeSubFolder(QStringLiteral("x"));
        ASSERT_EQ(stat(QFile::encodeName(sub).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        {
            // ScopedWorkFile deletes the file at the end of this block, which the check after it
            // shows.
            ScopedWorkFile f(folder.uniqueFilePath(QStringLiteral("letter"), QStringLiteral(".docx")));
            QFile file(f.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            EXPECT_TRUE(QFile::exists(f.path()));
            path = f.path();
        }
        EXPECT_FALSE(QFile::exists(path));
        path = folder.path();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The real LibreOffice: an old .doc template is read through a conversion, its
// form field is merged and the letter becomes a PDF.
TEST(LibreOfficeIntegration, ConvertsAnOldWordFileAndMakesAPdf)
{
    // Skipped, not failed, where LibreOffice is missing, since this test runs the real program.
    if (!LibreOffice::installed())
        GTEST_SKIP() << "soffice is not installed (scripts/install-deps.sh installs LibreOffice Writer)";
    QTemporaryDir dir;
    QProcessRunner runner;
    print::MemoryPrintSink sink;
    WorkFolder work(dir.path());
    WindowPdfPreviewer previewer;
    LibreOfficeOptions o;
    o.profileDir = dir.filePath(QStringLiteral("profile"));
    OfficeService office(runner, sink, work, previewer, o);

    // Make the .doc fixture with LibreOffice itself from a small .docx.
    const QString docxPath = dir.filePath(QStringLiteral("fixture.docx"));
    {
        QFile f(docxPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeDocx(paragraph(textRun(QStringLiteral("Pay ")) + formTextField(QStringLiteral("Text1"), QStringLiteral("(Payee:30)"))
                                   + textRun(QStringLiteral(" the sum")))));
    }
    // The runner is called directly to turn the .docx fixture into an old Word 97 .doc, with a
    // three-minute limit.
    const ProcessResult made = runner.run(QStringLiteral("soffice"),
                                          {QStringLiteral("-env:UserInstallation=file://") + o.profileDir, QStringLiteral("--headless"),
                                           QStringLiteral("--convert-to"), QStringLiteral("doc:MS Word 97"),
                                           QStringLiteral("--outdir"), dir.path(), docxPath},
                                          180000);
    const QString docPath = dir.filePath(QStringLiteral("fixture.doc"));
    ASSERT_TRUE(made.ok() && QFile::exists(docPath)) << made.output.toStdString();
    // Makes sure the fixture really is the old format, so the service's conversion path is the one
    // tested.
    ASSERT_EQ(officeFileKindOfFile(docPath), OfficeFileKind::OleWord);

    QString error;
    auto doc = office.newFromTemplate(docPath, &error);
    ASSERT_TRUE(doc.has_value()) << error.toStdString();
    ASSERT_EQ(doc->fieldCount(), 1);
    EXPECT_EQ(doc->fields()[0].text, QStringLiteral("(Payee:30)"));
    EXPECT_EQ(doc->fields()[0].kind, FieldKind::FormText);
    ASSERT_TRUE(doc->replaceField(0, QStringLiteral("Test Payee")));
    EXPECT_TRUE(doc->plainText().contains(QStringLiteral("Pay Test Payee the sum")));

    auto pdf = office.toPdf(*doc, &error);
    ASSERT_TRUE(pdf.has_value()) << error.toStdString();
    EXPECT_TRUE(pdf->startsWith("%PDF"));
    // Converting to PDF leaves nothing in the work folder.
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // The merged letter in the program's own preview window.
    ASSERT_TRUE(office.preview(*doc, QStringLiteral("Letter"), {}, &error)) << error.toStdString();
    // The service gives no handle to its window, so the visible one is found among the top-level
    // widgets.
    QPointer<PdfPreviewWindow> window;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PdfPreviewWindow*>(w); p && p->isVisible())
            window = p;
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pageCount(), 1);
    EXPECT_EQ(window->lbl_Page->text(), QStringLiteral("Page 1 of 1"));
    window->btn_Close->click();
    // Close schedules deletion; posting the deferred deletes makes it happen so the QPointer
    // clears.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}
