// Raw printing: one job with exactly the given bytes, its three messages, and
// a job that fails part way is cancelled.
#include "platform/print/cups_print_sink.h"
#include "platform/print/folder_print_sink.h"
#include "support/memory_print_sink.h"
#include "printing/raw_printer.h"
#include "printing/raw_printing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;
using print::MemoryPrintSink;

namespace {
// Runs f and returns the message of the print error it throws, or an empty string if it throws
// none. The name-error catch is tried first, so the flag is true for ERAWPrintErrorPrinterName and
// false for any other ERAWPrintError. The flag is left untouched when nothing is thrown, and other
// exception types pass straight through.
QString errorOf(const std::function<void()>& f, bool* printerName = nullptr)
{
    try {
        f();
    } catch (const ERAWPrintErrorPrinterName& e) {
        if (printerName)
            *printerName = true;
        return e.message();
    } catch (const ERAWPrintError& e) {
        if (printerName)
            *printerName = false;
        return e.message();
    }
    return {};
}
} // namespace

TEST(PrintRaw, SendsExactlyTheBytesAsOneRawJob)
{
    MemoryPrintSink sink;
    // The explicit length keeps the embedded NUL and the bytes after it, so the check below proves
    // control bytes, 0x00 and 0xff reach the job unchanged.
    const QByteArray data("\x1b@Line 1\r\n\x0c\x00\xff", 14);
    PrintRaw(sink, QStringLiteral("Dot Matrix"), QString(), data);
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, QStringLiteral("Dot Matrix"));
    EXPECT_EQ(sink.jobs[0].title, QString());
    EXPECT_EQ(sink.jobs[0].format, print::JobFormat::Raw);
    EXPECT_EQ(sink.jobs[0].data, data);
    EXPECT_EQ(sink.jobs[0].state, MemoryPrintSink::JobState::Finished);
    // The printer is closed exactly once after a successful job.
    EXPECT_EQ(sink.closeCount, 1);

    // An empty name means the default printer.
    sink.defaultName = QStringLiteral("Default Queue");
    PrintRaw(sink, QString(), QStringLiteral("Receipt"), "x");
    EXPECT_EQ(sink.jobs.back().printer, QStringLiteral("Default Queue"));
}

TEST(PrintRaw, MessagesAndCancelledJobs)
{
    MemoryPrintSink sink;
    // The flag is reused across the calls below; each errorOf that catches an error overwrites it.
    bool nameError = false;
    // With no default name and no printers set on the sink, an empty printer name fails as a name
    // error.
    EXPECT_EQ(errorOf([&] { PrintRaw(sink, QString(), QStringLiteral("T"), "x"); }, &nameError),
              QStringLiteral("No default printer found."));
    EXPECT_TRUE(nameError);

    // Once the sink knows printers, an unknown name is refused before any job is created, so jobs
    // stays empty.
    sink.printers = {QStringLiteral("Known")};
    EXPECT_EQ(errorOf([&] { PrintRaw(sink, QStringLiteral("Lost"), QStringLiteral("T"), "x"); }, &nameError),
              QStringLiteral("The printer \"Lost\" is not available."));
    EXPECT_TRUE(nameError);
    EXPECT_TRUE(sink.jobs.empty());

    // A write that fails part way: the job is cancelled, never ended.
    sink.failWriteAfter = 3;
    // With failWriteAfter at 3, the six-byte write fails part way, so an error is reported for
    // this job.
    EXPECT_EQ(errorOf([&] { PrintRaw(sink, QStringLiteral("Known"), QStringLiteral("Cheque 12"), "abcdef"); }, &nameError),
              QStringLiteral("Error printing the document \"Cheque 12\"."));
    // A failed write is a general print error, not a name error.
    EXPECT_FALSE(nameError);
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].state, MemoryPrintSink::JobState::Cancelled);
    // The printer is still closed once, even though the job failed.
    EXPECT_EQ(sink.closeCount, 1);

    // Setting -1 turns off the write failure, so only the start failure, and later only the finish
    // failure, causes the error.
    sink.failWriteAfter = -1;
    sink.failStart = true;
    EXPECT_FALSE(errorOf([&] { PrintRaw(sink, QStringLiteral("Known"), QString(), "abc"); }).isEmpty());
    EXPECT_EQ(sink.jobs.back().state, MemoryPrintSink::JobState::Cancelled);
    sink.failStart = false;
    sink.failFinish = true;
    EXPECT_FALSE(errorOf([&] { PrintRaw(sink, QStringLiteral("Known"), QString(), "abc"); }).isEmpty());
    EXPECT_EQ(sink.jobs.back().state, MemoryPrintSink::JobState::Cancelled);
    // None of the jobs in this test reached Finished.
    EXPECT_EQ(sink.finishedCount(), 0);
}

