#pragma once
// Opening documents, links and programs through the desktop: never through a
// shell string. Tests install a recording opener.
#include <QString>
#include <QStringList>

namespace qm {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Opens a file with its associated program, or a URL (mailto:, http:).
    virtual bool open(const QString& fileOrUrl);
    // Starts a program with an argument list.
    virtual bool start(const QString& program, const QStringList& args);

    static ShellOpener& instance();
    static void install(ShellOpener* o);
};

} // namespace qm
