// Start-up, the file search and a file window on a large office against a
// small one. The large office has 10,000 files, 20,000 clients with 5 KB of
// NOTES each, 15,000 postcodes and 2,000,000 ledger rows; the small one a
// hundredth of each (100 files). Both are made once and cached in --data=DIR
// (else $QUILLMAR_BENCH_DATA, else /tmp/quillmar-bench); making the large one
// takes a few minutes.
//
// Each office is measured in processes of its own (peak memory belongs to a
// process), several times, alternating; the medians are printed with the
// large office's ratio to the small one's and the goal each ratio is held to.
//
//   office_size_bench [--data=DIR] [--runs=N]
//   office_size_bench --measure=DATABASE   (one measuring process)
#include "core/data_module.h"
#include "core/file_pickers.h"
#include "core/globals.h"
#include "core/main_form.h"
#include "core/net_connection.h"
#include "core/search_file_dialog.h"
#include "core/window_registry.h"
#include "files/file_window.h"
#include "files/register_file_windows.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "platform/db/schema.h"
#include "platform/ui/data_grid.h"
#include "trust/register_trust_windows.h"

#include "ledger_bench_data.h"
#include "quiet_prompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

using namespace qm;

namespace {

// The size of one generated office: `name` goes into the cached database's file name and the
// progress log, and each count sets how many rows `fill` writes to that table.
struct Office {
    const char* name;
    int files;
    int clients;
    int postcodes;
    int ledgerRows;
};

// Each count of the small office is a hundredth of the large one's (100 against 10,000 files,
// 20,000 against 2,000,000 ledger rows), so the printed ratios compare a hundredfold growth.
constexpr Office kSmall{"small", 100, 200, 150, 20000};
constexpr Office kLarge{"large", 10000, 20000, 15000, 2000000};

// Each EXECUTE BLOCK runs its whole loop inside the server with the count as its only parameter,
// so no row crosses the client; each block is committed before the next begins.
void fill(db::Transaction& tx, const Office& o)
{
    // Runs one block with its parameters, then commits.
    auto block = [&](const QString& body, const QVariantList& params) {
        db::exec(tx, body, params);
        tx.commit();
    };
    std::fprintf(stderr, "  clients\n");
    // 5 KB of notes a client.
    block(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                         "WHILE (I <= N) DO BEGIN "
                         "INSERT INTO CLIENT (NUMBER, LASTNAME, FIRSTNAME, CTYPE, NOTES) VALUES "
                         "(LPAD(:I, 10), 'Client' || :I, 'First', 0, RPAD('Notes of client ' || :I || '. ', 5120, "
                         "'The client called about the settlement. ')); "
                         "I = I + 1; END END"),
          {o.clients});
    std::fprintf(stderr, "  files\n");
    block(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                         "WHILE (I <= N) DO BEGIN "
                         "INSERT INTO TFILE (FILENUMBER, FILEPREFIX, MAINVCLIENT, MAINVLASTNAME, NOOFCLIENTS, "
                         "TRANCODE, TRANDESCRIPTION, STATUS, REFERENCE, DATE_OPENED, OPENEDBY) VALUES "
                         "(LPAD(:I, 10), 'F', LPAD(CAST(:I + :I - 1 AS INTEGER), 10), 'Client' || CAST(:I + :I - 1 AS INTEGER), 2, 'TR', "
                         "'Trust Account', 'Open', 'Ref ' || :I, '2024-01-01', 'Administrator'); "
                         "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (LPAD(:I, 10), LPAD(CAST(:I + :I - 1 AS INTEGER), 10), 1); "
                         "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (LPAD(:I, 10), LPAD(CAST(:I + :I AS INTEGER), 10), 2); "
                         "I = I + 1; END END"),
          {o.files});
    std::fprintf(stderr, "  postcodes\n");
    // LPAD with '0' makes five-digit postcodes: 42 becomes '00042'.
    block(QStringLiteral("EXECUTE BLOCK (N INTEGER = ?) AS DECLARE I INTEGER = 1; BEGIN "
                         "WHILE (I <= N) DO BEGIN "
                         "INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE, COUNTRY) VALUES "
                         "(LPAD(:I, 5, '0'), 'Suburb ' || :I, 'NSW', 'Australia'); "
                         "I = I + 1; END END"),
          {o.postcodes});
    std::fprintf(stderr, "  ledger\n");
    // Rows spread over the files (each file gets rows/files of them).
    for (int from = 1; from <= o.ledgerRows; from += 200000) {
        const int to = std::min(o.ledgerRows, from + 199999);
        block(QStringLiteral("EXECUTE BLOCK (A INTEGER = ?, B INTEGER = ?, F INTEGER = ?) AS "
                             "DECLARE I INTEGER; BEGIN I = A; "
                             "WHILE (I <= B) DO BEGIN "
                             "INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, DETAILS, "
                             "DB_AMOUNT, CR_AMOUNT, LTYPE) VALUES (:I, LPAD(CAST(MOD(:I, :F) + 1 AS INTEGER), 10), '', "
                             "DATEADD(MOD(:I, 700) DAY TO CAST('2023-01-01' AS TIMESTAMP)), 'Bench', :I, 'Payee', "
                             "'Details', 0, MOD(:I, 5000) + 0.25, 'MR'); "
                             "I = I + 1; END END"),
              {from, to, o.files});
        std::fprintf(stderr, "    %d\n", to);
    }
    // Records the highest ledger SEQNO and file number just written.
    db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = ?, LASTFILENO = ?"), {o.ledgerRows, o.files});
    db::exec(tx, QStringLiteral("UPDATE LUSER SET LASTNAME = 'Admin', CONTACTINITIALS = 'AD'"));
    // The files above carry TRANCODE 'TR', which this row describes.
    db::exec(tx, QStringLiteral("INSERT INTO FILETRAN (TRANCODE, TRANDESCRIPTION, SIDEA) VALUES "
                                "('TR', 'Trust Account', 'Client')"));
    db::exec(tx, QStringLiteral("INSERT INTO FILETYPE (FILETYPE) VALUES ('Conveyancing')"));
    tx.commit();
}

