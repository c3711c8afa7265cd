/*
 * Runs a web browser window made of toolbar actions, an editable address box and a BrowserView
 * from the installed factory. Every main-frame navigation passes through beforeNavigate. That
 * method refuses addresses that are not browsable and records accepted ones in m_history. Only for
 * navigations started by Navigate (tracked by m_typed) does it move the address to the top of the
 * box's list. Back and Forward put a history address into the box and call Navigate. Closing
 * minimises the window unless realCloseAllowed permits a real close, and open() reuses a window
 * already in the area.
 */
#include "office/browser_window.h"

#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/minimise_on_close.h"
#include "office/browser_view.h"
#include "platform/seams/prompter.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace qm {

namespace {
const QString kCaption = QStringLiteral("Web Browser");
const QString kRefused = QStringLiteral("Only http and https addresses can be opened: ");
} // namespace

Tfrm_Browser::Tfrm_Browser(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm_Browser"));
    setWindowTitle(kCaption);
    setMinimisesOnClose(this);

    BackAction = new QAction(QStringLiteral("Back"), this);
    BackAction->setObjectName(QStringLiteral("BackAction"));
    BackAction->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    ForwardAction = new QAction(QStringLiteral("Forward"), this);
    ForwardAction->setObjectName(QStringLiteral("ForwardAction"));
    ForwardAction->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    StopAction = new QAction(QStringLiteral("Stop"), this);
    StopAction->setObjectName(QStringLiteral("StopAction"));
    StopAction->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    RefreshAction = new QAction(QStringLiteral("Refresh"), this);
    RefreshAction->setObjectName(QStringLiteral("RefreshAction"));
    RefreshAction->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(BackAction, &QAction::triggered, this, &Tfrm_Browser::Back);
    connect(ForwardAction, &QAction::triggered, this, &Tfrm_Browser::Forward);
    // Refresh loads whatever is in the address box, which is not necessarily the page on show.
    connect(RefreshAction, &QAction::triggered, this, &Tfrm_Browser::Navigate);

    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("File1"));
    CloseAction = file->addAction(QStringLiteral("Close Fenwold Web Browser"));
    CloseAction->setObjectName(QStringLiteral("Close1"));
    connect(CloseAction, &QAction::triggered, this, &QWidget::close);

    ToolBar1 = addToolBar(QStringLiteral("Navigation"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The toolbar creates a tool button for each added action. Naming that button lets it be found
    // by object name.
    auto button = [this](QAction* a, const char* name) {
        ToolBar1->addAction(a);
        auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a));
        b->setObjectName(QLatin1String(name));
        return b;
    };
    BackBtn = button(BackAction, "BackBtn");
    ForwardBtn = button(ForwardAction, "ForwardBtn");
    StopBtn = button(StopAction, "StopBtn");
    RefreshBtn = button(RefreshAction, "RefreshBtn");
    ToolBar1->addWidget(new QLabel(QStringLiteral(" Address "), this));
    URLs = new QComboBox(this);
    URLs->setObjectName(QStringLiteral("URLs"));
    URLs->setEditable(true);
    // With NoInsert, Enter does not add the text to the list. The list is rebuilt only by
    // beforeNavigate.
    URLs->setInsertPolicy(QComboBox::NoInsert);
    URLs->setToolTip(QStringLiteral("URL"));
    URLs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolBar1->addWidget(URLs);
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    // A 0..1 range is the idle state. setLoading switches to 0..0, which Qt shows as a busy bar.
    Animate1->setRange(0, 1);
    Animate1->setTextVisible(false);
    Animate1->setFixedWidth(48);
    ToolBar1->addWidget(Animate1);
    // Enter in the box navigates (taken before the box, which would
    // otherwise also report an activation when the text is listed); so does
    // a choice from its list.
    URLs->lineEdit()->installEventFilter(this);
    connect(URLs, &QComboBox::activated, this, [this](int) { Navigate(); });

    StatusPanel = new QLabel(this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->addWidget(StatusPanel, 1);

    // Throws if no view factory has been installed, so the window cannot be constructed without
    // one.
    WebBrowser1 = createBrowserView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->beforeNavigate = [this](const QUrl& url) { return beforeNavigate(url); };
    connect(WebBrowser1, &BrowserView::loadStarted, this, [this] { setLoading(true); });
    connect(WebBrowser1, &BrowserView::loadFinished, this, [this](bool) { setLoading(false); });
    // Stop goes straight to the view. Loading ends through its loadFinished signal.
    connect(StopAction, &QAction::triggered, WebBrowser1, &BrowserView::stop);
    setCentralWidget(WebBrowser1);

    // Back and Forward start out reflecting the history before any page has loaded.
    updateActions();
    setLoading(false);
    // The first page once the window is shown.
    QMetaObject::invokeMethod(this, &Tfrm_Browser::firstNavigation, Qt::QueuedConnection);
}

