// The browser window over the real Qt WebEngine view: a page from a loopback
// server loads and joins the history. Skips, saying why, where the engine
// cannot start on the machine.
#include "core/globals.h"
#include "office/browser_window.h"
#include "platform/ini/ini_file.h"
#include "platform/ui/widget_prompter.h"
#include "support/loopback_http_server.h"
#include "webview/webengine_view.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace qm;

TEST(WebEngineBrowser, LoadsAPageFromALoopbackServer)
{
    QTemporaryDir ini;
    qputenv("QUILLMAR_INI_DIR", ini.path().toLocal8Bit());
    test::LoopbackHttpServer server;
    server.respond({200, "<html><head><title>Loopback page</title></head><body>Hello</body></html>",
                    "text/html; charset=utf-8"});
    installWebEngineBrowserView();
    globals::BrowserStartUrl = server.base() + "/page.htm";

    Tfrm_Browser browser;
    auto* view = qobject_cast<WebEngineBrowserView*>(browser.WebBrowser1);
    ASSERT_NE(view, nullptr);
    browser.resize(800, 600);
    browser.show();
    bool finished = false, ok = false;
    QEventLoop loop;
    QObject::connect(view, &BrowserView::loadFinished, &loop, [&](bool result) {
        finished = true;
        ok = result;
        loop.quit();
    });
    // A bound on the wait, not a measure: the engine may not start at all here.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    setBrowserViewFactory({});
    qunsetenv("QUILLMAR_INI_DIR");
    if (!finished || (!ok && server.paths.isEmpty()))
        GTEST_SKIP() << "Qt WebEngine did not load a page on this machine";
    EXPECT_TRUE(ok);
    EXPECT_EQ(server.paths, QStringList{"/page.htm"});
    EXPECT_EQ(view->view()->title(), "Loopback page");
    EXPECT_EQ(browser.history().entries(), QStringList{server.base() + "/page.htm"});
    EXPECT_EQ(browser.StatusPanel->text(), server.base() + "/page.htm");
    EXPECT_EQ(browser.URLs->currentText(), server.base() + "/page.htm");
}

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    prepareWebEngine();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    useScreenPrompter();
    return RUN_ALL_TESTS();
}
