/*
 * Builds the parameter lists for the office's reports and launches each one through ShowReport or
 * ShowReportFile. Most launchers first read the CONTROL row in a read-only transaction to get the
 * company name and the stored printer. They prefer the workstation's printer over that stored one,
 * then pass a ReportLaunch copied from the ReportContext. A db::DbError thrown inside such a
 * launch is caught by guarded, shown as an error, and turned into a nullptr result.
 * launchMainWindowReport maps a main window handler name to one of these launchers, using
 * programReportContext, whose present leaves placing the window to the caller.
 */
#include "office/report_launchers.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/file_queries.h"
#include "platform/text/dates.h"

#include "platform/db/control_lock.h"
#include "platform/text/format.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace qm::trust {

using report::ReportParam;
using report::ReportParams;

// Only trimming decides blankness, so a workstation name of spaces falls back to the office's. For
// example, ("  ", " Office ") gives "Office". The name returned is always trimmed.
QString resolvePrinter(const QString& workstationName, const QString& controlName)
{
    const QString w = workstationName.trimmed();
    return w.isEmpty() ? controlName.trimmed() : w;
}

// The name is later matched without regard to case in the reports folder by resolveReportFile. A
// value outside the switch gives an empty name.
QString standardReportFile(StandardReport r)
{
    switch (r) {
    case StandardReport::OutstandingBalances:
        return QStringLiteral("OutsBal.rpt");
    case StandardReport::OverdrawnAccounts:
        return QStringLiteral("OverDrawn.rpt");
    case StandardReport::LedgerActivity:
        return QStringLiteral("Activity.rpt");
    case StandardReport::ChequeRegister:
        return QStringLiteral("DrawnCheques.rpt");
    case StandardReport::ReceiptSummary:
        return QStringLiteral("Receipts.rpt");
    case StandardReport::JournalReport:
        return QStringLiteral("Journals.rpt");
    case StandardReport::ZeroBalances:
        return QStringLiteral("ZeroBal.rpt");
    case StandardReport::FilesOpenedByDate:
        return QStringLiteral("FilesOpenedByDate.rpt");
    case StandardReport::LettersCreatedByDate:
        return QStringLiteral("LettersCreatedByDate.rpt");
    case StandardReport::DocumentsReceived:
        return QStringLiteral("DocsReceived.rpt");
    case StandardReport::DocumentsSent:
        return QStringLiteral("DocsSent.rpt");
    }
    return {};
}

// The report binds parameters by position, so the company name must sit where the enum's comments
// put it. For example, LedgerActivity yields prompted, prompted, company, and FilesOpenedByDate
// yields company followed by three prompted ones.
ReportParams standardReportParams(StandardReport r, const QString& companyName)
{
    const ReportParam p = ReportParam::prompted();
    const ReportParam c = ReportParam::set(companyName);
    switch (r) {
    case StandardReport::OutstandingBalances:
    case StandardReport::OverdrawnAccounts:
    case StandardReport::ZeroBalances:
        return {p, c};
    case StandardReport::LedgerActivity:
    case StandardReport::ChequeRegister:
    case StandardReport::ReceiptSummary:
    case StandardReport::JournalReport:
    case StandardReport::DocumentsReceived:
    case StandardReport::DocumentsSent:
        return {p, p, c};
    case StandardReport::FilesOpenedByDate:
        return {c, p, p, p};
    case StandardReport::LettersCreatedByDate:
        return {c, p, p};
    }
    return {};
}

ReportParams depositSlipParams(const QVariantMap& control)
{
    ReportParams out;
    // A missing or null column becomes an empty string.
    auto text = [&](const char* column) {
        const QVariant v = control.value(QLatin1String(column));
        return v.isNull() ? QString() : v.toString();
    };
    for (const char* column : {"COMPANYNAME", "ADDRESS1", "ADDRESS2", "SUBURB", "STATE", "POSTCODE", "VOICE"})
        out << ReportParam::set(text(column));
    // The slip number goes through toInt, so "00042" is sent as "42" and a missing or non-numeric
    // value is sent as "0". The list always holds eleven parameters: seven address fields, the
    // number, then three bank fields.
    out << ReportParam::set(QString::number(control.value(QStringLiteral("DEPOSITSLIPNUMBER")).toInt()));
    for (const char* column : {"TRUSTBANK1TITLE", "TRUSTBANK1BSB", "TRUSTBANK1ACCOUNTNO"})
        out << ReportParam::set(text(column));
    return out;
}

