/*
 * Puts the program's prompts on the screen as Qt dialogs. useScreenPrompter registers one static
 * WidgetPrompter, which lives for the whole process, as the screen prompter. Each method opens a
 * modal dialog, most of them over the active window, and turns its result into the Prompter form.
 * Message boxes translate the program's button flags into Qt standard buttons and translate the
 * clicked button back.
 */
#include "platform/ui/widget_prompter.h"

#include "platform/ui/read_only_open_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace qm {

namespace {
WidgetPrompter g_widgetPrompter;

QString defaultCaption(MsgType type)
{
    switch (type) {
    case MsgType::Warning:
        return QStringLiteral("Warning");
    case MsgType::Error:
        return QStringLiteral("Error");
    case MsgType::Information:
        return QStringLiteral("Information");
    case MsgType::Confirmation:
        return QStringLiteral("Confirm");
    // A custom message gets the application's display name as its caption, or the fixed name when
    // none is set.
    case MsgType::Custom:
        break;
    }
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Quillmar")
                                                            : QApplication::applicationDisplayName();
}
} // namespace

void useScreenPrompter() { Prompter::setScreenPrompter(&g_widgetPrompter); }

Btn WidgetPrompter::message(const QString& text, MsgType type, Buttons buttons, const QString& caption)
{
    QMessageBox box;
    box.setWindowTitle(caption.isEmpty() ? defaultCaption(type) : caption);
    box.setText(text);
    switch (type) {
    case MsgType::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case MsgType::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case MsgType::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MsgType::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    case MsgType::Custom:
        break;
    }
    // One table serves both directions: it builds the standard buttons from the flags asked for,
    // and it maps the button clicked back to its flag.
    const std::pair<Btn, QMessageBox::StandardButton> map[] = {
        {BtnYes, QMessageBox::Yes},     {BtnNo, QMessageBox::No},       {BtnOk, QMessageBox::Ok},
        {BtnCancel, QMessageBox::Cancel}, {BtnAbort, QMessageBox::Abort}, {BtnRetry, QMessageBox::Retry},
        {BtnIgnore, QMessageBox::Ignore}};
    QMessageBox::StandardButtons sb;
    for (const auto& [b, s] : map)
        if (buttons & b)
            sb |= s;
    // Asking for no buttons still gives a box that can be closed, with OK.
    if (!sb)
        sb = QMessageBox::Ok;
    box.setStandardButtons(sb);
    const int r = box.exec();
    for (const auto& [b, s] : map)
        if (r == s)
            return b;
    // When exec's result matches none of the standard buttons in the table, the answer for the
    // buttons asked comes from closedAnswer.
    return closedAnswer(buttons);
}

bool WidgetPrompter::inputQuery(const QString& caption, const QString& prompt, QString& value, bool secret)
{
    bool ok = false;
    // `value` is shown as the starting text and is overwritten only when the user confirms; on
    // cancel the caller keeps its old value.
    const QString r = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                            secret ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok)
        value = r;
    return ok;
}

QString WidgetPrompter::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, filter);
}

QString WidgetPrompter::openFileNameReadOnly(const QString& caption, const QString& dir, const QString& filter,
                                            bool& readOnly)
{
    ReadOnlyOpenDialog dialog(QApplication::activeWindow(), caption, dir, filter);
    // Set before the dialog opens, so a cancelled dialog or one with no file reports false
    // together with the empty name.
    readOnly = false;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    readOnly = dialog.readOnly();
    return dialog.selectedFiles().constFirst();
}

QString WidgetPrompter::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    // Windows ask "OK to overwrite" themselves where they need to.
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString WidgetPrompter::directory(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
}

int WidgetPrompter::pickItem(const QString& caption, const QString& prompt, const QStringList& items, int current)
{
    bool ok = false;
    // The list cannot be edited, so the text returned is always one of `items`; with duplicate
    // entries, indexOf gives the index of the first of them.
    const QString r =
        QInputDialog::getItem(QApplication::activeWindow(), caption, prompt, items, current, false, &ok);
    return ok ? static_cast<int>(items.indexOf(r)) : -1;
}

// Returns exec's own result, for example QDialog::Accepted or QDialog::Rejected.
int WidgetPrompter::execDialog(QDialog& dialog) { return dialog.exec(); }

} // namespace qm
