#pragma once
// A prompter that answers from a script and records every prompt. Plain OK
// messages need no scripted answer; anything else unanswered is recorded in
// `unexpected` and answered with Cancel / No / Rejected.
#include "platform/seams/prompter.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace qm {

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, Input, File, Pick, Dialog };
    struct Prompt {
        Kind kind;
        QString caption;
        QString text;
        MsgType type = MsgType::Custom;
        Buttons buttons = 0;
        QString folder; // where a file dialog opens
        QString filter; // a file dialog's file types
        QString shown;  // the text an input box opened with
    };

    ScriptedPrompter& answer(Btn b);                  // next message
    ScriptedPrompter& input(const QString& text);     // next input box: OK with text
    ScriptedPrompter& cancelInput();                  // next input box: Cancel
    ScriptedPrompter& file(const QString& path);      // next file or folder dialog ("" = Cancel)
    ScriptedPrompter& fileReadOnly(const QString& path); // next open dialog, "Open as read-only" ticked
    ScriptedPrompter& pick(int index);                // next pick list
    ScriptedPrompter& dialog(std::function<int(QDialog&)> fn); // next modal dialog

    Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool secret) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString directory(const QString& caption, const QString& dir) override;
    QString openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                 bool& readOnly) override;
    int pickItem(const QString& caption, const QString& prompt, const QStringList& items, int current) override;
    int execDialog(QDialog& dialog) override;

    std::vector<Prompt> prompts;   // every prompt, in order
    QStringList unexpected;        // prompts that found no matching scripted answer
    QStringList texts() const;     // the texts of all prompts
    QString lastText() const { return prompts.empty() ? QString() : prompts.back().text; }
    bool done() const { return m_script.empty(); }
    void clear();

private:
    struct Answer {
        Kind kind;
        Btn button = BtnNone;
        std::optional<QString> text;
        int index = -1;
        std::function<int(QDialog&)> fn;
        bool readOnly = false;
    };
    std::optional<Answer> take(Kind k, const QString& what);
    std::deque<Answer> m_script;
};

} // namespace qm
