/*
 * Builds the help window: a row of buttons above a HelpBrowser. The browser reads the pages; this
 * class turns topic paths into browser addresses and keeps the buttons and title in step with the
 * browser. showTopic parses a topic with ParseHelpTopic, finds the page's spelling on disk with
 * FindHelpPage and passes the address to setSource. The browser's backwardAvailable,
 * forwardAvailable and sourceChanged signals then drive Back, Forward and the window title. The
 * folder is held by the browser, so setHelpFolder must come before showTopic for any page to be
 * found.
 */
#include "platform/ui/help/help_viewer.h"

#include "platform/ui/help/help_browser.h"
#include "platform/help/help_topics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

HelpViewer::HelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frm_HelpViewer"));
    setWindowTitle(QStringLiteral("Quillmar Help"));

    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setObjectName(QStringLiteral("btn_Back"));
    m_forward = new QPushButton(QStringLiteral("Forward"), this);
    m_forward->setObjectName(QStringLiteral("btn_Forward"));
    m_contents = new QPushButton(QStringLiteral("Contents"), this);
    m_contents->setObjectName(QStringLiteral("btn_Contents"));
    m_index = new QPushButton(QStringLiteral("Index"), this);
    m_index->setObjectName(QStringLiteral("btn_Index"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("btn_Close"));
    // Both start disabled because the history is empty; the browser's availability signals enable
    // them once there is a page to go back or forward to.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser = new HelpBrowser(this);
    m_browser->setObjectName(QStringLiteral("brw_HelpPage"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addSpacing(12);
    buttons->addWidget(m_contents);
    buttons->addWidget(m_index);
    buttons->addStretch(1);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser, 1);

    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_contents, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(m_index, &QPushButton::clicked, this, &HelpViewer::showIndex);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    // Every change of page retitles the window from the new page's own title.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpViewer::updateTitle);

    resize(820, 640);
}

void HelpViewer::keyPressEvent(QKeyEvent* event)
{
    // A window of its own closes from the keyboard too, with or without a
    // window manager that offers it a close box.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close) ||
        (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpViewer::setHelpFolder(const QString& folder)
{
    m_browser->setHelpFolder(folder);
}

QString HelpViewer::helpFolder() const
{
    return m_browser->helpFolder();
}

void HelpViewer::showTopic(const QString& topicPath)
{
    const HelpTopic topic = ParseHelpTopic(topicPath);
    // An unparsable topic, or having no folder at all, goes straight to the not-found page, named
    // after the caller's trimmed text.
    if (!topic.valid || helpFolder().isEmpty()) {
        m_browser->setSource(m_browser->missingUrl(topicPath.trimmed()));
        return;
    }
    // The page's own spelling on disk, so that the address shown and its
    // links resolve whatever case the caller used.
    const QString file = FindHelpPage(helpFolder(), topic.page);
    // With no matching file on disk, the address comes from the browser's pageUrl, which handles a
    // page that has no place in the folder.
    QUrl url = file.isEmpty() ? m_browser->pageUrl(topic.page) : QUrl::fromLocalFile(file);
    // The fragment is set after the address is chosen, so both kinds of address keep it.
    if (!topic.fragment.isEmpty())
        url.setFragment(topic.fragment);
    m_browser->setSource(url);
}

void HelpViewer::showDefault()
{
    showTopic(QLatin1String(kHelpDefaultPage));
}

void HelpViewer::showContents()
{
    showTopic(QLatin1String(kHelpContentsPage));
}

void HelpViewer::showIndex()
{
    showTopic(QLatin1String(kHelpIndexPage));
}

void HelpViewer::bringToFront()
{
    // showNormal restores a minimised window, where show alone would leave it minimised; raise and
    // activateWindow then put it above the other windows.
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

QString HelpViewer::currentFile() const
{
    return m_browser->currentFile();
}

bool HelpViewer::showsNotFound() const
{
    return m_browser->showsNotFound();
}

void HelpViewer::updateTitle()
{
    const QString title = m_browser->documentTitle().trimmed();
    // A page titled "Options" gives "Quillmar Help - Options"; a page with no title, or only
    // blanks, gives the bare "Quillmar Help".
    setWindowTitle(title.isEmpty() ? QStringLiteral("Quillmar Help") : QStringLiteral("Quillmar Help - ") + title);
}

} // namespace qm
