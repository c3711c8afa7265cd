#pragma once
// TNetConnection: connects a local drive name to a network share.
// On this platform a drive is a mount folder and connecting mounts the
// share through a Mounter (the real one runs `gio mount`).
#include <QString>

#include <memory>
#include <stdexcept>

namespace qm {

class EParameterError : public std::runtime_error {
public:
    explicit EParameterError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

class EConnectError : public std::runtime_error {
public:
    explicit EConnectError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The text of a network error code ("Access to network resource denied", ...).
QString netErrorText(int code);

// Mounts a share; returns 0 or one of the network error codes.
class Mounter {
public:
    virtual ~Mounter() = default;
    virtual int mount(const QString& remoteName, const QString& localName, const QString& user,
                      const QString& password, bool remember) = 0;
};

// `gio mount smb://server/share`, the credentials written to its standard input.
class GioMounter : public Mounter {
public:
    int mount(const QString& remoteName, const QString& localName, const QString& user, const QString& password,
              bool remember) override;
};

class TNetConnection {
public:
    enum ResourceKind { rtAny = 0, rtDisk = 1, rtPrint = 2 };

    explicit TNetConnection(std::shared_ptr<Mounter> mounter = {});

    QString UserName;
    QString Password;
    QString Provider;
    QString RemoteName;

    ResourceKind ResourceType() const { return m_type; }
    void setResourceType(ResourceKind t);
    QString LocalName() const { return m_local; }
    void setLocalName(const QString& name);
    bool ReconnectAtLogon() const { return m_reconnect; }
    void setReconnectAtLogon(bool on);

    // Raises EConnectError "ERROR: " + the error's text on failure.
    void Connect();

private:
    std::shared_ptr<Mounter> m_mounter;
    ResourceKind m_type = rtDisk;
    QString m_local;
    bool m_reconnect = false;
};

} // namespace qm
