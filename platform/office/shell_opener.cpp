/*
 * Opens a file through the desktop's file associations via QDesktopServices; instance returns an
 * installed replacement, else the built-in opener.
 */
#include "platform/office/shell_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace qm::office {

namespace {
ShellOpener g_real;
ShellOpener* g_opener = nullptr;
} // namespace

bool ShellOpener::open(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

ShellOpener& ShellOpener::instance() { return g_opener ? *g_opener : g_real; }
void ShellOpener::install(ShellOpener* s) { g_opener = s; }

} // namespace qm::office
