/*
 * Provides the process-wide registry singleton and shows an opener's window either maximised in an
 * MDI area or as a window of its own, freed on close.
 */
#include "core/window_registry.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace qm {

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

QMdiArea* mdiAreaOf(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* area = qobject_cast<QMdiArea*>(w))
        return area;
    // findChild searches all descendants and returns the first QMdiArea it finds.
    return w->findChild<QMdiArea*>();
}

QWidget* showMaximised(QWidget* window, QWidget* mdiParent)
{
    if (QMdiArea* area = mdiAreaOf(mdiParent)) {
        QMdiSubWindow* frame = area->addSubWindow(window);
        // Set on the frame so closing the sub-window frees it along with the window it holds.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->showMaximized();
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
    return window;
}

} // namespace qm
