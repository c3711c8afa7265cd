/*
 * Builds new office and archive databases from the generated schema scripts and brings older ones
 * up to that schema. Creation runs a script in a snapshot transaction, reports each stage through
 * creationStep, and on any exception detaches and deletes a local file so nothing half-made is
 * left at the name. A local archive is first built at a NewDatabaseFile work path and then moved
 * into place. Upgrades compare the system tables with the script: addMissingTables runs only the
 * CREATE TABLE and CREATE INDEX statements of absent tables, and addArchiveKeys adds missing
 * primary and unique keys once their columns hold no duplicate values.
 */
#include "platform/db/schema.h"

#include "platform/db/new_database_file.h"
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
    // Refused before anything is written, so a blank password never reaches the LUSER row.
    if (security::isBlankPassword(adminPassword))
        throw DbError(security::kBlankPasswordRefused);
    // The fourteen counters start at zero; the eight placeholders take the version twice,
    // AUTOFILENUMBER "T", then "F" for the other five flags.
    exec(tx,
         QStringLiteral("INSERT INTO CONTROL (LASTFILENO, LASTCLIENTNO, LASTCHEQUENUMBER, LASTTRUSTSEQNO, LASTJOURNALNO, "
                        "LASTRECEIPTNO, LASTPAYMENTNO, LASTHOLDACCNO, LASTAGENTNO, DEPOSITSLIPNUMBER, LASTLEGALREP, "
                        "EASYSETUPCOMPLETE, INTERESTPOST, FEEPOST, CURRENTEXEVERSION, CURRENTDBVERSION, AUTOFILENUMBER, "
                        "PREFIXCOMPULSORY, EXTREFCOMPULSORY, SUBURBSEARCH, ALLOWOVERDRAW, RECONCILEREPORTPRINTED) "
                        "VALUES (0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {version, version, QStringLiteral("T"), QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F"),
          QStringLiteral("F"), QStringLiteral("F")});
    // The first user gets number 1 and stores only the hash of the password, never the plain text.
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
    // Dialect 1 for the office database, unlike the archive's dialect 3 below; the schema script
    // runs under it.
    p.dialect = 1;
    ConnectionPtr conn = Connection::create(p);
    creationStep("created");
    try {
        // The script and the seed share this transaction; tx.start() begins it again after
        // runScript so the CONTROL and LUSER rows are committed together, and a failure in either
        // step lands in the catch below.
        Transaction tx(conn, TxKind::Snapshot);
        runScript(tx, officeSchemaSql());
        creationStep("schema");
        tx.start();
        seedOfficeDatabase(tx, o.adminPassword, o.version);
        tx.commit();
        creationStep("seeded");
        return conn;
    } catch (...) {
        // Drop the half-made database so that no partial file remains.
        conn->detach();
        // A server path names a file on another machine, so only a local file can be removed here;
        // the exception is rethrown either way.
        if (!isServerPath(o.path))
            QFile::remove(o.path);
        throw;
    }
}

namespace {

// Makes the database named in p and runs only the archive script; no rows are seeded.
ConnectionPtr makeArchiveDatabase(const ConnectParams& p)
{
    ConnectionPtr conn = Connection::create(p);
    creationStep("created");
    try {
        Transaction tx(conn, TxKind::Snapshot);
        runScript(tx, archiveSchemaSql());
        creationStep("schema");
        return conn;
    } catch (...) {
        // No half-made archive is left behind to be taken for a whole one.
        conn->detach();
        if (!isServerPath(p.database))
            QFile::remove(p.database);
        throw;
    }
}

} // namespace

ConnectionPtr createArchiveDatabase(const ConnectParams& params)
{
    ConnectParams p = params;
    // Dialect 3 is forced whatever the caller passed.
    p.dialect = 3;
    if (isServerPath(p.database))
        return makeArchiveDatabase(p);
    // Made beside its name and put there whole: never through a link that
    // stands at the name, never half-made under it.
    NewDatabaseFile file(p.database);
    if (!file.isValid())
        throw DbError(file.error());
    // The archive is built and detached at the work path, moved to its name, and only then
    // attached there, so the returned connection is to the finished file at p.database.
    ConnectParams work = p;
    work.database = file.workPath();
    makeArchiveDatabase(work)->detach();
    if (const auto error = file.putInPlace())
        throw DbError(*error);
    return Connection::attach(p);
}

