#pragma once
// A window of its own opens no larger than the screen it will show on: a
// laptop's 768 lines leave no room for a window drawn for a larger desk.
#include <QSize>

class QLineEdit;
class QTabWidget;
class QString;
class QWidget;

namespace qm::ui {

// Room the window system takes around a window for its title bar and frame.
constexpr int kWindowFrameHeight = 40;
constexpr int kWindowFrameWidth = 10;
// A dialog is centred on the main window: to leave the main window's title
// and menu bars in sight it leaves their height free above it, and so below.
constexpr int kOwnerBarsHeight = 50;

// `wanted`, cut to the available part of the screen of `window` (or of its
// parent, or the primary screen) less the frame and the owner's bars above
// and below.
QSize sizeOnScreen(const QWidget* window, QSize wanted);

// Makes `edit` at least wide enough to show `text` whole (its frame and
// margins included).
void fitTextWidth(QLineEdit* edit, const QString& text);

// Every tab of `tabs` in sight, none behind scroll arrows and none cut short:
// the page control is then at least as wide as its tabs.
void keepEveryTabInSight(QTabWidget* tabs);

} // namespace qm::ui
