/*
 * Caps a window's opening size to the room its screen leaves once the frame and the owner's bars
 * are taken off, and widens line edits and tab widgets so their text and tabs show whole. All
 * three functions set sizes or display modes on the widgets they are given.
 */
#include "platform/ui/screen_fit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace qm::ui {

QSize sizeOnScreen(const QWidget* window, QSize wanted)
{
    // The screen is looked up in a fixed order (the window's, its parent's, the primary), and
    // `wanted` comes back unchanged when none is found.
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen && window && window->parentWidget())
        screen = window->parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    // With an available area of 1366x728, room is 1356x588 (the width less 10, the height less 40
    // + 2*50), so a wanted 800x700 comes back as 800x588.
    const QSize room =
        screen->availableGeometry().size() - QSize(kWindowFrameWidth, kWindowFrameHeight + 2 * kOwnerBarsHeight);
    return wanted.boundedTo(room);
}

void fitTextWidth(QLineEdit* edit, const QString& text)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins() + edit->contentsMargins();
    // The line edit's own inner margin is 2 pixels a side, and the cursor's width.
    const int content = edit->fontMetrics().horizontalAdvance(text) + 4 + 1 + margins.left() + margins.right();
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                        QSize(content, edit->fontMetrics().height()), edit);
    // Only ever raises the minimum: a wider minimum set earlier is kept.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), size.width()));
}

void keepEveryTabInSight(QTabWidget* tabs)
{
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
}

} // namespace qm::ui
