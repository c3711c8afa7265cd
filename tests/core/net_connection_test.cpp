#include "core/net_connection.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {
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
    EXPECT_THROW(c.setReconnectAtLogon(true), EParameterError);
    c.setLocalName("L:");
    try {
        c.setResourceType(TNetConnection::rtAny);
        FAIL();
    } catch (const EParameterError& e) {
        EXPECT_EQ(e.text(), "Cannot be rtAny when LocalName is set");
    }
    c.setReconnectAtLogon(true);
    c.setLocalName("");
    EXPECT_FALSE(c.ReconnectAtLogon());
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
    EXPECT_NO_THROW(n.Connect());
    EXPECT_EQ(ok->remote, "\\\\srv\\share");
    EXPECT_EQ(ok->password, "pw");
    EXPECT_TRUE(ok->remember);
}
