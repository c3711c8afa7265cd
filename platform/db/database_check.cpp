/*
 * Checks that a database file holds the tables of its kind. archiveTables takes the archive's
 * table names from its schema script, and checkTablesAndControl compares those names (or the
 * office list) with the user tables in the catalogue, also requiring a CONTROL row in an office
 * database. checkDatabaseFile attaches, runs that check and counts the rows of the main tables.
 * unfinishedOfficeDatabase turns a failed check on an open connection into advice.
 */
#include "platform/db/database_check.h"

#include "platform/db/schema.h"

#include <QRegularExpression>
#include <QSet>

namespace qm::db {

QStringList archiveTables()
{
    // A statement counts when it starts, after any leading block comments, with CREATE TABLE. A
    // quoted name is kept as written without its quotes and an unquoted one is upper-cased, as the
    // catalogue stores it: create table ledger gives LEDGER, create table "Mixed" gives Mixed.
    static const QRegularExpression create(QStringLiteral("^(?:/\\*.*?\\*/\\s*)*CREATE\\s+TABLE\\s+(\"[^\"]+\"|\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    QStringList tables;
    for (const QString& s : splitScript(archiveSchemaSql())) {
        const QRegularExpressionMatch m = create.match(s);
        if (!m.hasMatch())
            continue;
        const QString t = m.captured(1);
        tables << (t.startsWith(QLatin1Char('"')) ? t.mid(1, t.size() - 2) : t.toUpper());
    }
    return tables;
}

namespace {

// Throws DbError saying what is wrong: a table of the kind's schema is
// missing, or an office database has no CONTROL row.
void checkTablesAndControl(Transaction& tx, DatabaseKind kind)
{
    QSet<QString> present;
    // System tables are left out by their flag, and names are trimmed because the catalogue pads
    // them with blanks.
    for (const QVariantList& r : queryRows(tx, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        present.insert(r.value(0).toString());
    QStringList missing;
    for (const QString& t : kind == DatabaseKind::Office ? officeTables() : archiveTables())
        if (!present.contains(t))
            missing << t;
    // With A and B missing the message reads "the tables A, B are missing"; with only A missing it
    // reads "the table A is missing".
    if (!missing.isEmpty())
        throw DbError(QStringLiteral("the table%1 %2 %3 missing")
                          .arg(missing.size() == 1 ? QString() : QStringLiteral("s"),
                               missing.join(QStringLiteral(", ")),
                               missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    // Only the office kind needs the CONTROL row; an archive is checked for its tables alone.
    if (kind == DatabaseKind::Office &&
        queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM CONTROL")).toLongLong() < 1)
        throw DbError(QStringLiteral("the CONTROL row is missing"));
}

} // namespace

QStringList checkDatabaseFile(const ConnectParams& params, DatabaseKind kind)
{
    ConnectParams p = params;
    // The caller's dialect is overridden: an office database is opened in dialect 1 and an archive
    // in dialect 3.
    p.dialect = kind == DatabaseKind::Office ? 1 : 3;
    const ConnectionPtr conn = Connection::attach(p);
    QStringList lines;
    try {
        Transaction tx(conn, TxKind::ReadOnly);
        checkTablesAndControl(tx, kind);
        const QStringList tables = kind == DatabaseKind::Office ? officeTables() : archiveTables();
        static const QStringList kMain = {QStringLiteral("TFILE"), QStringLiteral("CLIENT"), QStringLiteral("LEDGER"),
                                          QStringLiteral("TXREF"), QStringLiteral("RECEIPT"), QStringLiteral("CHEQUE"),
                                          QStringLiteral("LUSER")};
        // Only the main tables that the kind's schema lists are counted, and the lines follow
        // kMain's order.
        for (const QString& t : kMain)
            if (tables.contains(t))
                // The name comes from the schema's own list, never from input.
                lines << QStringLiteral("%1: %2 rows")
                             .arg(t)
                             .arg(queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toLongLong());
        tx.commit();
    } catch (...) {
        // Any failure detaches before it is passed on, so a failed check does not leave the
        // attachment open.
        conn->detach();
        throw;
    }
    conn->detach();
    return lines;
}

QString unfinishedOfficeDatabase(const ConnectionPtr& conn)
{
    QString reason;
    try {
        Transaction tx(conn, TxKind::ReadOnly);
        try {
            checkTablesAndControl(tx, DatabaseKind::Office);
        } catch (const DbError& e) {
            // Only a DbError from the check becomes the reason, and the read-only transaction is
            // still committed afterwards.
            reason = e.text();
        }
        tx.commit();
    } catch (const std::exception&) {
        return {}; // not readable at all: the caller's own message says so
    }
    // The result is empty when nothing was missing.
    if (reason.isEmpty())
        return {};
    return QStringLiteral("This is not a finished Quillmar office database (%1): it may be left from a creation that "
                          "was cut short. Make the office database again with quillmar-createdb.")
        .arg(reason);
}

} // namespace qm::db
