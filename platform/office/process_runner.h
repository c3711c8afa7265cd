#pragma once
// Runs outside programs with an argument list (never a shell string).
// Tests install a fake.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace qm::office {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;  // standard output and error, merged
    bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs to the end, or kills the program after `timeoutMs`.
    virtual ProcessResult run(const QString& program, const QStringList& args, int timeoutMs) = 0;
    // The same, with `input` written to the program's standard input, which
    // is then closed (how secrets reach a program: never in its arguments).
    virtual ProcessResult runWithInput(const QString& program, const QStringList& args, const QByteArray& input,
                                       int timeoutMs) = 0;
    // Starts the program and returns; `onFinished` is called with its exit code
    // when it ends (from the event loop). False when it could not start.
    virtual bool start(const QString& program, const QStringList& args, std::function<void(int)> onFinished) = 0;

    static ProcessRunner& instance();
    static void install(ProcessRunner* r);  // nullptr restores the real one
};

class QProcessRunner : public ProcessRunner {
public:
    ProcessResult run(const QString& program, const QStringList& args, int timeoutMs) override;
    ProcessResult runWithInput(const QString& program, const QStringList& args, const QByteArray& input,
                               int timeoutMs) override;
    bool start(const QString& program, const QStringList& args, std::function<void(int)> onFinished) override;
};

} // namespace qm::office
