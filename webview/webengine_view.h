#pragma once
// The browser window's view over Qt WebEngine, in a library of its own so
// that only the program (and the one test of the real view) carries the
// engine. The view works in a private profile that keeps nothing on disk,
// asks the window before every main-frame navigation, lets frames load only
// http and https, and cancels every file download.
#include "office/browser_view.h"

class QWebEngineProfile;
class QWebEngineView;

namespace qm {

class WebEngineBrowserView : public BrowserView {
    Q_OBJECT
public:
    explicit WebEngineBrowserView(QWidget* parent = nullptr);
    ~WebEngineBrowserView() override;
    void load(const QUrl& url) override;
    void stop() override;
    QWebEngineView* view() const { return m_view; }

private:
    QWebEngineProfile* m_profile;
    QWebEngineView* m_view;
};

// Before the QApplication exists: what Qt WebEngine needs set first (shared
// GL contexts; no Chromium sandbox when running as root, where it cannot
// start).
void prepareWebEngine();
// Makes the browser window use this view.
void installWebEngineBrowserView();

} // namespace qm
