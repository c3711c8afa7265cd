#include "core/window_registry.h"

namespace qm {

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

} // namespace qm
