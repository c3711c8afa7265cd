#pragma once
// A process runner that records every call and, for LibreOffice conversions,
// writes an output file instead of running the program.
#include "platform/office/process_runner.h"

#include <functional>
#include <vector>

namespace qm::test {

class FakeProcessRunner : public office::ProcessRunner {
public:
    struct Call {
        QString program;
        QStringList args;
        bool started = false;  // start() rather than run()
        QByteArray input;      // what runWithInput() wrote to its standard input
    };
    std::vector<Call> calls;
    // When set, answers every run() and runWithInput() in place of the
    // conversion stand-in below.
    std::function<office::ProcessResult(const Call&)> respond;

    // What a "--convert-to docx" run writes; empty: no output (a failed conversion).
    QByteArray docxOutput;
    bool timeOut = false;
    bool failToStart = false;
    // Callbacks of started programs, to finish them from the test.
    std::vector<std::function<void(int)>> pending;

    office::ProcessResult run(const QString& program, const QStringList& args, int timeoutMs) override;
    office::ProcessResult runWithInput(const QString& program, const QStringList& args, const QByteArray& input,
                                       int timeoutMs) override;
    bool start(const QString& program, const QStringList& args, std::function<void(int)> onFinished) override;
    void finishAll(int exitCode = 0);
    int runCount() const;

    // The input file of a conversion call and the bytes it held when run.
    QByteArray lastInput;

private:
    office::ProcessResult answer(Call call);
};

} // namespace qm::test