Tfrm_Browser* Tfrm_Browser::open(QMdiArea* area)
{
    // Reuses the first subwindow holding a browser with this caption, maximising and activating it
    // instead of creating a second one.
    if (area)
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* b = qobject_cast<Tfrm_Browser*>(sub->widget()); b && b->windowTitle() == kCaption) {
                sub->showMaximized();
                area->setActiveSubWindow(sub);
                return b;
            }
    auto* browser = new Tfrm_Browser;
    if (area) {
        QMdiSubWindow* frame = area->addSubWindow(browser);
        // The frame is deleted on close. closeEvent only lets a close through when
        // realCloseAllowed permits, so that is the only time the frame is deleted.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        frame->showMaximized();
    } else {
        browser->setAttribute(Qt::WA_DeleteOnClose);
        browser->showMaximized();
    }
    return browser;
}

void Tfrm_Browser::firstNavigation()
{
    // Lexical comparison: an empty text or a single blank is not greater than " ", so the home
    // page is used instead. The start address is cleared, so it is used once only.
    if (globals::BrowserStartUrl > QStringLiteral(" ")) {
        URLs->setEditText(globals::BrowserStartUrl);
        globals::BrowserStartUrl.clear();
    } else {
        URLs->setEditText(settings::readHomePage());
    }
    Navigate();
}

void Tfrm_Browser::Navigate()
{
    // typedAddress returns nothing for an address it refuses. The warning then shows the trimmed
    // text, and nothing is loaded.
    const QString typed = URLs->currentText();
    const auto url = browser::typedAddress(typed);
    if (!url) {
        Prompter::instance().warning(kRefused + typed.trimmed());
        return;
    }
    // Set before load so beforeNavigate knows this navigation came from the box. If the view
    // refuses it, beforeNavigate clears the flag again.
    m_typed = true;
    WebBrowser1->load(*url);
}

bool Tfrm_Browser::beforeNavigate(const QUrl& url)
{
    // A refusal clears m_typed so that a later link navigation is not mistaken for a typed one.
    if (!browser::browsable(url)) {
        m_typed = false;
        return false;
    }
    const QString address = url.toString();
    // Every accepted navigation is recorded, including links, scripts and reloads.
    m_history.visit(address);
    if (m_typed) {
        m_typed = false;
        QStringList list;
        for (int i = 0; i < URLs->count(); ++i)
            list << URLs->itemText(i);
        // The list is rebuilt with the address first. clear() also empties the edit text, which
        // setEditText below restores.
        browser::putOnTop(list, address);
        URLs->clear();
        URLs->addItems(list);
    }
    URLs->setEditText(address);
    StatusPanel->setText(address);
    updateActions();
    return true;
}

void Tfrm_Browser::Back()
{
    if (!m_history.canGoBack())
        return;
    // Goes through Navigate like a typed address, so the history address also moves to the top of
    // the list.
    URLs->setEditText(m_history.backAddress());
    Navigate();
}

void Tfrm_Browser::Forward()
{
    if (!m_history.canGoForward())
        return;
    URLs->setEditText(m_history.forwardAddress());
    Navigate();
}

void Tfrm_Browser::setLoading(bool on)
{
    m_loading = on;
    // The Stop button's icon shows whether a load is running.
    StopBtn->setIcon(style()->standardIcon(on ? QStyle::SP_BrowserStop : QStyle::SP_MediaStop));
    Animate1->setRange(0, on ? 0 : 1); // a running bar while loading
    Animate1->setValue(0);
}

void Tfrm_Browser::updateActions()
{
    BackAction->setEnabled(m_history.canGoBack());
    ForwardAction->setEnabled(m_history.canGoForward());
}

void Tfrm_Browser::keyPressEvent(QKeyEvent* e)
{
    // Only Ctrl with no other modifier counts. The key is consumed even when the action is
    // disabled.
    if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Right) {
        if (ForwardAction->isEnabled())
            Forward();
        return;
    }
    if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Left) {
        if (BackAction->isEnabled())
            Back();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool Tfrm_Browser::eventFilter(QObject* watched, QEvent* e)
{
    // Enter is consumed here so the combo box does not also report an activation, which would
    // navigate a second time.
    if (watched == URLs->lineEdit() && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Navigate();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void Tfrm_Browser::closeEvent(QCloseEvent* e)
{
    // When realCloseAllowed permits, the close goes ahead, and WA_DeleteOnClose then deletes the
    // window or its frame.
    if (realCloseAllowed(this)) {
        e->accept();
        return;
    }
    // The window serves the whole run: closing only minimises it.
    e->ignore();
    // Inside an MDI area the subwindow frame is minimised. Otherwise the top-level window itself
    // is minimised.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->showMinimized();
    else
        showMinimized();
}

} // namespace qm
