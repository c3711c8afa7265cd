#pragma once
// A workstation without a screen, for benchmarks and the stress tool:
// messages are counted, questions answered No, everything else cancelled.
#include "platform/seams/prompter.h"

#include <map>

namespace qm::bench {

class QuietPrompter : public Prompter {
public:
    Btn message(const QString& text, MsgType, Buttons buttons, const QString&) override
    {
        ++count[text];
        return (buttons & BtnNo) ? BtnNo : BtnOk;
    }
    bool inputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString directory(const QString&, const QString&) override { return {}; }
    int pickItem(const QString&, const QString&, const QStringList&, int) override { return -1; }
    int execDialog(QDialog&) override { return 0; }
    std::map<QString, int> count;
};

} // namespace qm::bench