namespace {

// Adds the script's keys that the archive lacks, or reports why not.
QStringList addArchiveKeys(Transaction& tx)
{
    QStringList report;
    QSet<QString> present;
    // Constraint names already in the database, trimmed of the system table's padding; the commit
    // ends this read before any ALTER runs.
    for (const QVariantList& r : queryRows(tx, QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM "
                                                              "RDB$RELATION_CONSTRAINTS")))
        present.insert(r.value(0).toString());
    tx.commit();
    // Only statements that make a table are searched, and keys come from the CONSTRAINT clauses
    // inside them, so each key is paired with the table of its own statement.
    static const QRegularExpression table(QStringLiteral("CREATE\\s+TABLE\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression key(
        QStringLiteral("CONSTRAINT\\s+(\\w+)\\s+(UNIQUE|PRIMARY\\s+KEY)\\s*\\(([^)]+)\\)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString& s : splitScript(archiveSchemaSql())) {
        const QRegularExpressionMatch t = table.match(s);
        if (!t.hasMatch())
            continue;
        auto keys = key.globalMatch(s);
        while (keys.hasNext()) {
            const QRegularExpressionMatch k = keys.next();
            // Upper-cased to match how unquoted names are stored in RDB$RELATION_CONSTRAINTS.
            const QString name = k.captured(1).toUpper();
            if (present.contains(name))
                continue;
            // Names come from this program's own script, never from data.
            const QString tableName = t.captured(1).toUpper();
            const QString columns = k.captured(3).simplified();
            // For a key on "A, B" this builds "A IS NOT NULL AND B IS NOT NULL", so only rows with
            // every key column filled count as duplicates.
            QStringList filled;
            for (const QString& c : columns.split(QLatin1Char(',')))
                filled << c.trimmed() + QStringLiteral(" IS NOT NULL");
            const QList<QVariantList> twice =
                queryRows(tx, QStringLiteral("SELECT %1, COUNT(*) FROM %2 WHERE %3 GROUP BY %1 HAVING COUNT(*) > 1 "
                                             "ORDER BY %1")
                                  .arg(columns, tableName, filled.join(QStringLiteral(" AND "))));
            // Each row holds the key values and then the count: a row (7, x, 3) is reported as "7,
            // x" held 3 times.
            for (const QVariantList& d : twice) {
                QStringList values;
                for (int i = 0; i + 1 < d.size(); ++i)
                    values << d.value(i).toString();
                report << QStringLiteral("The archive database's %1 holds %2 %3 %4 times: its key %5 is not added "
                                         "until the duplicates are cleared")
                              .arg(tableName, columns, values.join(QStringLiteral(", ")), d.last().toString(), name);
            }
            // Ends the duplicate query; with any duplicate the key is skipped and, still not
            // present, is looked at again on the next upgrade.
            tx.commit();
            if (!twice.isEmpty())
                continue;
            try {
                // Adds the key with the kind the script gave (UNIQUE or PRIMARY KEY), spacing
                // normalised; a failure is rolled back and reported rather than thrown, so the
                // remaining keys are still tried.
                exec(tx, QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2 %3 (%4)")
                             .arg(tableName, name, k.captured(2).simplified().toUpper(), columns));
                tx.commit();
            } catch (const std::exception& e) {
                tx.rollbackQuietly();
                report << QStringLiteral("The archive database's key %1 on %2 could not be added: %3")
                              .arg(name, tableName, errorText(e));
            }
        }
    }
    return report;
}

} // namespace

namespace {

// Runs the statements of `script` that make or index a table that `conn`
// lacks; with `only` given, of those tables only.
void addMissingTables(Transaction& tx, const QString& script, const QSet<QString>& only = {})
{
    // User tables only (system flag 0), trimmed of padding so they compare with the script's
    // names.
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
    // The pattern allows leading block comments and matches either CREATE TABLE name or CREATE
    // INDEX ... ON name; every other statement is skipped.
    for (const QString& s : splitScript(script)) {
        const QRegularExpressionMatch m = target.match(s);
        if (!m.hasMatch())
            continue;
        QString table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        // A quoted name keeps its case without the quotes; an unquoted one is upper-cased as the
        // engine stores it. present is not updated, so the index statements of a table made here
        // run too, while those of tables already there are skipped.
        table = table.startsWith(QLatin1Char('"')) ? table.mid(1, table.size() - 2) : table.toUpper();
        if (present.contains(table) || (!only.isEmpty() && !only.contains(table)))
            continue;
        // Each statement commits on its own, so one that fails leaves the earlier ones in place.
        exec(tx, s);
        tx.commit();
    }
}

} // namespace

QStringList upgradeArchiveDatabase(const ConnectionPtr& archive)
{
    Transaction tx(archive, TxKind::Snapshot);
    // Tables first, so keys can then be added to tables this same call has just made.
    addMissingTables(tx, archiveSchemaSql());
    return addArchiveKeys(tx);
}

namespace {

// Adds one of the office schema's tables that came after databases already in
// use (with its indexes), unless it is there.
void addLateTable(const ConnectionPtr& office, const QString& table)
{
    Transaction tx(office, TxKind::Snapshot);
    // Asked often: one lookup when the table is there already.
    const bool there = tableExists(tx, table);
    tx.commit();
    if (there)
        return;
    try {
        addMissingTables(tx, officeSchemaSql(), {table});
    } catch (const std::exception&) {
        tx.rollbackQuietly();
        // Another program may have made it meanwhile; only its absence is an error.
        const bool made = tableExists(tx, table);
        tx.commit();
        if (!made)
            throw;
    }
}

} // namespace

// Returns at once when the table already exists.
void addMovePairTable(const ConnectionPtr& office) { addLateTable(office, kMovePairTable); }

void addCancellationLinkTable(const ConnectionPtr& office) { addLateTable(office, kCancellationLinkTable); }

} // namespace qm::db
