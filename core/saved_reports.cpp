/*
 * Helpers for the text reports kept in the saved-reports folder. They build case-blind file-dialog
 * filters, find the folder on this workstation, open a report with the desktop's program, and
 * match report names against masks. The open path falls back to the registered text-report window,
 * and failing that to an error naming the file.
 */
#include "core/saved_reports.h"

#include "core/globals.h"
#include "core/window_registry.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/prompter.h"
#include "platform/ui/shell_opener.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QWidget>

namespace qm {

// Every letter that has two cases becomes a two-letter bracket class, for example 'f' gives
// "[Ff]". Digits, '*', '.' and letters without case are copied as they are.
QString caseInsensitivePattern(const QString& mask)
{
    QString out;
    for (const QChar c : mask) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

QString savedReportFilter(const QString& oldFilter)
{
    // Only the first '|' splits description from mask; any later bar stays in the mask. Text with
    // no bar is returned unchanged.
    const qsizetype bar = oldFilter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return oldFilter;
    return oldFilter.left(bar) + QStringLiteral(" (") + caseInsensitivePattern(oldFilter.mid(bar + 1)) +
           QLatin1Char(')');
}

QString savedReportsFolder()
{
    // ServerHome is joined directly, so it must already end with a separator.
    const QString stored = globals::ServerHome + QStringLiteral("SavedReports\\");
    const QString local = localPath(stored);
    // An empty mapping result means the stored path is used as it is.
    const QString folder = local.isEmpty() ? stored : local;
    // The trailing '/' lets callers append a file name directly.
    return QFileInfo(folder).absoluteFilePath() + QLatin1Char('/');
}

void openSavedReport(const QString& path, QWidget* from)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    // The failure may come from the event loop, after `from` closed.
    QPointer<QWidget> owner(from);
    ShellOpener::instance().openFile(file, [owner, file] {
        if (const auto& show = WindowRegistry::instance().showTextReport) {
            show(owner.data(), file);
            return;
        }
        Prompter::instance().error(QStringLiteral("The report ") + QDir::toNativeSeparators(file) +
                                   QStringLiteral(" was saved but could not be opened: no program on this "
                                                  "workstation opens it. Open it from its folder."));
    });
}

bool matchesSavedReportMask(const QString& fileName, const QString& mask)
{
    // wildcardToRegularExpression anchors the pattern, so the whole name must fit; "xtf1.txt" does
    // not fit "TF*.TXT".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
                                QRegularExpression::CaseInsensitiveOption);
    // Only the name part is tested, so any directory in fileName is ignored.
    return re.match(QFileInfo(fileName).fileName()).hasMatch();
}

} // namespace qm
