/*
 * Puts Qt WebEngine behind the BrowserView interface. The view's page is a GuardedPage that checks
 * every navigation with browser::browsable and passes main-frame ones to the owner's
 * beforeNavigate. The constructor sends each download to cancellation and forwards the view's load
 * signals as BrowserView's own. installWebEngineBrowserView registers the factory that makes this
 * class.
 */
#include "webview/webengine_view.h"

#include "engine/browser_history.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

namespace qm {

namespace {

class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, BrowserView* owner, QObject* parent)
        : QWebEnginePage(profile, parent), m_owner(owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        // Non-browsable URLs are refused in every frame before the owner is asked.
        if (!browser::browsable(url))
            return false;
        // Subframes that pass the check load without consulting the owner.
        if (!isMainFrame)
            return true;
        // When no callback is set, the navigation is allowed.
        return m_owner->beforeNavigate ? m_owner->beforeNavigate(url) : true;
    }
    // Pages that open a window of their own ("_blank") load in this one.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }

private:
    BrowserView* m_owner;
};

} // namespace

WebEngineBrowserView::WebEngineBrowserView(QWidget* parent)
    : BrowserView(parent), m_profile(new QWebEngineProfile(this)), m_view(new QWebEngineView(this))
{
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    // The page is parented to the view, so deleting the view deletes the page; that is why the
    // destructor deletes the view first.
    m_view->setPage(new GuardedPage(m_profile, this, m_view));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QWebEngineView::loadStarted, this, &BrowserView::loadStarted);
    connect(m_view, &QWebEngineView::loadFinished, this, &BrowserView::loadFinished);
}

WebEngineBrowserView::~WebEngineBrowserView()
{
    // The page (a child of the view) must go before its profile.
    delete m_view;
}

void WebEngineBrowserView::load(const QUrl& url)
{
    m_view->load(url);
}

void WebEngineBrowserView::stop()
{
    m_view->stop();
}

void prepareWebEngine()
{
    // Qt reads this attribute only if it is set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Applies only at effective uid 0 and leaves alone any value already set in the environment.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void installWebEngineBrowserView()
{
    setBrowserViewFactory([](QWidget* parent) -> BrowserView* { return new WebEngineBrowserView(parent); });
}

} // namespace qm
