#pragma once
// The data module: the one owner of the office database connection, the
// archive connection, the explicit transaction and every shared data set.
#include "core/connection_string.h"
#include "platform/db/dataset.h"

#include <QObject>

#include <memory>

namespace qm {

// What a form binds to: the data set currently behind a name.
struct DataSource {
    db::DataSet* DataSet = nullptr;
};

class Tdm : public QObject {
    Q_OBJECT
public:
    Tdm();
    ~Tdm() override;

    // Connection settings; replaced at start-up from the server profile.
    ServerProtocolKind protocol = ServerProtocolKind::TcpIp;
    QString server;
    QString path = QStringLiteral("D:\\Quillmar\\dbSQL\\QUILLMARFB.GDB");
    QString user = QStringLiteral("SYSDBA");
    QString password; // from the protected settings file; never logged
    // The archive database (dialect 3); a setting, default the old path.
    QString archivePath = QStringLiteral("D:\\FenwoldSQL\\dbSQLArchive\\FWARCHIVE.GDB");

    // Attaches the office database and creates the transactions and data
    // sets (all closed). Throws db::DbError when the database cannot be reached.
    void connect();
    // Attaches to an already open connection (tests, tools).
    void connectTo(db::ConnectionPtr conn);
    void disconnect();
    bool connected() const { return dbQuillMar && dbQuillMar->connected(); }
    QString databaseName() const;

    // The archive: attached on demand; nothing else depends on it.
    void connectArchive();
    void disconnectArchive();
    // Finishes or undoes the moves to and from the archive database that a
    // killed program left in limbo (nothing when there is no archive
    // database); the lines of what it did, for the archive log.
    QStringList recoverArchiveMoves();
    // What to tell when the live and archive databases were not put in place
    // together (db::databasesOutOfStepText); empty when all is well.
    QString databasesOutOfStep();

    // Commit the default transaction and start it again, so lookups see what
    // other workstations committed.
    void refreshDefault();

    db::ConnectionPtr dbQuillMar;
    db::ConnectionPtr dbArchive;
    std::shared_ptr<db::Transaction> dbtr_QuillMar; // explicit: snapshot, postings and counters
    std::shared_ptr<db::Transaction> defaultTx;     // the connection's default: read committed
    std::shared_ptr<db::Transaction> archiveTx;

    db::DataSet* tblControl = nullptr;
    db::DataSet* tblFile = nullptr;
    db::DataSet* tbl_Archive = nullptr;
    db::DataSet* tblVClient = nullptr;
    db::DataSet* tblPClient = nullptr;
    db::DataSet* tblNewClient = nullptr;
    db::DataSet* tblVFXref = nullptr;
    db::DataSet* tblPFXref = nullptr;
    db::DataSet* tblLetter = nullptr;
    db::DataSet* tblLGroup = nullptr;
    db::DataSet* tblLetterVars = nullptr;
    db::DataSet* qry_LetterVars = nullptr;
    db::DataSet* tblLAssign = nullptr;
    db::DataSet* tblUsers = nullptr;
    db::DataSet* tbl_HoldingAcc = nullptr;
    db::DataSet* tbl_FileTran = nullptr;
    db::DataSet* tbl_Trust = nullptr;
    db::DataSet* qry_Ledger = nullptr;
    db::DataSet* tbl_TXref = nullptr;
    db::DataSet* tbl_Cheque = nullptr;
    db::DataSet* qry_Cheque = nullptr;
    db::DataSet* tbl_Receipt = nullptr;
    db::DataSet* qry_Receipt = nullptr;
    db::DataSet* tbl_TempReceipt = nullptr;
    db::DataSet* qry_TempFile = nullptr;
    db::DataSet* qry_Journal = nullptr;
    db::DataSet* tbl_EStatement = nullptr;
    db::DataSet* tbl_FileNote = nullptr;
    db::DataSet* qry_AgendaFileNote = nullptr;
    db::DataSet* qry_DocReg = nullptr;
    db::DataSet* tbl_DocType = nullptr;
    db::DataSet* qry_File = nullptr;
    db::DataSet* qry_Postcode = nullptr;
    db::DataSet* qry_FileType = nullptr;
    db::DataSet* qry_Interest = nullptr;
    db::DataSet* qry_InterestPayments = nullptr;
    db::DataSet* qry_Fee = nullptr;
    db::DataSet* qry_FeeRun = nullptr;
    db::DataSet* qry_TempQry = nullptr;
    db::DataSet* qry_FileSelect = nullptr;

    // The data sources that windows bind to.
    DataSource dsFile, dsNewClient;

    // Every data set, for closing them all.
    QList<db::DataSet*> dataSets() const;

    // Display formats of the grids, set on the data sets as they are made.
    static const QString kMoneyFormat;    // "$#####,0.00"
    static const QString kRateFormat;     // "#####,0.0000"
    // The display formats of a table's columns (column -> format): its money
    // columns, and the interest rate of INTERESTPAYMENTS.
    static QHash<QString, QString> displayFormats(const QString& table);

private:
    db::ConnectParams archiveParams() const;
    void createDataSets();
    void destroyDataSets();
    db::DataSet* makeTable(const QString& table, const QString& order, bool explicitTx, bool lock);
    db::DataSet* makeQuery(const QString& sql, bool explicitTx, bool lock, const QString& updateTable = {});
    // Gives a data set the display formats of the columns of `table`.
    static void applyDisplayFormats(db::DataSet* ds, const QString& table);
    QList<db::DataSet*> m_sets;
};

// The one instance, created first and freed last.
extern Tdm* dm;

} // namespace qm
