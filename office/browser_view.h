#pragma once
// What the web browser window needs of the view that shows the pages. The
// program installs the Qt WebEngine view at start-up; tests install a fake.
#include <QUrl>
#include <QWidget>

#include <functional>

namespace qm {

class BrowserView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Asked before every navigation of the main frame (typed, link, script,
    // reload); false refuses it. Set by the window.
    std::function<bool(const QUrl&)> beforeNavigate;

    virtual void load(const QUrl& url) = 0;
    virtual void stop() = 0;

signals:
    // A page starts and finishes loading ("download begins / complete").
    void loadStarted();
    void loadFinished(bool ok);
};

using BrowserViewFactory = std::function<BrowserView*(QWidget* parent)>;
// The view the browser window creates; throws when none was installed.
void setBrowserViewFactory(BrowserViewFactory factory);
BrowserView* createBrowserView(QWidget* parent);

} // namespace qm
