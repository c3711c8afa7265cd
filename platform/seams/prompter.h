#pragma once
// Every message box, question, input box, file dialog, pick list and modal
// dialog goes through the Prompter, so tests can answer from a script. The
// interface needs no widget: code without windows may ask through it, and the
// program puts the one on the screen (platform/ui/widget_prompter.h) in place.
#include <QString>
#include <QStringList>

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

// The base answers every question as if its box were closed without a
// choice, as a program without a screen must: nobody is there to click.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A message box; returns the button pressed (BtnCancel/BtnNo when closed).
    // An empty caption takes the type's usual one ("Warning", "Error",
    // "Information", "Confirm") or the program's title for Custom.
    virtual Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption = {});
    // Asks for a line of text; false on Cancel. `value` holds the proposal and the result.
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool secret = false);
    // File and folder choices; an empty result means Cancel.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter);
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter);
    virtual QString directory(const QString& caption, const QString& dir);
    // An open dialog with an "Open as read-only" tick box; `readOnly` tells
    // whether it was ticked. Without a box of its own, a prompter asks a plain
    // open dialog and the file is not read-only.
    virtual QString openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                         bool& readOnly);
    // One item of a list; -1 on Cancel.
    virtual int pickItem(const QString& caption, const QString& prompt, const QStringList& items, int current = 0);
    // Runs a modal dialog of the program and returns its result code.
    virtual int execDialog(QDialog& dialog);

    // Conveniences.
    void showMessage(const QString& text) { message(text, MsgType::Custom, BtnOk); }
    void warning(const QString& text) { message(text, MsgType::Warning, BtnOk); }
    void error(const QString& text) { message(text, MsgType::Error, BtnOk); }
    void information(const QString& text) { message(text, MsgType::Information, BtnOk); }
    bool confirm(const QString& text, MsgType type = MsgType::Confirmation)
    {
        return message(text, type, BtnYes | BtnNo) == BtnYes;
    }

    // The installed prompter, else the screen's, else a plain Prompter.
    static Prompter& instance();
    // Tests install a scripted prompter; nullptr restores the screen's.
    static void install(Prompter* p);
    // The prompter of a program with windows, set once at its start.
    static void setScreenPrompter(Prompter* p);
};

// The answer of a message whose box was closed without a choice.
Btn closedAnswer(Buttons buttons);

// Installs a prompter for the life of the object.
class ScopedPrompter {
public:
    explicit ScopedPrompter(Prompter* p) { Prompter::install(p); }
    ~ScopedPrompter() { Prompter::install(nullptr); }
};

} // namespace qm
