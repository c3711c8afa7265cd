#pragma once
// The crash seam of the commands that swap files or commit in steps: a test
// names a step in an environment variable, and the process ends there at
// once, as a kill would leave it (no handlers, no clean-up).
//
// The seam acts only while kTestSeamsVariable is "1" as well: a step
// variable left set on a workstation must never end a program inside a
// commit.
#include <QProcessEnvironment>
#include <QString>

#include <unistd.h>

namespace qm {

inline constexpr const char* kTestSeamsVariable = "QUILLMAR_TEST_SEAMS";

inline void stopAtStep(const char* variable, const char* step)
{
    if (qEnvironmentVariable(kTestSeamsVariable) == QLatin1String("1") &&
        qEnvironmentVariable(variable) == QLatin1String(step))
        ::_exit(75);
}

// For the tests: `env` of a child process that ends at `step`.
inline void armStopAtStep(QProcessEnvironment& env, const char* variable, const QString& step)
{
    env.insert(QString::fromLatin1(kTestSeamsVariable), QStringLiteral("1"));
    env.insert(QString::fromLatin1(variable), step);
}

} // namespace qm
