#pragma once
// MDI children that the user's close only minimises (the web browser window
// serves the whole run). The main window's close guard and close-all pass
// over them; only the program's exit closes them, after allowing it.
class QWidget;

namespace qm {

void setMinimisesOnClose(QWidget* w);
bool minimisesOnClose(const QWidget* w);
// The program is ending: the next close really closes the window.
void allowRealClose(QWidget* w);
bool realCloseAllowed(const QWidget* w);

} // namespace qm
