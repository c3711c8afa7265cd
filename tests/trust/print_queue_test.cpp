// Printing to a real CUPS queue: the private scheduler of the test run, whose
// queue writes each job to a file. A cheque goes raw, byte for byte; a report
// goes as a PDF of all its pages.
#include "platform/print/cups_print_sink.h"
#include "platform/report/report_data.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/report/report_renderer.h"
#include "support/scripted_prompter.h"
#include "support/fake_office_print_services.h"
#include "support/test_servers.h"
#include "trust/cheque_print.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

int activeJobs(const QString& queue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n;
}

// What the queue wrote once its jobs are done. A busy machine's queue may
// take minutes to convert a report: only a queue stuck for five minutes fails
// the test.
QByteArray printed(const test::PrintQueue& queue)
{
    const QDeadlineTimer deadline(300000);
    while (activeJobs(queue.name) > 0 && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(activeJobs(queue.name), 0) << "the queue did not finish its jobs in five minutes";
    QFile f(queue.output);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

report::ReportData trustReport()
{
    report::ReportData d;
    d.title = QStringLiteral("Trust Ledger Listing");
    d.company = QStringLiteral("Test Office");
    d.columns = {{QStringLiteral("File"), QStringLiteral("left"), 10, false},
                 {QStringLiteral("Amount"), QStringLiteral("right"), 12, true}};
    for (int i = 1; i <= 150; ++i) {
        report::ReportRow r;
        r.cells = {QString::number(i), QStringLiteral("$%1.00").arg(i)};
        r.cents = {std::nullopt, qint64(i) * 100};
        d.rows.push_back(r);
    }
    d.detailCount = 150;
    d.printedAt = QDateTime(QDate(2026, 7, 15), QTime(9, 30));
    return d;
}

} // namespace

TEST(PrintQueue, ChequeRawAndReportAsPdf)
{
    QString why;
    const auto queue = test::printQueue(&why);
    if (!queue)
        GTEST_SKIP() << why.toStdString();

    // A text cheque with printer codes and bytes no text filter would keep.
    QTemporaryDir dir;
    const QByteArray templ =
        QByteArray("\x1b@Pay (Payee)|\r\n (AmountInWords)\r\n (AmountInWords2)\x0c") + QByteArray("\x00\xff", 2);
    QFile t(dir.filePath("cheque.txt"));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(templ);
    t.close();
    print::CupsPrintSink sink;
    test::FakeOfficePrintServices printing{sink};
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    prompter.answer(BtnYes);
    const ChequeValues cheque = ChequeValues::testValues(QDate(2024, 3, 5), false);
    const TemplatePrintSetup setup{QString(), queue->name, "T", t.fileName(), "F", QString()};

    QFile::remove(queue->output);
    ASSERT_EQ(printCheque(setup, cheque, printing.services), PrintOutcome::Printed) << prompter.texts().join('|').toStdString();
    const QByteArray expected = FillChequeText(templ, cheque).text;
    ASSERT_TRUE(expected.startsWith("\x1b@PayTest Payee"));
    EXPECT_EQ(printed(*queue), expected);

    // The report through the program's printer path (Qt's CUPS support).
    const report::ReportRenderer r(trustReport());
    ASSERT_GT(r.pageCount(), 1);
    QFile::remove(queue->output);
    ASSERT_NO_THROW(report::printReport(r, queue->name));
    const QByteArray pdf = printed(*queue);
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << pdf.left(40).toStdString();
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
    EXPECT_EQ(QString::fromLatin1(pdf).count(page), r.pageCount());
}
