/*
 * Runs outside programs through QProcess behind a replaceable global: instance returns the
 * installed runner, or this file's QProcessRunner when none is installed. run and runWithInput
 * share one blocking helper that waits until the program ends or its time limit passes, while
 * start returns once the program has begun and reports its end from the event loop.
 */
#include "platform/office/process_runner.h"

#include <QProcess>

namespace qm::office {

namespace {
QProcessRunner g_real;
ProcessRunner* g_runner = nullptr;

ProcessResult runProcess(const QString& program, const QStringList& args, const QByteArray* input, int timeoutMs)
{
    ProcessResult r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args, input ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    // If the program does not start within 30 seconds, started stays false and output carries
    // QProcess's error text.
    if (!p.waitForStarted(30000)) {
        r.output = p.errorString().toUtf8();
        return r;
    }
    r.started = true;
    if (input) {
        p.write(*input);
        p.closeWriteChannel();
    }
    // On timeout the program is killed and given five more seconds, so output and exit status are
    // read after it has ended where possible.
    if (!p.waitForFinished(timeoutMs)) {
        r.timedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    r.output = p.readAll();
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    return r;
}
} // namespace

ProcessRunner& ProcessRunner::instance() { return g_runner ? *g_runner : g_real; }
void ProcessRunner::install(ProcessRunner* r) { g_runner = r; }

ProcessResult QProcessRunner::run(const QString& program, const QStringList& args, int timeoutMs)
{
    return runProcess(program, args, nullptr, timeoutMs);
}

ProcessResult QProcessRunner::runWithInput(const QString& program, const QStringList& args, const QByteArray& input,
                                           int timeoutMs)
{
    return runProcess(program, args, &input, timeoutMs);
}

bool QProcessRunner::start(const QString& program, const QStringList& args, std::function<void(int)> onFinished)
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::MergedChannels);
    // Output is read and dropped as it arrives, so a full pipe cannot stall the program.
    QObject::connect(p, &QProcess::readyRead, p, [p] { p->readAll(); });
    // deleteLater is used because the process is still emitting this signal; a crash is passed on
    // as exit code -1.
    QObject::connect(p, &QProcess::finished, p, [p, onFinished](int code, QProcess::ExitStatus st) {
        p->deleteLater();
        if (onFinished)
            onFinished(st == QProcess::CrashExit ? -1 : code);
    });
    p->start(program, args, QIODevice::ReadOnly);
    if (!p->waitForStarted(30000)) {
        // On failure the process is deleted at once, so onFinished is never called.
        delete p;
        return false;
    }
    return true;
}

} // namespace qm::office
