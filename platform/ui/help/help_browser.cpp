/*
 * Shows the program's help pages from a folder in a QTextBrowser and follows only local links.
 * pageUrl builds file addresses in the folder, or addresses under kMissingScheme when there is no
 * folder. doSetSource refuses web and mail links. During a load, m_loading holds the address being
 * opened, so loadResource resolves the page's relative names against it. loadResource reads files
 * that fileOf finds; for a missing page it generates a not-found page.
 */
#include "platform/ui/help/help_browser.h"

#include "platform/help/help_topics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm {

HelpBrowser::HelpBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    // Clicked links still go through doSetSource, which decides whether they are followed.
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

void HelpBrowser::setHelpFolder(const QString& folder)
{
    // An absolute path keeps the relativeFilePath checks in fileOf meaningful; an empty path means
    // no help folder.
    m_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QUrl HelpBrowser::pageUrl(const QString& page, const QString& fragment) const
{
    // Without a folder, the address leads to the not-found page that says where the help folder
    // goes.
    if (m_folder.isEmpty())
        return missingUrl(page);
    QUrl url = QUrl::fromLocalFile(m_folder + QLatin1Char('/') + page);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

QUrl HelpBrowser::missingUrl(const QString& topic) const
{
    QUrl url;
    url.setScheme(QLatin1String(kMissingScheme));
    // DecodedMode stores the topic as given, without reading percent escapes.
    url.setPath(topic, QUrl::DecodedMode);
    return url;
}

QString HelpBrowser::currentFile() const
{
    return fileOf(source());
}

// The file of the help folder that a local address names, matched without
// regard to case; empty for other addresses and for files outside the folder.
QString HelpBrowser::fileOf(const QUrl& url) const
{
    if (m_folder.isEmpty() || !url.isLocalFile())
        return {};
    // cleanPath folds "..", so any address leaving the folder gives a relative path starting with
    // ".." and is refused.
    const QString relative = QDir(m_folder).relativeFilePath(QDir::cleanPath(url.toLocalFile()));
    if (relative.isEmpty() || relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return {};
    return FindHelpPage(m_folder, relative);
}

QString HelpBrowser::notFoundPage(const QString& name) const
{
    QString html = QStringLiteral("<html><head><title>Topic not found</title></head><body>"
                                  "<h1>Topic not found</h1>");
    // With no folder, the page explains where the help goes; otherwise it names the page and links
    // to Contents and Index. The name is escaped as HTML text, and the addresses for the
    // attributes.
    if (m_folder.isEmpty()) {
        html += QStringLiteral(
            "<p>The help pages could not be found. They are the folder <b>help</b> that comes with the "
            "program: keep it beside the program's folder, or name its location in the environment "
            "variable QUILLMAR_HELP_DIR.</p>");
    } else {
        html += QStringLiteral("<p>The help page <b>%1</b> is not part of this help.</p>").arg(name.toHtmlEscaped());
        const QString contents = QUrl::fromLocalFile(m_folder + QLatin1Char('/') + QLatin1String(kHelpContentsPage)).toString();
        const QString index = QUrl::fromLocalFile(m_folder + QLatin1Char('/') + QLatin1String(kHelpIndexPage)).toString();
        html += QStringLiteral("<p>Look for the subject in the <a href=\"%1\">Contents</a> or the "
                               "<a href=\"%2\">Index</a>, or press Back.</p>")
                    .arg(contents.toHtmlEscaped(), index.toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    return html;
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    // Relative links resolve against the page shown; a refused link leaves that page in place.
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    // Links to the web or to mail are not followed by the help viewer.
    if (!url.isLocalFile() && url.scheme() != QLatin1String(kMissingScheme) && !url.isRelative())
        return;
    m_loading = url;
    // An unknown kind is loaded as HTML rather than judged by the file's name.
    QTextBrowser::doSetSource(url, type == QTextDocument::UnknownResource ? QTextDocument::HtmlResource : type);
    m_loading = QUrl();
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    QUrl url = name;
    if (url.isRelative()) {
        // While the base class loads a new page, its images and style sheets resolve against that
        // page, not the previous one.
        const QUrl base = m_loading.isValid() ? m_loading : source();
        url = base.resolved(name);
    }
    const bool page = type != QTextDocument::ImageResource && type != QTextDocument::StyleSheetResource;

    if (url.scheme() == QLatin1String(kMissingScheme))
        return page ? QVariant(notFoundPage(url.path())) : QVariant();

    const QString file = fileOf(url);
    if (!file.isEmpty()) {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = in.readAll();
            // Images are returned as raw bytes; pages and style sheets are read as UTF-8 text.
            if (type == QTextDocument::ImageResource)
                return bytes;
            return QString::fromUtf8(bytes);
        }
    }
    // A missing image or style sheet gives an empty result, not a not-found page.
    if (!page)
        return {};
    QString shown = url.fileName();
    // The not-found page names the file by its path within the folder when it lies inside it, and
    // by its file name otherwise.
    if (url.isLocalFile() && !m_folder.isEmpty()) {
        const QString relative = QDir(m_folder).relativeFilePath(QDir::cleanPath(url.toLocalFile()));
        if (!relative.startsWith(QLatin1String("..")))
            shown = relative;
    }
    return notFoundPage(shown);
}

} // namespace qm
