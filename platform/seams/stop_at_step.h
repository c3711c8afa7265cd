#pragma once
// The crash seam of the commands that swap files or commit in steps: a test
// names a step in an environment variable, and the process ends there at
// once, as a kill would leave it (no handlers, no clean-up).
#include <QString>

#include <unistd.h>

namespace qm {

inline void stopAtStep(const char* variable, const char* step)
{
    if (qEnvironmentVariable(variable) == QLatin1String(step))
        ::_exit(75);
}

} // namespace qm
