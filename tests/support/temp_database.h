#pragma once
// A fresh office database in a temporary folder, made for one test.
#include "platform/db/firebird.h"

#include <QTemporaryDir>

#include <memory>

namespace qm::test {

inline const QString kAdminPassword = QStringLiteral("admin-secret");

class TempDatabase {
public:
    TempDatabase();
    // The same on a Firebird server ("127.0.0.1/3051"), reached over TCP/IP
    // with the given login: the file lies in this process's temporary folder.
    TempDatabase(const QString& server, const QString& user, const QString& password);
    ~TempDatabase();
    const QString& path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // The first attachment, made on construction.
    db::ConnectionPtr conn() const { return m_conn; }
    // Leaves the program alone on the database: the first attachment goes.
    void detachFirst()
    {
        if (m_conn)
            m_conn->detach();
        m_conn.reset();
    }
    // One more attachment: another workstation.
    db::ConnectionPtr attachAnother() const;
    db::ConnectParams params() const;
    // "server:path" on a server, else the path.
    QString databaseName() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_server;
    QString m_user;
    QString m_password;
    db::ConnectionPtr m_conn;
};

} // namespace qm::test
