#pragma once
// Opening documents, links and programs through the desktop: never through a
// shell string. Tests install a recording opener.
#include <QString>
#include <QStringList>

#include <functional>

namespace qm {

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Opens a file with its associated program, or a URL (mailto:, http:).
    virtual bool open(const QString& fileOrUrl);
    // Opens a local file with the desktop's program for it and calls
    // `failed` when that program could not be started, now or (the desktop's
    // opener finding no program only after it started) later, from the
    // event loop. Here through open(); the desktop's own opener watches the
    // desktop's opening command to its end.
    virtual void openFile(const QString& path, std::function<void()> failed);
    // Starts a program with an argument list.
    virtual bool start(const QString& program, const QStringList& args);

    static ShellOpener& instance();
    static void install(ShellOpener* o);
};

} // namespace qm
