/*
 * Answers the office layer's process calls without running anything. run() and runWithInput()
 * record a Call and pass through answer(), which either defers to respond or writes a fake
 * LibreOffice output file. start() only records the call and keeps its callback until finishAll().
 */
#include "fake_process_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::test {

office::ProcessResult FakeProcessRunner::run(const QString& program, const QStringList& args, int)
{
    return answer({program, args, false, {}});
}

office::ProcessResult FakeProcessRunner::runWithInput(const QString& program, const QStringList& args,
                                                      const QByteArray& input, int)
{
    return answer({program, args, false, input});
}

// The call is stored before anything else, so calls also holds failed and timed-out attempts;
// respond takes precedence over failToStart and timeOut.
office::ProcessResult FakeProcessRunner::answer(Call call)
{
    calls.push_back(std::move(call));
    if (respond)
        return respond(calls.back());
    const QStringList& args = calls.back().args;
    office::ProcessResult r;
    if (failToStart)
        return r;
    r.started = true;
    if (timeOut) {
        r.timedOut = true;
        return r;
    }
    // Example: args {"--convert-to","pdf:writer_pdf_Export","--outdir","/w/out","/w/a.docx"} give
    // target "pdf" and input "/w/a.docx", and write /w/out/a.pdf holding "%PDF-fake\n" plus the
    // input's bytes.
    const int conv = static_cast<int>(args.indexOf(QStringLiteral("--convert-to")));
    const int outd = static_cast<int>(args.indexOf(QStringLiteral("--outdir")));
    if (conv < 0 || outd < 0 || args.isEmpty()) {
        r.exitCode = 0;
        return r;
    }
    const QString target = args.value(conv + 1).section(QLatin1Char(':'), 0, 0);
    const QString input = args.last();
    QFile in(input);
    if (in.open(QIODevice::ReadOnly))
        lastInput = in.readAll();
    QByteArray out;
    if (target == QLatin1String("pdf"))
        out = QByteArray("%PDF-fake\n") + lastInput;
    else
        out = docxOutput;
    // With docxOutput empty no file is written, yet exitCode is still 0.
    if (!out.isEmpty()) {
        QDir().mkpath(args.value(outd + 1));
        QFile f(QDir(args.value(outd + 1)).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + target));
        if (f.open(QIODevice::WriteOnly))
            f.write(out);
    }
    r.exitCode = 0;
    return r;
}

bool FakeProcessRunner::start(const QString& program, const QStringList& args, std::function<void(int)> onFinished)
{
    calls.push_back({program, args, true, {}});
    if (failToStart)
        return false;
    pending.push_back(std::move(onFinished));
    return true;
}

void FakeProcessRunner::finishAll(int exitCode)
{
    // The list is moved out first, so a callback that starts another program adds to a fresh
    // pending list rather than this pass.
    auto p = std::move(pending);
    pending.clear();
    for (auto& f : p)
        if (f)
            f(exitCode);
}

int FakeProcessRunner::runCount() const
{
    int n = 0;
    for (const Call& c : calls)
        n += !c.started;
    return n;
}

} // namespace qm::test