TEST(TRAWPrinter, StatesAndClosing)
{
    MemoryPrintSink sink;
    {
        TRAWPrinter p(sink);
        // The states seen here are 0 with no printer open, 1 with a printer open, and 2 while a
        // document is running.
        EXPECT_EQ(p.state(), 0);
        EXPECT_TRUE(p.PrinterName.isEmpty());
        // Closing a printer that was never opened still reports success.
        EXPECT_TRUE(p.CloseRawPrinter());
        p.PrinterName = QStringLiteral("P");
        ASSERT_TRUE(p.OpenRawPrinter());
        EXPECT_EQ(p.state(), 1);
        ASSERT_TRUE(p.StartRawDocument());
        EXPECT_EQ(p.state(), 2);
        ASSERT_TRUE(p.WriteRaw("abc"));
        ASSERT_TRUE(p.EndRawDocument());
        // Ending the document returns to state 1, so a second document can start on the same open
        // printer.
        EXPECT_EQ(p.state(), 1);
        ASSERT_TRUE(p.StartRawDocument());
        ASSERT_TRUE(p.WriteRaw("half"));
        // Left running: the owner's end cancels the job and closes the printer.
    }
    ASSERT_EQ(sink.jobs.size(), 2u);
    EXPECT_EQ(sink.jobs[0].state, MemoryPrintSink::JobState::Finished);
    EXPECT_EQ(sink.jobs[1].state, MemoryPrintSink::JobState::Cancelled);
    // The printer is closed once, after both documents.
    EXPECT_EQ(sink.closeCount, 1);
}

TEST(PrintRaw, PrinterNameFromDevice)
{
    // The name is the text before the first comma, with leading spaces trimmed; ",x" yields an
    // empty name.
    EXPECT_EQ(PrinterNameFromDevice(QStringLiteral("  HP LaserJet,winspool,LPT1:")), QStringLiteral("HP LaserJet"));
    EXPECT_EQ(PrinterNameFromDevice(QStringLiteral("Epson LQ")), QStringLiteral("Epson LQ"));
    EXPECT_EQ(PrinterNameFromDevice(QStringLiteral(",x")), QString());
}

TEST(PrintSinks, TheFolderSinkIsChosenOnlyByALocalSetting)
{
    QTemporaryDir dir;
    // With the variable unset and no folder given, the factory returns the CUPS sink.
    qunsetenv("QUILLMAR_RAW_PRINT_DIR");
    EXPECT_NE(dynamic_cast<print::CupsPrintSink*>(print::makeLocalPrintSink().get()), nullptr);

    auto sink = print::makeLocalPrintSink(dir.path());
    auto* folder = dynamic_cast<print::FolderPrintSink*>(sink.get());
    ASSERT_NE(folder, nullptr);
    // A printer name is only part of the file name; it never leads out of the folder.
    PrintRaw(*sink, QStringLiteral("../../etc/Dot Matrix"), QString(), "raw bytes\f");
    const QFileInfo out(folder->lastFile());
    // Absolute paths are compared so that the form of dir.path() does not matter.
    EXPECT_EQ(out.absolutePath(), QDir(dir.path()).absolutePath());
    QFile f(out.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("raw bytes\f"));

    // The environment variable alone also selects the folder sink. It is unset afterwards so later
    // tests in this process get the default sink.
    qputenv("QUILLMAR_RAW_PRINT_DIR", dir.path().toLocal8Bit());
    EXPECT_NE(dynamic_cast<print::FolderPrintSink*>(print::makeLocalPrintSink().get()), nullptr);
    qunsetenv("QUILLMAR_RAW_PRINT_DIR");
}
