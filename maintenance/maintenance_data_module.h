#pragma once
// The maintenance program's own data module: one connection to the office
// database (a concurrency transaction) and the CONTROL table that start-up
// reads. The connection is made once; the database utility and the reset
// close it, and nothing opens it again behind the user's back.
#include "platform/db/connection_string.h"
#include "platform/db/dataset.h"

#include <QObject>

#include <memory>

namespace qm::maint {

class Tdm : public QObject {
    Q_OBJECT
public:
    Tdm();
    ~Tdm() override;

    ServerProtocolKind protocol = ServerProtocolKind::TcpIp;
    QString server;
    QString path = QStringLiteral("D:\\Quillmar\\dbSQL\\QUILLMARFB.GDB");
    QString user = QStringLiteral("SYSDBA");
    QString password; // from the protected settings file; never logged
    // The archive database on the same server (the profile's ArchivePath).
    QString archivePath;

    db::ConnectParams params() const;
    // Attaches dbFenwold. Throws db::DbError when the database cannot be reached.
    void connect();
    void disconnect(); // closes tbl_Control too
    bool connected() const { return dbFenwold && dbFenwold->connected(); }

    // Opens tbl_Control on its first row; throws when the table cannot be
    // read or holds no row.
    void openControl();
    void closeControl();

    // The users attached to the database, this program counted once: on the
    // open connection, or, while it is closed, on an attachment of its own
    // made for the count. Throws db::DbError when the database cannot be
    // reached, so a guard that cannot count refuses.
    // A connection the server dropped since (stopped, the network failed) is
    // made again first, as the main program does; when that fails the
    // DbError says the connection was lost (isConnectionLoss holds for it).
    int attachedUsers();

    // Attaches the archive database (dialect 3) as a connection of its own.
    // Throws db::DbError when it cannot be reached.
    db::ConnectionPtr attachArchive() const;
    // The users attached to the archive database, this count's own
    // attachment counted once. Throws db::DbError when it cannot be reached.
    int archiveAttachedUsers() const;
    // True when the archive path names no database, after `failure` of
    // attachArchive: no file at a path of this computer, or a server that
    // reports no such file.
    bool archiveMissing(const std::exception& failure) const;
    // Makes the archive database with its schema at the archive path (a
    // folder of this computer is made first). Throws when it cannot.
    db::ConnectionPtr createArchive() const;

    db::ConnectionPtr dbFenwold;
    db::DataSet* tbl_Control = nullptr;

private:
    db::ConnectParams archiveParams() const;
    // Makes the connection the server dropped again (tbl_Control reopened
    // when it was open); throws the loss's words when it cannot.
    void connectAgain(const db::DbError& loss);
    std::shared_ptr<db::Transaction> m_tx;
};

} // namespace qm::maint
