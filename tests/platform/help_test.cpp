// The help: every topic path that the programs open resolves to a page of
// help/, names match without regard to case, links between pages resolve, a
// missing page shows the viewer's not-found page without a message box, and
// the one viewer window is reused.
#include "platform/ui/help/help_browser.h"
#include "platform/help/help_topics.h"
#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "support/key_input.h"

#include <functional>

#include <gtest/gtest.h>

using namespace qm;

namespace {

const QString kSourceHelp = QStringLiteral(QUILLMAR_SOURCE_DIR "/help");

// Every topic path that the windows of both programs open, one per window,
// tab or wizard page.
const char* const kTopicPaths[] = {
    // file search, open file, postcode selection, client search
    "Quillmar.chm::/chap02_6.htm",
    "Quillmar.chm::/SearchArchivedFiles.htm",
    "Quillmar.chm::/chap04_2_1.htm",
    // supervisor options and local user options
    "Quillmar.chm::/Chap03_2_1.htm",
    "Quillmar.chm::/Chap03_2_2.htm",
    "Quillmar.chm::/Chap03_2_3.htm",
    "Quillmar.chm::/Chap03_2_5.htm",
    "Quillmar.chm::/Chap03_2_6.htm",
    "Quillmar.chm::/Chap03_2_7.htm",
    "Quillmar.chm::/Chap03_2_8.htm",
    "Quillmar.chm::/User_Options.htm",
    // database maintenance: document types, file types, postcodes
    "Quillmar.chm::/DocRegister.htm",
    "Quillmar.chm::/chap03_1_8.htm",
    // file window
    "Quillmar.chm::/chap04_2_5.htm",
    "Quillmar.chm::/chap04_2_6.htm",
    "Quillmar.chm::/chap04_2_9_1.htm",
    "Quillmar.chm::/chap04_2_9_3.htm",
    "Quillmar.chm::/chap04_2_9_4.htm",
    "Quillmar.chm::/chap04_2_9_5.htm",
    // bulk receipts, payments, journals; ledger enquiry; holding accounts
    "Quillmar.chm::/chap05_3.htm",
    "Quillmar.chm::/chap05_2.htm",
    "Quillmar.chm::/chap05_1.htm",
    "Quillmar.chm::/chap05_5.htm",
    "Quillmar.chm::/chap03_7.htm",
    // reconciliation
    "Quillmar.chm::/chap05_4_1.htm",
    "Quillmar.chm::/chap05_4_2.htm",
    "Quillmar.chm::/chap05_4_3.htm",
    "Quillmar.chm::/chap05_4_7.htm",
    // interest and fee wizards, statements
    "Quillmar.chm::/TrustAccount_InterestPayments_Intro.htm",
    "Quillmar.chm::/TrustAccount_InterestPayments_Creation.htm",
    "Quillmar.chm::/TrustAccount_InterestPayments_Payments.htm",
    "Quillmar.chm::/TrustAccount_InterestPayments_Reversal.htm",
    "Quillmar.chm::/TrustAccount_FeesCharges_Intro.htm",
    "Quillmar.chm::/TrustAccount_FeesCharges_Creation.htm",
    "Quillmar.chm::/TrustAccount_FeesCharges_Posting.htm",
    "Quillmar.chm::/TrustAccount_FeesCharges_Reversal.htm",
    "Quillmar.chm::/Statements.htm",
    // Easy Setup Assistant
    "Quillmar.chm::/SetupAssist_Intro.htm",
    "Quillmar.chm::/SetupAssist_Standards.htm",
    "Quillmar.chm::/SetupAssist_System.htm",
    "Quillmar.chm::/SetupAssist_User.htm",
    "Quillmar.chm::/SetupAssist_Comp.htm",
    "Quillmar.chm::/SetupAssist_Bank.htm",
    "Quillmar.chm::/SetupAssist_Printers.htm",
    "Quillmar.chm::/SetupAssist_CheqTemplate.htm",
    "Quillmar.chm::/SetupAssist_ReceiptTemplate.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount2.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount3.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount4.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount_Error.htm",
    // template maintenance, document register, daily agenda
    "Quillmar.chm::/chap10_2_1.htm",
    "Quillmar.chm::/chap10_2_2.htm",
    "Quillmar.chm::/chap10_2_3.htm",
    "Quillmar.chm::/chap10_2_5.htm",
    "Quillmar.chm::/DocRegister2.htm",
    "Quillmar.chm::/DailyAgenda.htm",
    // maintenance program
    "Quillmar.chm::/MainUpgSys.htm",
    "Quillmar.chm::/MainDatabase2.htm",
    "Quillmar.chm::/MainGenSup.htm",
    "Quillmar.chm::/ArchiveMain.htm",
};

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text.toUtf8());
}

