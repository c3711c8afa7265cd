/*
 * Serves each prompter call from a queue of scripted answers while recording every prompt shown.
 * The builder methods append answers in the order the code under test will ask. Each prompt call
 * records a Prompt, then take removes the front answer only if its kind matches; otherwise the
 * prompt is noted in unexpected and a refusal is returned. Save and folder dialogs share
 * openFileName's path.
 */
#include "support/scripted_prompter.h"

#include <QDialog>

namespace qm {

ScriptedPrompter& ScriptedPrompter::answer(Btn b)
{
    m_script.push_back({Kind::Message, b, std::nullopt, -1, {}});
    return *this;
}
ScriptedPrompter& ScriptedPrompter::input(const QString& text)
{
    m_script.push_back({Kind::Input, BtnOk, text, -1, {}});
    return *this;
}
ScriptedPrompter& ScriptedPrompter::cancelInput()
{
    m_script.push_back({Kind::Input, BtnCancel, std::nullopt, -1, {}});
    return *this;
}
ScriptedPrompter& ScriptedPrompter::file(const QString& path)
{
    m_script.push_back({Kind::File, BtnOk, path, -1, {}});
    return *this;
}
ScriptedPrompter& ScriptedPrompter::fileReadOnly(const QString& path)
{
    // The trailing true sets readOnly; openFileName reports such an answer as unexpected, and only
    // openFileNameReadOnly honours it.
    m_script.push_back({Kind::File, BtnOk, path, -1, {}, true});
    return *this;
}
ScriptedPrompter& ScriptedPrompter::pick(int index)
{
    m_script.push_back({Kind::Pick, BtnOk, std::nullopt, index, {}});
    return *this;
}
ScriptedPrompter& ScriptedPrompter::dialog(std::function<int(QDialog&)> fn)
{
    m_script.push_back({Kind::Dialog, BtnOk, std::nullopt, -1, std::move(fn)});
    return *this;
}

std::optional<ScriptedPrompter::Answer> ScriptedPrompter::take(Kind k, const QString& what)
{
    // A mismatched kind leaves the script untouched, so one stray prompt does not shift later
    // answers onto the wrong prompts.
    if (m_script.empty() || m_script.front().kind != k) {
        unexpected << what;
        return std::nullopt;
    }
    Answer a = std::move(m_script.front());
    m_script.pop_front();
    return a;
}

Btn ScriptedPrompter::message(const QString& text, MsgType type, Buttons buttons, const QString& caption)
{
    prompts.push_back({Kind::Message, caption, text, type, buttons});
    // A message with only OK or no buttons needs no script and returns OK at once, unless the next
    // scripted answer is a message, which is then consumed.
    if ((buttons == BtnOk || buttons == BtnNone) && (m_script.empty() || m_script.front().kind != Kind::Message))
        return BtnOk;
    auto a = take(Kind::Message, text);
    if (!a)
        return closedAnswer(buttons);
    return a->button;
}

bool ScriptedPrompter::inputQuery(const QString& caption, const QString& prompt, QString& value, bool)
{
    prompts.push_back({Kind::Input, caption, prompt});
    // shown keeps the text the box opened with, before an answer overwrites value.
    prompts.back().shown = value;
    auto a = take(Kind::Input, prompt);
    // cancelInput stores no text, so the call returns false and leaves value as it was.
    if (!a || !a->text)
        return false;
    value = *a->text;
    return true;
}

QString ScriptedPrompter::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    prompts.push_back({Kind::File, caption, caption, MsgType::Custom, 0, dir});
    prompts.back().filter = filter;
    auto a = take(Kind::File, caption);
    // A tick for a dialog that has no box for it would be lost without a trace.
    if (a && a->readOnly)
        unexpected << caption + QStringLiteral(" (no read-only box)");
    return a && a->text ? *a->text : QString();
}

QString ScriptedPrompter::openFileNameReadOnly(const QString& caption, const QString&, const QString&, bool& readOnly)
{
    prompts.push_back({Kind::File, caption, caption});
    auto a = take(Kind::File, caption);
    // The tick is reported only for a chosen, non-empty path, so file("") or a missing answer
    // never reports read-only.
    readOnly = a && a->text && !a->text->isEmpty() && a->readOnly;
    return a && a->text ? *a->text : QString();
}

QString ScriptedPrompter::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return openFileName(caption, dir, filter);
}

QString ScriptedPrompter::directory(const QString& caption, const QString& dir)
{
    return openFileName(caption, dir, {});
}

int ScriptedPrompter::pickItem(const QString& caption, const QString& prompt, const QStringList& items, int)
{
    // The recorded text is the prompt followed by each item on its own line, so a test can check
    // the list offered.
    prompts.push_back({Kind::Pick, caption, prompt + QLatin1Char('\n') + items.join(QLatin1Char('\n'))});
    auto a = take(Kind::Pick, prompt);
    return a ? a->index : -1;
}

int ScriptedPrompter::execDialog(QDialog& dialog)
{
    prompts.push_back({Kind::Dialog, dialog.windowTitle(), dialog.objectName()});
    auto a = take(Kind::Dialog, dialog.objectName() + QLatin1Char(' ') + dialog.windowTitle());
    if (!a || !a->fn)
        return QDialog::Rejected;
    const int r = a->fn(dialog);
    // The script function's result is also stored on the dialog, as QDialog::exec would leave it.
    dialog.setResult(r);
    return r;
}

QStringList ScriptedPrompter::texts() const
{
    QStringList t;
    for (const auto& p : prompts)
        t << p.text;
    return t;
}

void ScriptedPrompter::clear()
{
    prompts.clear();
    unexpected.clear();
    m_script.clear();
}

} // namespace qm