ReportParams ledgerParams(const QDate& first, const QDate& last, const QString& fileNo, const QString& side,
                          const QList<LedgerClient>& clients, const QString& companyName)
{
    // Every client's mailing name is joined, so "A Smith" and "B Jones" become "A Smith & B
    // Jones". Only the first client supplies the address.
    QStringList names;
    for (const auto& c : clients)
        names << c.mailingName.trimmed();
    QString address, locality;
    // With no clients, address and locality stay empty, but the list still has eleven entries.
    if (!clients.isEmpty()) {
        const LedgerClient& c = clients.first();
        address = c.address1.trimmed() + QLatin1Char(' ') + c.address2.trimmed();
        locality = c.suburb.trimmed() + QLatin1Char(' ') + c.state.trimmed() + QLatin1Char(' ') + c.postcode.trimmed();
    }
    // The three trailing empty strings keep the count at the eleven the report expects.
    return {ReportParam::set(report::reportDate(first)),
            ReportParam::set(report::reportDate(last)),
            ReportParam::set(fileNo.trimmed()),
            ReportParam::set(side),
            ReportParam::set(names.join(QStringLiteral(" & "))),
            ReportParam::set(address),
            ReportParam::set(locality),
            ReportParam::set(companyName),
            ReportParam::set(QString()),
            ReportParam::set(QString()),
            ReportParam::set(QString())};
}

ReportParams fileNotesParams(const QString& currentFileNo) { return {ReportParam::set(currentFileNo)}; }

ReportParams dailyAgendaParams(bool withCompleted, bool everyAuthor, const QString& author)
{
    // The author is passed even when everyAuthor is true, so the report decides which filter
    // applies.
    const auto flag = [](bool on) { return ReportParam::set(on ? QStringLiteral("T") : QStringLiteral("F")); };
    return {flag(withCompleted), flag(everyAuthor), ReportParam::set(author)};
}

namespace {

// The company and printer come from CONTROL. The whole row is kept because the deposit slip reads
// more of its columns.
struct Office {
    QString company;
    QString printer;
    QVariantMap control;
};

// The transaction is committed before any value is extracted. A database failure propagates to the
// caller, which is guarded in every launcher that calls this.
Office readOffice(const ReportContext& ctx)
{
    db::Transaction tx(ctx.conn, db::TxKind::ReadOnly);
    Office o;
    o.control = db::readControlRow(tx);
    tx.commit();
    o.company = o.control.value(QStringLiteral("COMPANYNAME")).toString();
    o.printer = o.control.value(QStringLiteral("REPORTPRINTER")).toString();
    return o;
}

// The printer is passed separately because most callers resolve it first, while the file notes
// list passes it empty so the report's own printer is used.
ReportLaunch launchOf(const ReportContext& ctx, const QString& printer)
{
    ReportLaunch l;
    l.conn = ctx.conn;
    l.reportsDir = ctx.reportsDir;
    l.printer = printer;
    l.shortDateFormat = ctx.shortDateFormat;
    l.owner = ctx.owner;
    l.present = ctx.present;
    return l;
}

// A failure before the report window exists is shown as the launcher's own.
template <typename F>
Tfrm_Report* guarded(F f)
{
    // Only db::DbError is caught here. Any other exception passes through to the caller.
    try {
        return f();
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
    return nullptr;
}

} // namespace

Tfrm_Report* launchStandardReport(StandardReport r, const ReportContext& ctx)
{
    return guarded([&] {
        const Office o = readOffice(ctx);
        return ShowReport(launchOf(ctx, resolvePrinter(ctx.reportPrinter, o.printer)), standardReportFile(r),
                          standardReportParams(r, o.company));
    });
}

Tfrm_Report* launchDepositSlip(const ReportContext& ctx)
{
    return guarded([&] {
        const Office o = readOffice(ctx);
        return ShowReport(launchOf(ctx, resolvePrinter(ctx.reportPrinter, o.printer)), QStringLiteral("DepositSlip.rpt"),
                          depositSlipParams(o.control));
    });
}

// Two read-only transactions are used: readOffice's own, then one for the file's clients and its
// posting period. The period is worked out against today's date from Clock.
Tfrm_Report* launchClientLedger(const ReportContext& ctx, const QString& currentFileNo)
{
    return guarded([&] {
        const Office o = readOffice(ctx);
        db::Transaction tx(ctx.conn, db::TxKind::ReadOnly);
        const QList<LedgerClient> clients = readFileClients(tx, currentFileNo);
        const auto [first, last] = filePostingPeriod(tx, currentFileNo, Clock::instance().now().date());
        tx.commit();
        return ShowReport(launchOf(ctx, resolvePrinter(ctx.reportPrinter, o.printer)), QStringLiteral("Ledger.rpt"),
                          ledgerParams(first, last, currentFileNo, QStringLiteral("Vendor"), clients, o.company));
    });
}

// This launcher neither reads CONTROL nor uses guarded. The empty printer makes the report fall
// back to its own.
Tfrm_Report* launchFileNotesList(const ReportContext& ctx, const QString& currentFileNo)
{
    // This report keeps the printer stored with it.
    return ShowReport(launchOf(ctx, QString()), QStringLiteral("FileNotesAgenda.rpt"), fileNotesParams(currentFileNo));
}

Tfrm_Report* launchDailyAgendaList(const ReportContext& ctx, bool withCompleted, bool everyAuthor,
                                   const QString& author)
{
    return guarded([&] {
        const Office o = readOffice(ctx);
        return ShowReport(launchOf(ctx, resolvePrinter(ctx.reportPrinter, o.printer)), QStringLiteral("DailyAgenda.rpt"),
                          dailyAgendaParams(withCompleted, everyAuthor, author));
    });
}

void presentAsMdiChild(QWidget* window, Tfrm_Report* report)
{
    // The MDI area is found only when the window's parent is a QMdiSubWindow. Otherwise, or when
    // window is null, the report becomes a separate top-level window owned by window.
    auto* frame = window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area) {
        report->setParent(window, Qt::Window);
        report->show();
        return;
    }
    QMdiSubWindow* sub = area->addSubWindow(report);
    // The sub-window frame is deleted on close, matching the report's own WA_DeleteOnClose.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    // In front of the window it came from, and the active one.
    area->setActiveSubWindow(sub);
}

