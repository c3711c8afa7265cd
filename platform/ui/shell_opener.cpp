#include "platform/ui/shell_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace qm {

namespace {

// The desktop's opener: a file goes to "xdg-open", which finds the program
// for it and fails (a non-zero exit) when that cannot start, for example a
// text viewer that wants a terminal where none is installed. Without
// "xdg-open", Qt's own opener, which only says whether it started one.
class DesktopShellOpener : public ShellOpener {
public:
    void openFile(const QString& path, std::function<void()> failed) override
    {
        const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (xdgOpen.isEmpty()) {
            ShellOpener::openFile(path, std::move(failed));
            return;
        }
        auto* process = new QProcess;
        process->setProgram(xdgOpen);
        process->setArguments({QFileInfo(path).absoluteFilePath()});
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        // The opener may run the program it found until that closes; it is
        // watched from the event loop and freed when it ends.
        QObject::connect(process, &QProcess::finished, process,
                         [process, failed](int code, QProcess::ExitStatus status) {
                             if ((status != QProcess::NormalExit || code != 0) && failed)
                                 failed();
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart)
                return;
            if (failed)
                failed();
            process->deleteLater();
        });
        process->start();
    }
};

DesktopShellOpener g_real;
ShellOpener* g_opener = nullptr;

} // namespace

bool ShellOpener::open(const QString& fileOrUrl)
{
    // A file goes by its absolute path: "file:" with a relative path opens nothing.
    const QFileInfo file(fileOrUrl);
    const QUrl url = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl(fileOrUrl);
    return QDesktopServices::openUrl(url);
}

void ShellOpener::openFile(const QString& path, std::function<void()> failed)
{
    if (!open(path) && failed)
        failed();
}

bool ShellOpener::start(const QString& program, const QStringList& args)
{
    return QProcess::startDetached(program, args);
}

ShellOpener& ShellOpener::instance() { return g_opener ? *g_opener : g_real; }
void ShellOpener::install(ShellOpener* o) { g_opener = o; }

} // namespace qm
