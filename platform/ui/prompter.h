#pragma once
// Every message box, question, input box, file dialog, pick list and modal
// dialog goes through the Prompter, so tests can answer from a script.
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QDialog;

namespace qm {

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message; a message returns the one pressed.
enum Btn : unsigned {
    BtnNone = 0,
    BtnYes = 1,
    BtnNo = 2,
    BtnOk = 4,
    BtnCancel = 8,
    BtnAbort = 16,
    BtnRetry = 32,
    BtnIgnore = 64,
};
using Buttons = unsigned;

class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box; returns the button pressed (BtnCancel/BtnNo when closed).
    // An empty caption takes the type's usual one ("Warning", "Error",
    // "Information", "Confirm") or the program's title for Custom.
    virtual Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption = {}) = 0;
    // Asks for a line of text; false on Cancel. `value` holds the proposal and the result.
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool secret = false) = 0;
    // File and folder choices; an empty result means Cancel.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString directory(const QString& caption, const QString& dir) = 0;
    // An open dialog with an "Open as read-only" tick box; `readOnly` tells
    // whether it was ticked. Without a box of its own, a prompter asks a plain
    // open dialog and the file is not read-only.
    virtual QString openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                         bool& readOnly);
    // One item of a list; -1 on Cancel.
    virtual int pickItem(const QString& caption, const QString& prompt, const QStringList& items, int current = 0) = 0;
    // Runs a modal dialog of the program and returns its result code.
    virtual int execDialog(QDialog& dialog) = 0;

    // Conveniences.
    void showMessage(const QString& text) { message(text, MsgType::Custom, BtnOk); }
    void warning(const QString& text) { message(text, MsgType::Warning, BtnOk); }
    void error(const QString& text) { message(text, MsgType::Error, BtnOk); }
    void information(const QString& text) { message(text, MsgType::Information, BtnOk); }
    bool confirm(const QString& text, MsgType type = MsgType::Confirmation)
    {
        return message(text, type, BtnYes | BtnNo) == BtnYes;
    }

    static Prompter& instance();
    // Tests install a scripted prompter; nullptr restores the real one.
    static void install(Prompter* p);
};

// Message boxes and dialogs on the screen.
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

// Answers from a script and records every prompt. Plain OK messages need no
// scripted answer; anything else unanswered is recorded in `unexpected` and
// answered with Cancel / No / Rejected.
class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, Input, File, Pick, Dialog };
    struct Prompt {
        Kind kind;
        QString caption;
        QString text;
        MsgType type = MsgType::Custom;
        Buttons buttons = 0;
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

// Installs a scripted prompter for the life of the object.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter* p) { Prompter::install(p); }
    ~ScopedPrompter() { Prompter::install(nullptr); }
};

} // namespace qm
