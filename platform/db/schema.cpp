#include "platform/db/schema.h"

#include "platform/security/password.h"
#include "schema_sql.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace qm::db {

QString officeSchemaSql() { return QString::fromUtf8(generated::kOfficeSchema); }
QString archiveSchemaSql() { return QString::fromUtf8(generated::kArchiveSchema); }

QStringList officeTables()
{
    return {QStringLiteral("CONTROL"), QStringLiteral("TFILE"), QStringLiteral("CLIENT"), QStringLiteral("VFXREF"),
            QStringLiteral("PFXREF"), QStringLiteral("LEDGER"), QStringLiteral("TXREF"), QStringLiteral("RECEIPT"),
            QStringLiteral("TEMPRECEIPT"), QStringLiteral("CHEQUE"), QStringLiteral("GENJNL"),
            QStringLiteral("ESTATEMENT"), QStringLiteral("HLDACC"), QStringLiteral("LUSER"), QStringLiteral("LETTER"),
            QStringLiteral("LGROUP"), QStringLiteral("LVARS"), QStringLiteral("LASSIGN"), QStringLiteral("FILENOTES"),
            QStringLiteral("DOCUMENT"), QStringLiteral("DOCTYPE"), QStringLiteral("FILETYPE"),
            QStringLiteral("POSTCODE"), QStringLiteral("FILETRAN"), QStringLiteral("INTEREST"),
            QStringLiteral("INTERESTPAYMENTS"), QStringLiteral("FEE"), QStringLiteral("FEERUN")};
}

void seedOfficeDatabase(Transaction& tx, const QString& adminPassword, const QString& version)
{
    exec(tx,
         QStringLiteral("INSERT INTO CONTROL (LASTFILENO, LASTCLIENTNO, LASTCHEQUENUMBER, LASTTRUSTSEQNO, LASTJOURNALNO, "
                        "LASTRECEIPTNO, LASTPAYMENTNO, LASTHOLDACCNO, LASTAGENTNO, DEPOSITSLIPNUMBER, LASTLEGALREP, "
                        "EASYSETUPCOMPLETE, INTERESTPOST, FEEPOST, CURRENTEXEVERSION, CURRENTDBVERSION, AUTOFILENUMBER, "
                        "PREFIXCOMPULSORY, EXTREFCOMPULSORY, SUBURBSEARCH, ALLOWOVERDRAW, RECONCILEREPORTPRINTED) "
                        "VALUES (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {version, version, QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F"),
          QStringLiteral("F"), QStringLiteral("F")});
    exec(tx,
         QStringLiteral("INSERT INTO LUSER (USERCOUNT, USERNAME, UPASSWORD, ACCESSLEVELS) VALUES (?, ?, ?, ?)"),
         {1, QStringLiteral("Administrator"), security::hashPassword(adminPassword), QStringLiteral("11111")});
}

ConnectionPtr createOfficeDatabase(const NewOfficeOptions& o)
{
    ConnectParams p;
    p.database = o.path;
    p.user = o.user;
    p.password = o.password;
    p.dialect = 1;
    ConnectionPtr conn = Connection::create(p);
    try {
        Transaction tx(conn, TxKind::Snapshot);
        runScript(tx, officeSchemaSql());
        tx.start();
        seedOfficeDatabase(tx, o.adminPassword, o.version);
        tx.commit();
        return conn;
    } catch (...) {
        // Drop the half-made database so that no partial file remains.
        conn->detach();
        const bool remote = o.path.indexOf(QLatin1Char(':')) > 1;
        if (!remote)
            QFile::remove(o.path);
        throw;
    }
}

ConnectionPtr createArchiveDatabase(const ConnectParams& params)
{
    ConnectParams p = params;
    p.dialect = 3;
    ConnectionPtr conn = Connection::create(p);
    Transaction tx(conn, TxKind::Snapshot);
    runScript(tx, archiveSchemaSql());
    return conn;
}

void upgradeArchiveDatabase(const ConnectionPtr& archive)
{
    Transaction tx(archive, TxKind::Snapshot);
    QSet<QString> present;
    for (const QVariantList& r :
         queryRows(tx, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                      "WHERE RDB$SYSTEM_FLAG = 0")))
        present.insert(r.value(0).toString());
    tx.commit();
    // The table a statement makes or indexes, as the script spells it.
    static const QRegularExpression target(
        QStringLiteral("^(?:/\\*.*?\\*/\\s*)*CREATE\\s+(?:TABLE\\s+(\"[^\"]+\"|\\w+)|INDEX\\s+\\w+\\s+ON\\s+(\"[^\"]+\"|\\w+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString& s : splitScript(archiveSchemaSql())) {
        const QRegularExpressionMatch m = target.match(s);
        if (!m.hasMatch())
            continue;
        QString table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        table = table.startsWith(QLatin1Char('"')) ? table.mid(1, table.size() - 2) : table.toUpper();
        if (present.contains(table))
            continue;
        exec(tx, s);
        tx.commit();
    }
}

} // namespace qm::db