QString page(const char* title)
{
    return QStringLiteral("<html><head><title>%1</title></head><body><h1>%1</h1></body></html>").arg(QLatin1String(title));
}

// The relative link targets of an HTML page (without their anchors).
QStringList relativeLinks(const QString& html)
{
    static const QRegularExpression href(QStringLiteral("href\\s*=\\s*\"([^\"]*)\""), QRegularExpression::CaseInsensitiveOption);
    QStringList links;
    for (auto it = href.globalMatch(html); it.hasNext();) {
        QString target = it.next().captured(1);
        if (target.contains(QLatin1Char(':')) || target.startsWith(QLatin1Char('#')))
            continue; // another scheme, or an anchor of the same page
        target = target.section(QLatin1Char('#'), 0, 0);
        if (!target.isEmpty())
            links << target;
    }
    return links;
}

QStringList helpPages()
{
    return QDir(kSourceHelp).entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A help folder of a few pages whose names on disk are not in the case the
// topic paths use.
class HelpFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeText(m_dir.filePath("DEFAULT.HTM"), page("Welcome"));
        writeText(m_dir.filePath("Contents.htm"), page("Contents"));
        writeText(m_dir.filePath("index.htm"), page("Index"));
        writeText(m_dir.filePath("mainupgsys.HTM"),
                  QStringLiteral("<html><head><title>Upgrade System</title></head><body>"
                                 "<p><a href=\"Contents.htm\">Contents</a> <a name=\"steps\">Steps</a></p></body></html>"));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir("Sub"));
        writeText(m_dir.filePath("Sub/Deep.htm"), page("Deep"));
    }
    QString folder() const { return m_dir.path(); }
    QString file(const char* name) const { return QDir(m_dir.path()).absoluteFilePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
};

} // namespace