Tfrm_Report* textReportWindow(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Prompter::instance().error(QStringLiteral("The report ") + QDir::toNativeSeparators(path) +
                                   QStringLiteral(" could not be opened: ") + file.errorString());
        return nullptr;
    }
    report::ReportData data;
    data.reportFile = path;
    data.title = QFileInfo(path).fileName();
    // Splitting text that ends in a newline leaves an empty last element, which is dropped. For
    // example, "a\nb\n" gives ["a", "b"], while a line that is blank in the middle is kept.
    data.textLines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!data.textLines.isEmpty() && data.textLines.back().isEmpty())
        data.textLines.removeLast();
    // The connection comes from the data module when it exists. The window carries no printer name
    // and frees itself when closed.
    auto* window = new Tfrm_Report(dm ? dm->dbQuillMar : nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showReports(path, QString(), {data});
    return window;
}

Tfrm_Report* launchSavedReport(const ReportContext& ctx, const QString& serverHome)
{
    QString home = serverHome.trimmed();
    // Trailing separators are stripped, but one character is always kept, so "/" stays "/" and
    // "S:\Quill\" becomes "S:\Quill".
    while (home.size() > 1 && (home.endsWith(QLatin1Char('\\')) || home.endsWith(QLatin1Char('/'))))
        home.chop(1);
    const QString start = QDir(home).filePath(QStringLiteral("SavedReports"));
    const QString path = Prompter::instance().openFileName(QStringLiteral("Select a saved report"), start,
                                                           QStringLiteral("Quillmar Report (*.RPT *.rpt)"));
    // Cancelling the file dialog returns before any database read.
    if (path.isEmpty())
        return nullptr;
    return guarded([&] {
        const Office o = readOffice(ctx);
        return ShowReportFile(launchOf(ctx, resolvePrinter(ctx.reportPrinter, o.printer)), path, {});
    });
}

ReportContext programReportContext(QWidget* owner)
{
    ReportContext ctx;
    // The connection is null when there is no data module.
    ctx.conn = dm ? dm->dbQuillMar : nullptr;
    ctx.reportsDir = globals::ReportsDir;
    ctx.reportPrinter = globals::ReportPrinter;
    ctx.shortDateFormat = text::shortDateFormat();
    ctx.owner = owner;
    // Because present is set, openWindow neither parents nor shows the window. The caller must
    // place it, for example with presentAsMdiChild, or it stays hidden.
    ctx.present = [](Tfrm_Report*) {}; // the caller shows it (an MDI child)
    return ctx;
}

Tfrm_Report* launchMainWindowReport(const QString& handler, QWidget* owner)
{
    // The map is built once, on the first call.
    static const QMap<QString, StandardReport> standard = {
        {QStringLiteral("OutstandingBalances1Click"), StandardReport::OutstandingBalances},
        {QStringLiteral("OverdrawnAccounts1Click"), StandardReport::OverdrawnAccounts},
        {QStringLiteral("LedgerActivityReport1Click"), StandardReport::LedgerActivity},
        {QStringLiteral("ChequeRegister1Click"), StandardReport::ChequeRegister},
        {QStringLiteral("ReceiptSummaryReport1Click"), StandardReport::ReceiptSummary},
        {QStringLiteral("JournalReport1Click"), StandardReport::JournalReport},
        {QStringLiteral("ZeroBalances1Click"), StandardReport::ZeroBalances},
        {QStringLiteral("FilesOpenByType1Click"), StandardReport::FilesOpenedByDate},
        {QStringLiteral("LettersCreatedByDateByTime1Click"), StandardReport::LettersCreatedByDate},
    };
    const ReportContext ctx = programReportContext(owner);
    // The deposit slip and the saved reports have their own launchers, so they are checked before
    // the map. An unknown handler returns nullptr without creating a window.
    if (handler == QLatin1String("BankDepositSlip1Click"))
        return launchDepositSlip(ctx);
    if (handler == QLatin1String("OpenSavedReports1Click"))
        return launchSavedReport(ctx, globals::ServerHome);
    const auto it = standard.find(handler);
    if (it == standard.end())
        return nullptr;
    return launchStandardReport(*it, ctx);
}

} // namespace qm::trust
