#pragma once
// Key presses sent to a widget as the user would make them (the focus is not
// needed): typed text, Enter, Escape.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace qm::test {

inline void pressKey(QWidget* w, int key, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        pressKey(w, c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
}

inline void pressEnter(QWidget* w) { pressKey(w, Qt::Key_Return, QStringLiteral("\r")); }
inline void pressEscape(QWidget* w) { pressKey(w, Qt::Key_Escape, QString(QChar(0x1b))); }

} // namespace qm::test