// Made once and reused while the file exists; the rows are written under a `.partial` name,
// renamed only after `fill` has committed and the connection is detached, so an interrupted run
// leaves only the partial file, which the next run removes. The name holds the office, e.g.
// office-large-v4.fdb.
QString officeDatabase(const QString& dir, const Office& o, const QString& adminPassword)
{
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("office-%1-v4.fdb").arg(QLatin1String(o.name)));
    if (QFileInfo::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    std::fprintf(stderr, "Generating the %s office into %s\n", o.name, qPrintable(path));
    db::NewOfficeOptions n;
    n.path = partial;
    n.adminPassword = adminPassword;
    n.version = QStringLiteral(QUILLMAR_VERSION);
    auto conn = db::createOfficeDatabase(n);
    {
        db::Transaction tx(conn, db::TxKind::Snapshot);
        fill(tx, o);
    }
    conn->detach();
    QFile::rename(partial, path);
    return path;
}

// The process's peak resident memory in kB from the VmHWM line of /proc/self/status, e.g. "VmHWM:
// 123456 kB" gives 123456; -1 when the file cannot be opened or has no such line.
qint64 peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sorts its own copy; for an even count it takes the upper middle ({1, 2, 3, 4} gives 3), and for
// none it gives 0, which later makes that row's ratio 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Three passes, so that events posted while handling one pass are handled before the timer is
// read.
void pump()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// One measuring process: prints "name value" lines.
int measure(const QString& database)
{
    // The settings file goes into a temporary directory named by QUILLMAR_INI_DIR and points the
    // connection at `database` through the local protocol; the directory goes away when `ini` is
    // destroyed on return.
    QTemporaryDir ini;
    qputenv("QUILLMAR_INI_DIR", ini.path().toLocal8Bit());
    {
        QFile f(QDir(ini.path()).filePath(QStringLiteral("QUILLMAR.INI")));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=localhost\nServerPath=%1\n"
                               "ServerProtocol=cpLocal\n[Word]\nTempDocPath=%2/work/\n")
                    .arg(database, ini.path())
                    .toUtf8());
    }
    // Stays installed for the whole measurement; its `count` is printed if a file window fails to
    // open.
    bench::QuietPrompter prompter;
    ScopedPrompter scope(&prompter);
    globals::resetGlobals();
    registerTrustWindows();
    registerNotesEditor();
    dm = new Tdm;

    QElapsedTimer t;
    t.start();
    Tfrm_MainForm::Seams seams;
    // Constructing the main form is the timed start-up; DatabaseConnected, checked after it, tells
    // whether it reached the database.
    Tfrm_MainForm w(seams);
    const double startup = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!globals::DatabaseConnected) {
        std::fprintf(stderr, "not connected\n");
        return 1;
    }
    // Read straight after start-up, before the later measurements can raise the peak.
    const qint64 peak = peakKb();
    globals::CurrentUser = QStringLiteral("Administrator");

    // OpenMainTables again as at start-up: the tables closed and their
    // columns and keys to be read again (a new transaction does that); and
    // once more closed only, as a log-on after a log-off does.
    const QList<db::DataSet*> mainTables = {dm->tblFile,  dm->qry_Postcode,  dm->tblPFXref,
                                            dm->tblVFXref, dm->tblLetter,    dm->tblLGroup,
                                            dm->tblLetterVars, dm->tblNewClient, dm->tblUsers};
    // Five rounds of each; the medians are printed.
    std::vector<double> opens, reopens;
    for (int i = 0; i < 5; ++i) {
        for (db::DataSet* ds : mainTables)
            ds->setTransaction(ds->transaction());
        t.restart();
        w.OpenMainTables(false);
        opens.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        for (db::DataSet* ds : mainTables)
            ds->close();
        t.restart();
        w.OpenMainTables(false);
        reopens.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    // The file search: its first showing, then a typed number (the oldest
    // file, at the far end of the newest-first list).
    t.restart();
    // The time covers construction, showing and three passes of events.
    auto* search = new TDlg_SearchFile(&w);
    search->setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
    search->show();
    pump();
    const double searchShow = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.restart();
    search->srch_FileSearch->setText(QStringLiteral("1"));
    search->srch_FileSearchChange();
    pump();
    const double searchType = static_cast<double>(t.nsecsElapsed()) / 1e6;
    // runChild keeps only lines whose second field is a number, so this line is seen only when a
    // measuring process is run by hand.
    const QString typedTo = search->dxDBGrid1->currentValue(QStringLiteral("FILENUMBER")).toString();
    delete search;

    // Open Existing File and its file window, on files spread over the office.
    std::vector<double> windows;
    // Files at a quarter, half and three quarters of the count: 2,500, 5,000 and 7,500 in the
    // large office, 25, 50 and 75 in the small one; `std::max` keeps the number at least 1 when
    // there are fewer than four files.
    const int files = db::queryValue(*dm->defaultTx, QStringLiteral("SELECT COUNT(*) FROM TFILE")).toInt();
    for (int i = 1; i <= 3; ++i) {
        const QString number = QString::number(std::max(1, files * i / 4));
        // The picker answers with the chosen number at once, so OpenExistingFile shows no dialog.
        FilePickers::instance().openFileNumber = [number](QWidget*) { return std::optional<QString>(number); };
        t.restart();
        w.OpenExistingFile();
        pump();
        windows.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // No current transaction window means the file did not open; each text the prompter was
        // given is printed to show why.
        if (!trust::Tfrm_Transaction::current()) {
            std::fprintf(stderr, "no file window for %s\n", qPrintable(number));
            for (const auto& [text, n] : prompter.count)
                std::fprintf(stderr, "  said: %s\n", qPrintable(text));
            return 1;
        }
        // Closed before the next file, so each opening starts with no child window open.
        w.closeAllChildren();
        pump();
    }

    // One "name value" line per figure, the format runChild reads.
    std::printf("startup_ms %.3f\n", startup);
    std::printf("open_main_tables_ms %.3f\n", median(opens));
    std::printf("reopen_main_tables_ms %.3f\n", median(reopens));
    std::printf("peak_kb_after_startup %lld\n", static_cast<long long>(peak));
    std::printf("file_search_show_ms %.3f\n", searchShow);
    std::printf("file_search_type_ms %.3f\n", searchType);
    std::printf("file_search_typed_to '%s'\n", qPrintable(typedTo));
    std::printf("file_window_ms %.3f\n", median(windows));
    std::fflush(stdout);
    delete dm;
    dm = nullptr;
    return 0;
}

