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
    ~TempDatabase();
    const QString& path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    // The first attachment, made on construction.
    db::ConnectionPtr conn() const { return m_conn; }
    // One more attachment: another workstation.
    db::ConnectionPtr attachAnother() const;
    db::ConnectParams params() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    db::ConnectionPtr m_conn;
};

} // namespace qm::test
