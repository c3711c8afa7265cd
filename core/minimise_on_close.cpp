/*
 * Keeps two one-way boolean flags on a widget as dynamic properties. One says a close only
 * minimises it, the other that a real close is now allowed. The getters give false for a null
 * widget or an unset flag.
 */
#include "core/minimise_on_close.h"

#include <QVariant>
#include <QWidget>

namespace qm {

namespace {
const char* const kMinimises = "qm_minimisesOnClose";
const char* const kRealClose = "qm_realCloseAllowed";
} // namespace

void setMinimisesOnClose(QWidget* w)
{
    w->setProperty(kMinimises, true);
}

bool minimisesOnClose(const QWidget* w)
{
    return w && w->property(kMinimises).toBool();
}

void allowRealClose(QWidget* w)
{
    w->setProperty(kRealClose, true);
}

bool realCloseAllowed(const QWidget* w)
{
    return w && w->property(kRealClose).toBool();
}

} // namespace qm
