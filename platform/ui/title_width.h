#pragma once
// A small dialog is at least as wide as its title, which the caller may set
// or change after building it ("Enter Date & Time for Cancellation").
class QWidget;

namespace qm::ui {

// Room beside the title for the title bar's icon and buttons.
constexpr int kTitleBarButtonsWidth = 100;

// The width `window` needs to show its whole title.
int titleWidth(const QWidget* window);

// Keeps `window`'s minimum width at titleWidth, whenever its title changes.
void keepTitleWhole(QWidget* window);

} // namespace qm::ui
