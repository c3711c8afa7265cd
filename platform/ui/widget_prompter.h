#pragma once
// The prompter on the screen: message boxes, input boxes and file dialogs.
#include "platform/seams/prompter.h"

namespace qm {

class WidgetPrompter : public Prompter {
public:
    Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool secret) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString directory(const QString& caption, const QString& dir) override;
    QString openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                 bool& readOnly) override;
    int pickItem(const QString& caption, const QString& prompt, const QStringList& items, int current) override;
    int execDialog(QDialog& dialog) override;
};

// Makes the screen's prompter the one that answers when no other is installed;
// every program with windows calls it before its first window.
void useScreenPrompter();

} // namespace qm
