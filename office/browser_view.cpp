/*
 * Keeps one process-wide view factory in a function-local static. Setting it replaces any earlier
 * factory, and creating a view throws while no factory is set.
 */
#include "office/browser_view.h"

#include <stdexcept>

namespace qm {

namespace {
BrowserViewFactory& factory()
{
    static BrowserViewFactory f;
    return f;
}
} // namespace

void setBrowserViewFactory(BrowserViewFactory f)
{
    factory() = std::move(f);
}

BrowserView* createBrowserView(QWidget* parent)
{
    if (!factory())
        throw std::runtime_error("No web page view is available on this computer");
    return factory()(parent);
}

} // namespace qm
