/*
 * Tests network connections: the rules between connection properties, the text shown for each
 * mount error code, and how the output of `gio mount` becomes such a code. TNetConnection receives
 * its Mounter through the constructor, so FakeMounter records what Connect passes and returns a
 * chosen code. GioMounter gets its answer from the globally installed process runner, which the
 * last test replaces with a scripted fake and uninstalls at the end.
 */
#include "core/net_connection.h"
#include "support/fake_process_runner.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {
// Counts calls, keeps every argument of the most recent call and returns the code set beforehand.
struct FakeMounter : Mounter {
    int code = 0;
    QString remote, local, user, password;
    bool remember = false;
    int calls = 0;
    int mount(const QString& r, const QString& l, const QString& u, const QString& p, bool rem) override
    {
        ++calls;
        remote = r;
        local = l;
        user = u;
        password = p;
        remember = rem;
        return code;
    }
};
} // namespace

TEST(NetConnection, PropertyRules)
{
    TNetConnection c(std::make_shared<FakeMounter>());
    // ReconnectAtLogon can only be switched on once a LocalName is set.
    EXPECT_THROW(c.setReconnectAtLogon(true), EParameterError);
    c.setLocalName("L:");
    try {
        c.setResourceType(TNetConnection::rtAny);
        FAIL();
    } catch (const EParameterError& e) {
        EXPECT_EQ(e.text(), "Cannot be rtAny when LocalName is set");
    }
    c.setReconnectAtLogon(true);
    // Clearing LocalName also switches ReconnectAtLogon back off.
    c.setLocalName("");
    EXPECT_FALSE(c.ReconnectAtLogon());
    // LocalName and rtAny exclude each other in either order: once rtAny is set, giving a
    // LocalName throws.
    c.setResourceType(TNetConnection::rtAny);
    try {
        c.setLocalName("L:");
        FAIL();
    } catch (const EParameterError& e) {
        EXPECT_EQ(e.text(), "Cannot be set when ResourseType is rtAny");
    }
}

TEST(NetConnection, ConnectErrorTexts)
{
    const struct {
        int code;
        QString text;
    } cases[] = {{5, "ERROR: Access to network resource denied"},
                 {53, "ERROR: Network path not found"},
                 {1326, "ERROR: User name or password incorrect"},
                 {2404, "ERROR: Device in use by active process, cannot disconnect"},
                 {999, "ERROR: 999: Unhandled Error"}};
    // Each code the mounter returns becomes an EConnectError. Known codes have a fixed text, and
    // an unknown code such as 999 is shown with its own number.
    for (const auto& c : cases) {
        auto m = std::make_shared<FakeMounter>();
        m->code = c.code;
        TNetConnection n(m);
        n.setLocalName("L:");
        n.RemoteName = "\\\\srv\\share";
        try {
            n.Connect();
            FAIL() << c.code;
        } catch (const EConnectError& e) {
            EXPECT_EQ(e.text(), c.text);
        }
    }
    auto ok = std::make_shared<FakeMounter>();
    TNetConnection n(ok);
    n.setLocalName("L:");
    n.RemoteName = "\\\\srv\\share";
    n.UserName = "jo";
    n.Password = "pw";
    n.setReconnectAtLogon(true);
    // On success Connect hands RemoteName, Password and the ReconnectAtLogon flag to the mounter
    // unchanged.
    EXPECT_NO_THROW(n.Connect());
    EXPECT_EQ(ok->remote, "\\\\srv\\share");
    EXPECT_EQ(ok->password, "pw");
    EXPECT_TRUE(ok->remember);
}

// What `gio mount` answers, as network error codes; a share that is mounted
// already is connected.
TEST(NetConnection, GioMountResults)
{
    const struct {
        bool started;
        int exitCode;
        QByteArray output;
        int code;
    } cases[] = {
        {true, 0, "", 0},
        {true, 2, "gio: smb://srv/share/: Location is already mounted", 0},
        {true, 2, "gio: smb://srv/share/: Permission denied", 1326},
        {true, 2, "gio: smb://srv/share/: Failed to resolve hostname", 53},
        {true, 2, "gio: something else", 1208},
        {false, -1, "", 1222},
    };
    qm::test::FakeProcessRunner gio;
    qm::office::ProcessRunner::install(&gio);
    for (const auto& c : cases) {
        // The response is replaced for every case. It captures the case by reference, but it is
        // only called by this iteration's mount.
        gio.respond = [&c](const qm::test::FakeProcessRunner::Call&) {
            qm::office::ProcessResult r;
            r.started = c.started;
            r.exitCode = c.exitCode;
            r.output = c.output;
            return r;
        };
        // Exit code 2 alone does not decide the result; the output text picks the code. "already
        // mounted" counts as success (0), and text that is not recognised gives 1208.
        EXPECT_EQ(GioMounter().mount("\\\\srv\\share", "L:", "jo", "pw", true), c.code) << c.output.constData();
    }
    // A remote name with nothing after the leading backslashes gives 67, not the scripted runner's
    // 1222.
    EXPECT_EQ(GioMounter().mount("\\\\", "L:", "jo", "pw", true), 67);
    qm::office::ProcessRunner::install(nullptr);
}
