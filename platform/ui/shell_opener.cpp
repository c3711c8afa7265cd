#include "platform/ui/shell_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace qm {

namespace {
ShellOpener g_real;
ShellOpener* g_opener = nullptr;
} // namespace

bool ShellOpener::open(const QString& fileOrUrl)
{
    // A file goes by its absolute path: "file:" with a relative path opens nothing.
    const QFileInfo file(fileOrUrl);
    const QUrl url = file.exists() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl(fileOrUrl);
    return QDesktopServices::openUrl(url);
}

bool ShellOpener::start(const QString& program, const QStringList& args)
{
    return QProcess::startDetached(program, args);
}

ShellOpener& ShellOpener::instance() { return g_opener ? *g_opener : g_real; }
void ShellOpener::install(ShellOpener* o) { g_opener = o; }

} // namespace qm
