#pragma once
// A window shown in the workspace sits in a frame (QMdiSubWindow). Closing the
// frame closes the window, but a window that closes itself (its own Close or
// Exit button) only hides inside its frame and leaves an empty frame behind.
// A frame shown for the first time at its window's own size is made large
// enough to show the window's grid columns and scrolled content, within the
// workspace.
// These helpers make a frame follow its window: once the window has closed
// itself, or is deleted, its frame closes too, without a second close
// question to the window.
class QMdiArea;
class QMdiSubWindow;

namespace qm::ui {

// Every frame of `area`, present and future, follows its window.
void closeFramesWithTheirWindows(QMdiArea* area);

// The frame's first size: the window's content shown, within the workspace.
// A window that states the largest size it opens at (a QSize in the property
// kOpeningBoundProperty, its frame included) opens no larger, as long as its
// content fits.
void sizeFrameToContent(QMdiSubWindow* frame);
inline constexpr char kOpeningBoundProperty[] = "qmOpeningBound";

// This frame follows its window (a second call does nothing).
void closeFrameWithItsWindow(QMdiSubWindow* frame);

} // namespace qm::ui