// What a new office must do by hand, and what the trust right does not
// guard, is said where a new office looks: Help, the README.
TEST(HelpPages, ANewOfficeIsToldWhereTypesAreMadeAndWhatTheTrustRightGuards)
{
    const struct {
        const char* file; // under the checkout
        const char* says; // spaces and line ends in the page count as one blank
    } cases[] = {
        {"README.md", "A new office starts with no file types and no document types"},
        {"help/default.htm", "Maintenance &gt; Database Maintenance &gt; File Types"},
        {"help/SetupAssist_Intro.htm", "Maintenance &gt; Database Maintenance &gt; File Types"},
        {"help/Chap03_2_6.htm", "Trust Account Processing does not guard the file window: any user who can open a file "
                                "may post receipts, payments (cheques included) and journals"},
    };
    for (const auto& c : cases) {
        QFile f(QStringLiteral(QUILLMAR_SOURCE_DIR "/") + QLatin1String(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.file;
        const QString text = QString::fromUtf8(f.readAll()).simplified();
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << c.file << ": " << c.says;
    }
}

// Every topic path of the windows names a page of the shipped help.
TEST(HelpPages, EveryTopicOfTheWindowsHasAPage)
{
    ASSERT_TRUE(QFileInfo(kSourceHelp).isDir());
    for (const char* topic : kTopicPaths)
        EXPECT_FALSE(ResolveHelpTopic(QLatin1String(topic), kSourceHelp).isEmpty()) << topic;
}

// Every topic path written in the code of both programs names a page.
TEST(HelpPages, EveryTopicInTheCodeHasAPage)
{
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\n]*\\.chm::[^\"\\n]*)\""),
                                            QRegularExpression::CaseInsensitiveOption);
    int found = 0;
    for (const char* folder : {"core", "admin", "files", "letters", "office", "printing", "trust", "maintenance",
                               "platform", "app"}) {
        QDirIterator it(QStringLiteral(QUILLMAR_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = readText(path);
            for (auto match = literal.globalMatch(text); match.hasNext();) {
                const QString topic = match.next().captured(1);
                ++found;
                EXPECT_FALSE(ResolveHelpTopic(topic, kSourceHelp).isEmpty())
                    << topic.toStdString() << " in " << path.toStdString();
            }
        }
    }
    EXPECT_GT(found, 0); // the help unit's own documentation names a topic
}

// Pages link only to pages that exist; the contents and the index reach every page.
TEST(HelpPages, LinksResolveAndContentsAndIndexReachEveryPage)
{
    const QStringList pages = helpPages();
    ASSERT_FALSE(pages.isEmpty());
    for (const char* required : {kHelpDefaultPage, kHelpContentsPage, kHelpIndexPage})
        EXPECT_FALSE(FindHelpPage(kSourceHelp, QLatin1String(required)).isEmpty()) << required;

    for (const QString& name : pages) {
        const QString html = readText(QDir(kSourceHelp).filePath(name));
        EXPECT_TRUE(html.contains(QLatin1String("<title>"), Qt::CaseInsensitive)) << name.toStdString();
        for (const QString& link : relativeLinks(html))
            EXPECT_FALSE(FindHelpPage(kSourceHelp, link).isEmpty()) << name.toStdString() << " -> " << link.toStdString();
    }

    for (const char* listing : {kHelpContentsPage, kHelpIndexPage}) {
        QSet<QString> linked;
        for (const QString& link : relativeLinks(readText(FindHelpPage(kSourceHelp, QLatin1String(listing)))))
            linked.insert(link.toLower());
        for (const QString& name : pages) {
            if (name.compare(QLatin1String(listing), Qt::CaseInsensitive) != 0) {
                EXPECT_TRUE(linked.contains(name.toLower())) << listing << " does not link " << name.toStdString();
            }
        }
    }
}

// Every window and command a new office meets has a page that names it, as
// the window or menu shows it, with what the page must say about it.
TEST(HelpPages, EveryWindowAndCommandIsDescribed)
{
    const struct {
        const char* page;
        const char* names[4];
    } cases[] = {
        {"Calculators.htm", {"Day Calculator", "Length Calculator", "Area Calculator", "Windows Calculator"}},
        {"ReportingMenu.htm", {"Outstanding Balances", "Overdrawn Balances", "Ledger Audit Report", "Drawn Cheque Report"}},
        {"ReportingMenu.htm", {"Receipt Report", "Journal Report", "Zero Balances", "Files Opened by Date"}},
        {"ReportingMenu.htm", {"Letters Created by Date by Time", "Saved Reports", "Trust Account &gt; Reporting", nullptr}},
        {"ReportWindow.htm", {"Quillmar Report", "Print Setup...", "Export to PDF...", "Zoom In"}},
        {"DepositSlip.htm", {"Accept all items on the Deposit Slip as Banked?", "Deposit Slip No.", nullptr, nullptr}},
        {"WebBrowser.htm", {"Tools &gt; Web Browser", "Back", "Refresh", nullptr}},
        {"NotesEditor.htm", {"Notes - Double click to view in full editor", "Save As...", "Font...", nullptr}},
        {"MainWindowMenus.htm", {"Tile", "Cascade", "Arrange All", "Close Current File"}},
        {"MainWindowMenus.htm", {"Exit Quillmar", "Quillmar Help Manual Contents", "Quillmar Help Manual Index",
                                 "Quillmar Home Page"}},
        {"MainWindowMenus.htm", {"Training Movies", "About Quillmar", nullptr, nullptr}},
        {"Logon.htm", {"User Logon", "Change Password", "Confirm Password", "Password Dialog"}},
        {"TemplateImportAudit.htm", {"Template Import Audit", "Skipped Fields", "Group Name", nullptr}},
        {"MaintBackupRestore.htm", {"Backup Quillmar Database", "Shutdown database before backing up",
                                    "Ignore Limbo Transactions", "Make a copy of the database first."}},
        {"MaintBackupRestore.htm", {"BEGIN the Restore procedure", "Replace", "A restore that did not finish", nullptr}},
        {"MaintFixDatabase.htm", {"Fix Database", "Limbo Transactions", "Commit it?", "Roll it back?"}},
        {"ArchiveMain.htm", {"Create it there now?", nullptr, nullptr, nullptr}},
        {"chap05_4_1.htm", {"cancelled <b>after</b> the reconciliation date", "never be ticked as cleared", nullptr,
                            nullptr}},
        {"chap05_4_3.htm", {"last date of the bank statement", "locks the period up to that date", nullptr, nullptr}},
        {"SetupAssist_TrustAccount4.htm", {"lists every file balance", nullptr, nullptr, nullptr}},
    };
    for (const auto& c : cases) {
        const QString path = FindHelpPage(kSourceHelp, QLatin1String(c.page));
        ASSERT_FALSE(path.isEmpty()) << c.page;
        const QString text = readText(path).simplified();
        for (const char* name : c.names)
            if (name)
                EXPECT_TRUE(text.contains(QLatin1String(name))) << c.page << " does not name " << name;
    }
    // The cancelled-payments page no longer says they are all left out.
    EXPECT_FALSE(readText(FindHelpPage(kSourceHelp, QStringLiteral("chap05_4_1.htm"))).contains("cancelled payments are left out"));
}

TEST(HelpTopics, TopicPathsAreTakenApart)
{
    struct Case {
        const char* path;
        bool valid;
        const char* page;
        const char* fragment;
    };
    const Case cases[] = {
        {"Quillmar.chm::/MainUpgSys.htm", true, "MainUpgSys.htm", ""},
        {"QUILLMAR.CHM::/MainUpgSys.htm", true, "MainUpgSys.htm", ""},
        {"quillmar.chm::MainUpgSys.htm", true, "MainUpgSys.htm", ""},
        {"C:\\Quillmar\\Quillmar.chm::/Sub\\Deep.htm", true, "Sub/Deep.htm", ""},
        {"Quillmar.chm::/chap02_6.htm#search", true, "chap02_6.htm", "search"},
        {"  MainUpgSys.htm  ", true, "MainUpgSys.htm", ""},
        {"/MainUpgSys.htm", true, "MainUpgSys.htm", ""},
        {"Other.chm::/MainUpgSys.htm", false, "", ""},
        {"Quillmar.chm::/../secret.htm", false, "", ""},
        {"Quillmar.chm::/Sub//Deep.htm", false, "", ""},
        {"Quillmar.chm::/", false, "", ""},
        {"", false, "", ""},
        {"Quillmar.chm::/C:/x.htm", false, "", ""},
    };
    for (const Case& c : cases) {
        const HelpTopic topic = ParseHelpTopic(QLatin1String(c.path));
        EXPECT_EQ(topic.valid, c.valid) << c.path;
        if (c.valid) {
            EXPECT_EQ(topic.page, QLatin1String(c.page)) << c.path;
            EXPECT_EQ(topic.fragment, QLatin1String(c.fragment)) << c.path;
        }
    }
}

TEST_F(HelpFolderTest, PagesAreFoundWithoutRegardToCase)
{
    struct Case {
        const char* topic;
        const char* file; // empty: not found
    };
    const Case cases[] = {
        {"Quillmar.chm::/MainUpgSys.htm", "mainupgsys.HTM"},
        {"QUILLMAR.CHM::/MAINUPGSYS.HTM", "mainupgsys.HTM"},
        {"Quillmar.chm::/default.htm", "DEFAULT.HTM"},
        {"Quillmar.chm::/sub/deep.htm", "Sub/Deep.htm"},
        {"Quillmar.chm::/Sub", ""},            // a folder is not a page
        {"Quillmar.chm::/Missing.htm", ""},
        {"Other.chm::/MainUpgSys.htm", ""},
        {"Quillmar.chm::/../x/MainUpgSys.htm", ""},
    };
    for (const Case& c : cases) {
        const QString expected = *c.file ? file(c.file) : QString();
        EXPECT_EQ(ResolveHelpTopic(QLatin1String(c.topic), folder()), expected) << c.topic;
    }
    EXPECT_TRUE(ResolveHelpTopic("Quillmar.chm::/MainUpgSys.htm", QString()).isEmpty());
}

TEST_F(HelpFolderTest, TheFolderIsTakenFromTheEnvironmentFirst)
{
    {
        ScopedEnv env("QUILLMAR_HELP_DIR", folder());
        EXPECT_EQ(FindHelpFolder(), QDir(folder()).absolutePath());
    }
    {
        // A name that is no folder falls back to the shipped pages.
        ScopedEnv env("QUILLMAR_HELP_DIR", folder() + "/no-such-folder");
        EXPECT_EQ(FindHelpFolder(), QDir(kSourceHelp).absolutePath());
    }
}

// The help commands share one window: created once, shown, and brought back
// with the next page; Back and Forward walk the pages shown.
TEST_F(HelpFolderTest, OneViewerIsReusedByEveryHelpCommand)
{
    ScopedEnv env("QUILLMAR_HELP_DIR", folder());
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);

    HelpViewer* first = ShowHelpTopic("Quillmar.chm::/MainUpgSys.htm");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CurrentHelpViewer(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), nullptr); // a window of its own
    EXPECT_EQ(first->currentFile(), file("mainupgsys.HTM"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Quillmar Help - Upgrade System"));

    first->close();
    EXPECT_FALSE(first->isVisible());
    HelpViewer* second = ShowHelp();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->currentFile(), file("DEFAULT.HTM"));

    ShowHelpContents();
    EXPECT_EQ(CurrentHelpViewer(), first);
    EXPECT_EQ(first->currentFile(), file("Contents.htm"));
    ShowHelpIndex();
    EXPECT_EQ(first->currentFile(), file("index.htm"));

    auto* back = first->findChild<QPushButton*>("btn_Back");
    auto* forward = first->findChild<QPushButton*>("btn_Forward");
    ASSERT_TRUE(back && forward);
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    back->click();
    EXPECT_EQ(first->currentFile(), file("Contents.htm"));
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(first->currentFile(), file("index.htm"));

    first->findChild<QPushButton*>("btn_Contents")->click();
    EXPECT_EQ(first->currentFile(), file("Contents.htm"));

    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(HelpFolderTest, TheViewerClosesByItsButtonEscapeAndCtrlW)
{
    ScopedEnv env("QUILLMAR_HELP_DIR", folder());
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    const std::function<void(HelpViewer*)> ways[] = {
        [](HelpViewer* v) {
            auto* close = v->findChild<QPushButton*>("btn_Close");
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(close->text(), "Close");
            close->click();
        },
        [](HelpViewer* v) { test::pressKey(v->browser(), Qt::Key_Escape, QString(QChar(0x1b))); },
        [](HelpViewer* v) { test::pressKey(v->browser(), Qt::Key_W, QStringLiteral("\x17"), Qt::ControlModifier); },
    };
    for (const auto& closeIt : ways) {
        HelpViewer* viewer = ShowHelpTopic("Quillmar.chm::/MainUpgSys.htm");
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(viewer->isVisible());
        closeIt(viewer);
        EXPECT_FALSE(viewer->isVisible());
    }
}

// Links inside a page open the page they name, whatever its case on disk.
TEST_F(HelpFolderTest, LinksInsidePagesAreFollowed)
{
    HelpViewer viewer;
    viewer.setHelpFolder(folder());
    viewer.showTopic("Quillmar.chm::/mainUPGsys.htm#steps");
    EXPECT_EQ(viewer.currentFile(), file("mainupgsys.HTM"));
    EXPECT_EQ(viewer.browser()->source().fragment(), QStringLiteral("steps"));

    viewer.browser()->setSource(QUrl("CONTENTS.HTM"));
    EXPECT_EQ(viewer.currentFile(), file("Contents.htm"));
    viewer.browser()->setSource(QUrl("sub/deep.htm"));
    EXPECT_EQ(viewer.currentFile(), file("Sub/Deep.htm"));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Quillmar Help - Deep"));
}

// A missing page shows the not-found page in the viewer and no message box;
// the viewer goes on working.
TEST_F(HelpFolderTest, AMissingTopicShowsTheNotFoundPage)
{
    ScopedEnv env("QUILLMAR_HELP_DIR", folder());
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);

    for (const char* topic : {"Quillmar.chm::/NoSuchPage.htm", "Other.chm::/MainUpgSys.htm", "Quillmar.chm::/../x.htm", ""}) {
        HelpViewer* viewer = ShowHelpTopic(QLatin1String(topic));
        ASSERT_NE(viewer, nullptr) << topic;
        EXPECT_TRUE(viewer->isVisible()) << topic;
        EXPECT_TRUE(viewer->showsNotFound()) << topic;
        EXPECT_TRUE(viewer->currentFile().isEmpty()) << topic;
        EXPECT_EQ(viewer->browser()->documentTitle(), QStringLiteral("Topic not found")) << topic;
    }
    EXPECT_TRUE(CurrentHelpViewer()->browser()->toPlainText().contains("Topic not found"));

    // The page names what was asked for.
    ShowHelpTopic("Quillmar.chm::/NoSuchPage.htm");
    EXPECT_TRUE(CurrentHelpViewer()->browser()->toPlainText().contains("NoSuchPage.htm"));
    // A broken link inside a page is shown the same way.
    CurrentHelpViewer()->browser()->setSource(QUrl("Gone.htm"));
    EXPECT_TRUE(CurrentHelpViewer()->showsNotFound());
    EXPECT_TRUE(CurrentHelpViewer()->browser()->toPlainText().contains("Gone.htm"));

    // After a not-found page the help goes on working.
    ShowHelpTopic("Quillmar.chm::/MainUpgSys.htm");
    EXPECT_FALSE(CurrentHelpViewer()->showsNotFound());

    EXPECT_TRUE(prompter.prompts.empty());
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

// Without any help folder every help command still opens the viewer, which
// says where the pages should be.
TEST(HelpViewerWindow, NoHelpFolderShowsTheNotFoundPage)
{
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);

    HelpViewer viewer;
    viewer.setHelpFolder(QString());
    viewer.showTopic("Quillmar.chm::/MainUpgSys.htm");
    EXPECT_TRUE(viewer.showsNotFound());
    EXPECT_TRUE(viewer.browser()->toPlainText().contains("QUILLMAR_HELP_DIR"));
    viewer.showContents();
    EXPECT_TRUE(viewer.showsNotFound());
    viewer.showIndex();
    viewer.showDefault();
    EXPECT_TRUE(viewer.showsNotFound());
    EXPECT_TRUE(prompter.prompts.empty());
}

// The shipped pages open in the viewer with their own titles, not the
// not-found page.
TEST(HelpViewerWindow, ShippedPagesOpen)
{
    HelpViewer viewer;
    viewer.setHelpFolder(kSourceHelp);
    for (const char* topic : kTopicPaths) {
        viewer.showTopic(QLatin1String(topic));
        EXPECT_FALSE(viewer.showsNotFound()) << topic;
        EXPECT_FALSE(viewer.browser()->documentTitle().isEmpty()) << topic;
        EXPECT_NE(viewer.browser()->documentTitle(), QStringLiteral("Topic not found")) << topic;
    }
}