std::map<QString, double> runChild(const QString& program, const QString& database)
{
    // Runs this same program with --measure on the offscreen platform, so no display is needed;
    // its stderr is forwarded and it is waited for without a time limit.
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("--measure=") + database});
    p.waitForFinished(-1);
    std::map<QString, double> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) {
            bool ok = false;
            const double v = parts[1].toDouble(&ok);
            if (ok)
                out[QString::fromUtf8(parts[0])] = v;
        }
    }
    // A failure is reported but whatever was read is still returned; a figure that is missing from
    // every run gives a median of 0.
    if (p.exitCode() != 0 || out.empty())
        std::fprintf(stderr, "a measuring process failed (%d)\n", p.exitCode());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // A measuring process is recognised before any other argument is read, and only it builds a
    // widget QApplication.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--measure=", 10) == 0) {
            QApplication app(argc, argv);
            return measure(QString::fromLocal8Bit(argv[i] + 10));
        }
    int runs = 5;
    int out = 1;
    // --runs=N (at least 1, 5 by default) is taken out of the arguments before takeDataDir and the
    // application see them.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            runs = std::max(1, std::atoi(argv[i] + 7));
        else
            argv[out++] = argv[i];
    }
    argc = out;
    const QString dir = bench::takeDataDir(argc, argv);
    QCoreApplication app(argc, argv);
    const QString password = QStringLiteral("bench-admin");
    const QString small = officeDatabase(dir, kSmall, password);
    const QString large = officeDatabase(dir, kLarge, password);

    // Index 0 holds the small office's figures, 1 the large one's; each round measures the small
    // office first, then the large one.
    std::map<QString, std::vector<double>> figures[2];
    for (int r = 0; r < runs; ++r)
        for (int o = 0; o < 2; ++o)
            for (const auto& [name, value] : runChild(QCoreApplication::applicationFilePath(), o == 0 ? small : large))
                figures[o][name].push_back(value);

    // A goal of 0 means the row is printed without a goal or verdict.
    const struct {
        const char* name;
        const char* what;
        double goal;
    } rows[] = {
        {"open_main_tables_ms", "OpenMainTables (ms)", 2.0},
        {"reopen_main_tables_ms", "OpenMainTables, columns known (ms)", 0},
        {"peak_kb_after_startup", "peak memory after start-up (KB)", 1.5},
        {"file_search_show_ms", "file search, first showing (ms)", 2.0},
        {"file_search_type_ms", "file search, typed file number (ms)", 2.0},
        {"file_window_ms", "Open Existing File + file window (ms)", 1.5},
        {"startup_ms", "whole start-up, for reference (ms)", 0},
    };
    std::printf("%-42s %12s %12s %8s %6s\n", "median of each office's runs", "100 files", "10,000 files", "ratio",
                "goal");
    bool met = true;
    for (const auto& row : rows) {
        const double s = median(figures[0][QLatin1String(row.name)]);
        const double l = median(figures[1][QLatin1String(row.name)]);
        // E.g. 10 ms small and 15 ms large gives 1.50, within a goal of 2.0; a small figure of 0
        // gives 0.
        const double ratio = s > 0 ? l / s : 0;
        if (row.goal > 0) {
            // Both medians must be positive, so a figure missing from either office counts as
            // missed.
            const bool ok = s > 0 && l > 0 && ratio <= row.goal;
            met = met && ok;
            std::printf("%-42s %12.1f %12.1f %8.2f %5.1fx %s\n", row.what, s, l, ratio, row.goal, ok ? "met" : "MISSED");
        } else {
            std::printf("%-42s %12.1f %12.1f %8.2f\n", row.what, s, l, ratio);
        }
    }
    std::printf("runs per office: %d; goals %s\n", runs, met ? "met" : "missed");
    // The exit status is 0 whether or not the goals are met; the result is only in the printed
    // line.
    return 0;
}
