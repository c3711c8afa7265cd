// The web browser window over a fake view: its history, address list,
// Back/Forward (buttons and Ctrl+Left/Right), http/https only, first page,
// and the close that only minimises.
#include "core/globals.h"
#include "core/minimise_on_close.h"
#include "office/browser_window.h"
#include "engine/browser_history.h"
#include "platform/ini/ini_file.h"
#include "support/fake_browser_view.h"
#include "support/key_input.h"
#include "support/scripted_prompter.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qm;

// History keeps entries and an index, which is -1 when empty. Visiting the back or forward address
// moves the index. Any other address drops the entry at the index and all after it, then appends.
TEST(BrowserHistory, ANewAddressCutsTheHistoryAtTheIndex)
{
    browser::History h;
    EXPECT_EQ(h.index(), -1);
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.canGoForward());
    for (const char* a : {"A", "B", "C"})
        h.visit(a);
    // After A, B, C the index is 2. The two back visits move it to 1, then 0, without changing the
    // entries, so D replaces all three.
    h.visit(h.backAddress());
    h.visit(h.backAddress());
    EXPECT_EQ(h.index(), 0);
    EXPECT_TRUE(h.canGoForward());
    // The entry at the index goes too: only D is left.
    h.visit("D");
    EXPECT_EQ(h.entries(), QStringList{"D"});
    EXPECT_EQ(h.index(), 0);
    EXPECT_FALSE(h.canGoBack());

    browser::History two;
    two.visit("A");
    two.visit("B");
    // Back from B to index 0, then forward to index 1, keeps both entries. At the last index, C is
    // appended.
    two.visit(two.backAddress());
    EXPECT_EQ(two.forwardAddress(), "B");
    two.visit(two.forwardAddress());
    EXPECT_EQ(two.entries(), (QStringList{"A", "B"}));
    EXPECT_EQ(two.index(), 1);
    // At the last entry a new address is appended.
    two.visit("C");
    EXPECT_EQ(two.entries(), (QStringList{"A", "B", "C"}));
}

// typedAddress lower-cases the scheme and adds https when there is none. It returns an empty
// optional for other schemes and for blank input.
TEST(BrowserHistory, OnlyHttpAndHttpsAddressesOpen)
{
    const struct {
        const char* typed;
        const char* url; // "" = refused
    } cases[] = {
        {"http://a.example/x", "http://a.example/x"},
        {"HTTPS://a.example", "https://a.example"},
        {"www.example.com", "https://www.example.com"},
        {"localhost:8080/page", "https://localhost:8080/page"},
        {"file:///etc/passwd", ""},
        {"file:/etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,hi", ""},
        {"ftp://a.example", ""},
        {"  ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto url = browser::typedAddress(QString::fromUtf8(c.typed));
        EXPECT_EQ(url ? url->toString() : QString(), QString::fromUtf8(c.url));
    }
}

namespace {

// QUILLMAR_INI_DIR points the program at the temporary ini holding HomePage. install() makes new
// browser views FakeBrowserView, which view() relies on for its static_cast. The area is shown so
// subwindows can be maximised and minimised.
struct BrowserWindow : ::testing::Test {
    void SetUp() override
    {
        qputenv("QUILLMAR_INI_DIR", ini.path().toLocal8Bit());
        IniFile(ini.filePath("QUILLMAR.INI")).writeString("Internet", "HomePage", "http://home.example/");
        test::FakeBrowserView::install();
        globals::BrowserStartUrl.clear();
        area.resize(800, 600);
        area.show();
    }
    void TearDown() override
    {
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        // Restores the view factory, start address and environment so other tests get real views
        // and their own ini.
        setBrowserViewFactory({});
        globals::BrowserStartUrl.clear();
        qunsetenv("QUILLMAR_INI_DIR");
    }
    Tfrm_Browser* open()
    {
        Tfrm_Browser* b = Tfrm_Browser::open(&area);
        // The first navigation is queued, so events must run before the view's shown list is read.
        QCoreApplication::processEvents(); // the first navigation
        return b;
    }
    test::FakeBrowserView* view(Tfrm_Browser* b) { return static_cast<test::FakeBrowserView*>(b->WebBrowser1); }
    void type(Tfrm_Browser* b, const QString& address)
    {
        // Sets the combo's edit text and presses Enter in its line edit, as a user typing an
        // address does.
        b->URLs->setEditText(address);
        test::pressEnter(b->URLs->lineEdit());
    }
    QStringList listed(Tfrm_Browser* b)
    {
        QStringList l;
        for (int i = 0; i < b->URLs->count(); ++i)
            l << b->URLs->itemText(i);
        return l;
    }

    QTemporaryDir ini;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    QMdiArea area;
};

} // namespace

TEST_F(BrowserWindow, OpensOnTheHomePageOrTheStartAddressOnce)
{
    Tfrm_Browser* b = open();
    EXPECT_EQ(b->windowTitle(), "Web Browser");
    EXPECT_EQ(view(b)->shown, QList<QUrl>{QUrl("http://home.example/")});
    EXPECT_TRUE(qobject_cast<QMdiSubWindow*>(b->parentWidget())->isMaximized());
    EXPECT_EQ(b->StatusPanel->text(), "http://home.example/");
    EXPECT_FALSE(b->BackAction->isEnabled());
    EXPECT_FALSE(b->ForwardAction->isEnabled());
    EXPECT_FALSE(b->loading());

    // A start address wins over the home page once: the new window shows it and clears it.
    globals::BrowserStartUrl = "http://start.example/";
    auto* other = new Tfrm_Browser;
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<test::FakeBrowserView*>(other->WebBrowser1)->shown,
              QList<QUrl>{QUrl("http://start.example/")});
    EXPECT_EQ(globals::BrowserStartUrl, "");
    delete other;
}

