/*
 * Holds the choice of prompter and the base Prompter, whose answers are those of a closed box:
 * false, empty, -1 or Rejected.
 */
#include "platform/seams/prompter.h"

namespace qm {

namespace {
Prompter g_closedPrompter;
Prompter* g_screenPrompter = nullptr;
Prompter* g_prompter = nullptr;
} // namespace

Prompter& Prompter::instance()
{
    // An installed prompter takes precedence over the screen's, so install(nullptr) falls back to
    // the screen's; without either, the static base Prompter answers.
    if (g_prompter)
        return *g_prompter;
    return g_screenPrompter ? *g_screenPrompter : g_closedPrompter;
}
void Prompter::install(Prompter* p) { g_prompter = p; }
void Prompter::setScreenPrompter(Prompter* p) { g_screenPrompter = p; }

Btn Prompter::message(const QString&, MsgType, Buttons buttons, const QString&) { return closedAnswer(buttons); }
bool Prompter::inputQuery(const QString&, const QString&, QString&, bool) { return false; }
QString Prompter::openFileName(const QString&, const QString&, const QString&) { return {}; }
QString Prompter::saveFileName(const QString&, const QString&, const QString&) { return {}; }
QString Prompter::directory(const QString&, const QString&) { return {}; }
int Prompter::pickItem(const QString&, const QString&, const QStringList&, int) { return -1; }
int Prompter::execDialog(QDialog&) { return 0; } // QDialog::Rejected

QString Prompter::openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                       bool& readOnly)
{
    readOnly = false;
    return openFileName(caption, dir, filter);
}

Btn closedAnswer(Buttons b)
{
    // Checked in the order Cancel, No, Abort: Yes|No gives No, Ok|Cancel gives Cancel, and a set
    // holding none of them gives Ok.
    if (b & BtnCancel)
        return BtnCancel;
    if (b & BtnNo)
        return BtnNo;
    if (b & BtnAbort)
        return BtnAbort;
    return BtnOk;
}

} // namespace qm
