#include "platform/seams/prompter.h"

namespace qm {

namespace {
// Without a screen nobody can answer: every question ends as if its box had
// been closed, so a program without windows never waits for a click.
class ClosedPrompter : public Prompter {
public:
    Btn message(const QString&, MsgType, Buttons buttons, const QString&) override { return closedAnswer(buttons); }
    bool inputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString directory(const QString&, const QString&) override { return {}; }
    int pickItem(const QString&, const QString&, const QStringList&, int) override { return -1; }
    int execDialog(QDialog&) override { return 0; }
};

ClosedPrompter g_closedPrompter;
Prompter* g_screenPrompter = nullptr;
Prompter* g_prompter = nullptr;
} // namespace

Prompter& Prompter::instance()
{
    if (g_prompter)
        return *g_prompter;
    return g_screenPrompter ? *g_screenPrompter : g_closedPrompter;
}
void Prompter::install(Prompter* p) { g_prompter = p; }
void Prompter::setScreenPrompter(Prompter* p) { g_screenPrompter = p; }

QString Prompter::openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                       bool& readOnly)
{
    readOnly = false;
    return openFileName(caption, dir, filter);
}

Btn closedAnswer(Buttons b)
{
    if (b & BtnCancel)
        return BtnCancel;
    if (b & BtnNo)
        return BtnNo;
    if (b & BtnAbort)
        return BtnAbort;
    return BtnOk;
}

} // namespace qm
