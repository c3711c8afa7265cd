#pragma once
// Tfrm_Browser ("Web Browser"): web pages inside the program, with an
// address box, a history, Back, Forward, Stop and Refresh. One window serves
// the whole run: the user's close only minimises it (the program's exit
// closes it), and opening it again shows the same window with its history.
// It opens http and https addresses only, for every navigation, and takes
// no file downloads (the view refuses them).
#include "engine/browser_history.h"

#include <QMainWindow>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace qm {

class BrowserView;

class Tfrm_Browser : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_Browser(QWidget* parent = nullptr);

    // Shows the window of the run maximised in `area`, creating it the first
    // time.
    static Tfrm_Browser* open(QMdiArea* area);

    BrowserView* WebBrowser1;
    QToolBar* ToolBar1;
    QComboBox* URLs;
    QProgressBar* Animate1; // runs while a page loads
    QLabel* StatusPanel;    // the address being loaded
    QAction* BackAction;
    QAction* ForwardAction;
    QAction* StopAction;
    QAction* RefreshAction;
    QAction* CloseAction; // File > "Close Fenwold Web Browser"
    QToolButton* BackBtn;
    QToolButton* ForwardBtn;
    QToolButton* StopBtn;
    QToolButton* RefreshBtn;

    const browser::History& history() const { return m_history; }
    // Whether a page is loading (the Stop button's active image).
    bool loading() const { return m_loading; }

    void Navigate();
    void Back();
    void Forward();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void firstNavigation();
    bool beforeNavigate(const QUrl& url);
    void setLoading(bool on);
    void updateActions();

    browser::History m_history;
    bool m_typed = false;
    bool m_loading = false;
};

} // namespace qm
