#pragma once
// A main window started on a fresh office database with a private settings
// folder, a scripted prompter, a recording sleeper and a fake network mount.
#include "core/main_form.h"
#include "core/net_connection.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/temp_database.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace qm::test {

struct FakeMounter : Mounter {
    int code = 0;
    int calls = 0;
    QString remote, local, user, password;
    int mount(const QString& r, const QString& l, const QString& u, const QString& p, bool) override
    {
        ++calls;
        remote = r;
        local = l;
        user = u;
        password = p;
        return code;
    }
};

// Answers the logon dialog: types the name and password and presses OK.
std::function<int(QDialog&)> logonAs(const QString& user, const QString& password = kAdminPassword);

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes QUILLMAR.INI: the profile "QuillMAR" on the test database
    // (embedded), a working folder inside the settings folder, and `extra`.
    void writeIni(const QString& extra = {});
    void writeRawIni(const QByteArray& text);
    void setIni(const QString& section, const QString& key, const QString& value);
    QString iniText() const;
    QString iniDir() const { return m_iniDir.path(); }

    // Creates the main window (the start-up sequence runs).
    Tfrm_MainForm& start();
    // An office already set up: no Easy Setup offer at a supervisor's logon.
    void markOfficeSetUp();
    // Shows it and runs the first activation with the given logon answer.
    void logOn(const QString& user = QStringLiteral("Administrator"), const QString& password = kAdminPassword);
    // SQL on the test database, committed.
    void sql(const QString& statement, const QVariantList& params = {});
    QVariant value(const QString& query, const QVariantList& params = {});
    // Adds a user with the given rights string.
    void addUser(const QString& name, const QString& password, const QString& rights);
    // Every command of the main window's menu bar (through its submenus),
    // then, when asked, the toolbar's buttons.
    std::vector<QAction*> menuCommands(bool withToolbar) const;
    // Triggers a main-window command, which must be enabled.
    void command(const char* name);
    // The workspace window of type T, once closed windows are gone.
    template <class T>
    T* window()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
            if (auto* found = qobject_cast<T*>(sub->widget()))
                return found;
        return nullptr;
    }
    void closeWindows();

    QTemporaryDir m_iniDir;
    TempDatabase db;
    ScriptedPrompter prompter;
    RecordingSleeper sleeper;
    std::shared_ptr<FakeMounter> mounter = std::make_shared<FakeMounter>();
    std::unique_ptr<Tfrm_MainForm> w;

private:
    std::unique_ptr<ScopedPrompter> m_scope;
    QByteArray m_dataDirBefore;
    bool m_hadDataDir = false;
};

} // namespace qm::test
