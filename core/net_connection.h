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
    // The local folder where a mounted share's files are found; empty when
    // the share has none (or is not mounted).
    virtual QString mountedFolder(const QString& remoteName) { return {}; }
    // True when `folder` is one of this mounter's mount points, which exist
    // only while a share is mounted (a missing one means "not connected").
    virtual bool isMountPoint(const QString& folder) const { return false; }
};

// `gio mount smb://server/share`, the credentials written to its standard
// input; a share that is mounted already counts as connected. Its folder is
// the "local path" that `gio info` reports (the gvfs folder under
// $XDG_RUNTIME_DIR). Both run through the office process runner.
class GioMounter : public Mounter {
public:
    int mount(const QString& remoteName, const QString& localName, const QString& user, const QString& password,
              bool remember) override;
    QString mountedFolder(const QString& remoteName) override;
    bool isMountPoint(const QString& folder) const override;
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
    // Where the share of the last successful Connect is found on this
    // machine; empty when the mounter could not tell.
    QString MountedFolder() const { return m_folder; }
    // A folder that MountedFolder() could have given: it comes and goes with
    // the mount (after the next logon to this machine it is gone).
    bool IsMountPoint(const QString& folder) const { return m_mounter->isMountPoint(folder); }

private:
    std::shared_ptr<Mounter> m_mounter;
    QString m_folder;
    ResourceKind m_type = rtDisk;
    QString m_local;
    bool m_reconnect = false;
};

} // namespace qm