TEST_F(BrowserWindow, BackForwardAndTypingKeepTheHistoryRules)
{
    Tfrm_Browser* b = open(); // home
    type(b, "http://a.example/");
    type(b, "http://b.example/");
    type(b, "http://c.example/");
    EXPECT_TRUE(b->BackAction->isEnabled());
    EXPECT_FALSE(b->ForwardAction->isEnabled());
    b->BackBtn->click();
    test::pressKey(b, Qt::Key_Left, {}, Qt::ControlModifier);
    EXPECT_EQ(b->URLs->currentText(), "http://a.example/");
    EXPECT_EQ(b->history().index(), 1);
    test::pressKey(b, Qt::Key_Right, {}, Qt::ControlModifier);
    EXPECT_EQ(b->URLs->currentText(), "http://b.example/");
    b->BackAction->trigger();
    EXPECT_EQ(b->history().entries().size(), 4);
    // A new address at A removes A and everything after it.
    type(b, "d.example");
    EXPECT_EQ(b->history().entries(), (QStringList{"http://home.example/", "https://d.example"}));
    EXPECT_FALSE(b->ForwardAction->isEnabled());
    // Ctrl+Right does nothing while Forward is disabled.
    const auto shown = view(b)->shown.size();
    test::pressKey(b, Qt::Key_Right, {}, Qt::ControlModifier);
    EXPECT_EQ(view(b)->shown.size(), shown);
    // The address list: typed addresses on top, a repeat moved to the top.
    EXPECT_EQ(listed(b).first(), "https://d.example");
    type(b, "http://b.example/");
    EXPECT_EQ(listed(b).first(), "http://b.example/");
    EXPECT_EQ(listed(b).count("http://b.example/"), 1);
    // A followed link joins the history but not the address list.
    EXPECT_TRUE(view(b)->follow(QUrl("http://link.example/")));
    EXPECT_EQ(b->history().entries().last(), "http://link.example/");
    EXPECT_FALSE(listed(b).contains("http://link.example/"));
    EXPECT_EQ(b->StatusPanel->text(), "http://link.example/");
    b->StopAction->trigger();
    EXPECT_EQ(view(b)->stops, 1);
}

TEST_F(BrowserWindow, OnlyHttpAndHttpsNavigate)
{
    Tfrm_Browser* b = open();
    const auto entries = b->history().entries();
    // A refused typed address yields exactly one message quoting it. A refused link returns false.
    // Either way the view keeps its single page and the history is unchanged.
    for (const char* typed : {"file:///etc/passwd", "javascript:alert(1)"}) {
        SCOPED_TRACE(typed);
        prompter.clear();
        type(b, typed);
        EXPECT_EQ(prompter.texts(), QStringList{QString("Only http and https addresses can be opened: ") + typed}) << prompter.texts().join("|").toStdString();
    }
    for (const char* link : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x.example/"}) {
        SCOPED_TRACE(link);
        EXPECT_FALSE(view(b)->follow(QUrl(link)));
    }
    EXPECT_EQ(view(b)->shown.size(), 1);
    EXPECT_EQ(b->history().entries(), entries);
}

TEST_F(BrowserWindow, ClosingMinimisesAndReopeningKeepsTheHistory)
{
    Tfrm_Browser* b = open();
    type(b, "http://a.example/");
    auto* frame = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(minimisesOnClose(b));
    // close() returns false because the window only minimises, and CloseAction does the same.
    // Reopening returns the same window maximised, with its history.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isMinimized());
    b->CloseAction->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isMinimized());
    ASSERT_EQ(area.subWindowList().size(), 1);

    EXPECT_EQ(Tfrm_Browser::open(&area), b);
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(b->history().entries(), (QStringList{"http://home.example/", "http://a.example/"}));

    // The program's exit closes it for good.
    QPointer<QMdiSubWindow> gone(frame);
    // After allowRealClose the frame really closes. Flushing deferred deletes then destroys it, so
    // the QPointer becomes null.
    allowRealClose(b);
    EXPECT_TRUE(frame->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}
