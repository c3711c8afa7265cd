#pragma once
// A browser view without a web engine: a load asks the window first, as a
// real view does, and "shows" the page at once.
#include "office/browser_view.h"

#include <QList>
#include <QUrl>

namespace qm::test {

class FakeBrowserView : public BrowserView {
public:
    using BrowserView::BrowserView;
    void load(const QUrl& url) override { follow(url); }
    void stop() override { ++stops; }
    // A link or a script on the page navigates the main frame.
    bool follow(const QUrl& url)
    {
        if (beforeNavigate && !beforeNavigate(url))
            return false;
        shown << url;
        emit loadStarted();
        emit loadFinished(true);
        return true;
    }
    QList<QUrl> shown;
    int stops = 0;

    static void install()
    {
        setBrowserViewFactory([](QWidget* parent) -> BrowserView* { return new FakeBrowserView(parent); });
    }
};

} // namespace qm::test
