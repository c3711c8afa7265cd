#pragma once
// A shell opener that records what it was asked to open or start.
#include "platform/ui/shell_opener.h"

namespace qm {

class RecordingShellOpener : public ShellOpener {
public:
    bool open(const QString& fileOrUrl) override
    {
        opened << fileOrUrl;
        return result;
    }
    bool start(const QString& program, const QStringList& args) override
    {
        started << (QStringList{program} + args).join(QLatin1Char(' '));
        return result;
    }
    QStringList opened;
    QStringList started;
    bool result = true;
};

} // namespace qm
