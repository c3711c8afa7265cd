/*
 * Presents the rows of one table, or of an SQL text, as a cursor over a Firebird transaction, with
 * navigation, search and single-row editing. setTable or setSql chooses the mode, and the
 * conditions, order, update table and generator links shape the SQL built later. open and load
 * choose one of several ways to read. A table set, or a plain SELECT * of its update table, is
 * read as a keyset of DB_KEYs, and on first open only whether any row exists is asked. A simple
 * query is read as a keyset of its first table, and when ordered by that table's key it is counted
 * and then read in windows. Any other query is read whole. Values come in windows by DB_KEY
 * through rowValues and fetchWindow, and blobs come on first use. edit, insert and append fill
 * m_buffer; post writes it and reads the row back, and checkBrowseMode posts or cancels before any
 * move. m_rowOfDbKey is a lazy cache and is cleared whenever a row's place or DB_KEY changes.
 */
#include "platform/db/dataset.h"

#include "platform/text/money.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qm::db {

namespace {

// Names that go into SQL text: table, column and generator names set in code
// or read from the system tables, never from input; checked all the same.
bool isIdentifier(const QString& name)
{
    // A name must start with an upper-case letter and then hold only upper-case letters, digits,
    // '_' and '$'. "CLIENTS" and "GEN$1" pass, while "1A", "A-B" and quoted names do not.
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(name).hasMatch();
}

// Trims and upper-cases before checking, so " clients " comes back as "CLIENTS". Callers store the
// returned form. The error message shows the name as given.
QString checkedIdentifier(const QString& name, const char* what)
{
    const QString n = name.trimmed().toUpper();
    if (!isIdentifier(n))
        throw DbError(QStringLiteral("Not a valid %1 name: %2").arg(QLatin1String(what), name));
    return n;
}


// Only a QString counts as text here, not a QByteArray.
bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

// Stands in a row for a blob value that has not been read yet.
struct UnreadBlob {
    // Every marker equals every other, so two rows that both hold unread blobs still compare equal
    // as value lists.
    bool operator==(const UnreadBlob&) const { return true; }
};

// A typed QVariant that is not null, so isNullValue does not take an unread blob for a NULL.
QVariant unreadBlob() { return QVariant::fromValue(UnreadBlob{}); }

bool isUnreadBlob(const QVariant& v) { return v.metaType() == QMetaType::fromType<UnreadBlob>(); }

// A plain date becomes 00:00 of that day, so a DATE and a TIMESTAMP at midnight compare equal.
QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

bool isDateLike(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// A QString that is itself null counts as NULL as well. An empty string that is not null is a
// value.
bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (isText(v) && v.toString().isNull());
}

// Whether upper and lower case differ in a value: without letters a
// case-insensitive search can use the column's index.
bool hasCase(const QVariant& v)
{
    // "123" and "-" have no case (upper equals lower), while "abc" has case.
    const QString s = v.toString();
    return s.toUpper() != s.toLower();
}

// How locate() compares a stored value with the one looked for.
bool locateMatches(const QVariant& have, const QVariant& want, DataSet::LocateOptions options)
{
    // A NULL looked for matches only a NULL, and a NULL stored matches nothing else.
    if (isNullValue(want))
        return isNullValue(have);
    if (isNullValue(have))
        return false;
    // Numbers compare as doubles, and a text looked for is parsed first. A stored 12.5 matches
    // "12.50", and a text that does not parse matches no number.
    if (isNumeric(have) && (isNumeric(want) || isText(want))) {
        bool ok = false;
        const double w = want.toDouble(&ok);
        return ok && have.toDouble() == w;
    }
    // Both sides are date-like, so they are compared as date-times, not as text.
    if (isDateLike(have) && isDateLike(want))
        return toDateTime(have) == toDateTime(want);
    // Byte arrays such as blob text are decoded as UTF-8 before the comparison as text.
    const QString h = have.typeId() == QMetaType::QByteArray ? QString::fromUtf8(have.toByteArray()) : have.toString();
    const QString w = want.toString();
    const Qt::CaseSensitivity cs = options.testFlag(DataSet::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // PartialKey makes the value looked for a prefix: "SMI" matches "SMITH".
    if (options.testFlag(DataSet::PartialKey))
        return h.startsWith(w, cs);
    return h.compare(w, cs) == 0;
}

} // namespace

// ---------------------------------------------------------------- construction

DataSet::DataSet(std::shared_ptr<Transaction> tx, QObject* parent) : QObject(parent), m_tx(std::move(tx)) {}

// The reference is wrapped with a deleter that does nothing, so the caller keeps ownership and the
// transaction must outlive the data set.
DataSet::DataSet(Transaction& tx, QObject* parent)
    : QObject(parent), m_tx(std::shared_ptr<Transaction>(&tx, [](Transaction*) {}))
{
}

DataSet::~DataSet() = default;

// Closes first so that no rows read through the old transaction stay behind.
void DataSet::setTransaction(std::shared_ptr<Transaction> tx)
{
    close();
    m_tx = std::move(tx);
    m_metaTable.clear(); // another connection may be another database
}

void DataSet::setTransaction(Transaction& tx)
{
    setTransaction(std::shared_ptr<Transaction>(&tx, [](Transaction*) {}));
}

// Switches to table mode. The SQL, its parameters and the update table are dropped because
// writeTable() then reads m_table. Conditions and order are kept.
void DataSet::setTable(const QString& table)
{
    m_table = checkedIdentifier(table, "table");
    m_sql.clear();
    m_params.clear();
    m_updateTable.clear();
}

// Not checked here. orderSql() checks each item against the table's columns when the set is read.
void DataSet::setOrder(const QString& columns) { m_order = columns; }

void DataSet::addCondition(const QString& column, CompareOp op, const QVariant& value, bool caseInsensitive)
{
    addCondition(Condition{column, op, value, caseInsensitive});
}

// A single condition becomes a group of one. whereSql joins groups with AND and the conditions of
// one group with OR.
void DataSet::addCondition(const Condition& c) { m_conditions.append(QList<Condition>{c}); }

// An empty group is never stored, since whereSql takes the first alternative of each group.
void DataSet::addAnyOf(const QList<Condition>& alternatives)
{
    if (!alternatives.isEmpty())
        m_conditions.append(alternatives);
}

void DataSet::clearConditions() { m_conditions.clear(); }

// Switches to query mode. Table, order and conditions are cleared because selectSql, loadKeyset
// and load refuse them next to SQL.
void DataSet::setSql(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
    m_table.clear();
    m_order.clear();
    m_conditions.clear();
}

void DataSet::setParams(const QVariantList& params) { m_params = params; }

// A blank name clears the update table, which leaves a query set read-only (see isReadOnly).
void DataSet::setUpdateTable(const QString& table)
{
    m_updateTable = table.trimmed().isEmpty() ? QString() : checkedIdentifier(table, "table");
}

// "CLIENTS.ID=GEN_CLIENTS" is kept under the key "ID" as "CLIENTS=GEN_CLIENTS". "ID=GEN_X" is kept
// as "=GEN_X", and its empty table part lets fillGenerators use it for any write table.
void DataSet::addGeneratorLink(const QString& link)
{
    const int eq = static_cast<int>(link.indexOf(QLatin1Char('=')));
    if (eq < 0)
        throw DbError(QStringLiteral("A generator link reads TABLE.COLUMN=GENERATOR: %1").arg(link));
    QString target = link.left(eq).trimmed();
    const QString generator = checkedIdentifier(link.mid(eq + 1), "generator");
    QString table;
    const int dot = static_cast<int>(target.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        table = checkedIdentifier(target.left(dot), "table");
        target = target.mid(dot + 1);
    }
    const QString column = checkedIdentifier(target, "column");
    // Kept by column; the table part names the table it belongs to.
    m_generators.insert(column, table + QLatin1Char('=') + generator);
}

// Keyed by the trimmed, upper-cased field name, the same form displayFormat looks up.
void DataSet::setDisplayFormat(const QString& field, const QString& format)
{
    m_displayFormats.insert(field.trimmed().toUpper(), format);
}

QString DataSet::displayFormat(const QString& field) const
{
    return m_displayFormats.value(field.trimmed().toUpper());
}

// The signal carries the effective state, which also depends on the transaction and the write
// table, not just the flag.
void DataSet::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    emit readOnlyChanged(isReadOnly());
}

// Read-only when flagged, when the transaction is read-only, or when there is no table to write to
// (a query without an update table).
bool DataSet::isReadOnly() const
{
    return m_readOnly || m_tx->kind() == TxKind::ReadOnly || writeTable().isEmpty();
}

// 0 for a field that is not CHAR or VARCHAR, or that loadMeta has not seen.
int DataSet::textLength(const QString& field) const { return m_textLengths.value(field.trimmed().toUpper(), 0); }

// In query mode only the update table can be written. In table mode it is the table itself.
QString DataSet::writeTable() const { return m_sql.isEmpty() ? m_table : m_updateTable; }

// ---------------------------------------------------------------- reading

void DataSet::loadMeta()
{
    // The metadata is cached per write table and read again only when that table changes.
    const QString t = writeTable();
    if (t == m_metaTable)
        return;
    // Cleared before reading. A throw below leaves m_metaTable empty, so the next call tries
    // again.
    m_metaTable.clear();
    m_tableColumns.clear();
    m_keyColumns.clear();
    m_textLengths.clear();
    m_blobColumns.clear();
    m_numericColumns.clear();
    if (t.isEmpty())
        return;
    // An empty column list means the table does not exist in this database.
    const QStringList cols = tableColumns(*m_tx, t);
    if (cols.isEmpty())
        throw DbError(QStringLiteral("There is no table %1 in the database").arg(t));
    m_keyColumns = tableKey(*m_tx, t);
    // One row per column: its trimmed name, its type code and its character length.
    const auto types = queryRows(*m_tx,
                                 QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH "
                                                "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                                "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                                "WHERE RF.RDB$RELATION_NAME = ?"),
                                 {t});
    // Named type codes of the system tables. Columns of any other type go into none of the sets
    // below.
    constexpr int kShort = 7, kLong = 8, kFloat = 10, kInt64 = 16, kDouble = 27, kText = 14, kVarying = 37,
                  kBlob = 261;
    for (const auto& r : types) {
        const QString name = r.value(0).toString();
        switch (r.value(1).toInt()) {
        case kText:
        // CHAR and VARCHAR keep their width, which whereSql uses for values longer than the
        // column.
        case kVarying: m_textLengths.insert(name, r.value(2).toInt()); break;
        case kBlob: m_blobColumns.insert(name); break;
        case kShort:
        case kLong:
        case kFloat:
        case kInt64:
        case kDouble: m_numericColumns.insert(name); break;
        default: break;
        }
    }
    // Set last, so a table is marked as read only once all of its metadata is in place.
    m_tableColumns = cols;
    m_metaTable = t;
}

// The table a keyset reads: the set's table, or the update table of the
// plain "SELECT * FROM <table>" that stands for a whole table.
QString DataSet::keysetTable() const
{
    // Table mode always reads a keyset of its table.
    if (m_sql.isEmpty())
        return m_table;
    static const QRegularExpression whole(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+([A-Z][A-Z0-9_$]*)\\s*;?\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto m = whole.match(m_sql);
    // "select * from CLIENTS" with update table CLIENTS and no parameters gives CLIENTS. Any
    // WHERE, parameter or other table gives empty, and the query is read by splitQuery or whole.
    if (m.hasMatch() && m_params.isEmpty() && !m_updateTable.isEmpty() && m.captured(1).toUpper() == m_updateTable)
        return m_updateTable;
    return {};
}

namespace {

// Words that may follow a table name in a FROM clause. splitQuery uses them so that in "FROM A
// LEFT JOIN B" the word LEFT is not taken as A's alias.
bool isKeyword(const QString& word)
{
    static const QSet<QString> words = {
        QStringLiteral("LEFT"),  QStringLiteral("RIGHT"), QStringLiteral("INNER"),   QStringLiteral("OUTER"),
        QStringLiteral("FULL"),  QStringLiteral("JOIN"),  QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),
        QStringLiteral("ON"),    QStringLiteral("WHERE"), QStringLiteral("ORDER"),   QStringLiteral("GROUP"),
        QStringLiteral("USING"), QStringLiteral("PLAN"),  QStringLiteral("ROWS"),    QStringLiteral("UNION")};
    return words.contains(word);
}

} // namespace

// A query of the plain form SELECT <list> FROM <tables> [WHERE ...] [ORDER BY ...]
// (no grouping, aggregates, DISTINCT, FIRST or union; parameters only in the
// WHERE) can be read as a keyset of its first table. Anything else is read whole.
bool DataSet::splitQuery(QueryKeyset& q) const
{
    // A trailing ';' is dropped so it does not end up inside the ORDER BY or the WHERE.
    QString sql = m_sql.trimmed();
    if (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    struct Word {
        QString text;
        int pos;
    };
    // Each word keeps its upper-cased text and where it starts. Words inside brackets are not
    // kept, so a subquery's WHERE or FROM cannot be taken for the main one.
    QList<Word> words; // outside brackets and quotes
    QList<int> marks;  // places of the parameters
    int depth = 0;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // Quoted text is skipped whole. A quote that never closes makes the query unreadable here.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = static_cast<int>(sql.indexOf(c, i + 1));
            if (end < 0)
                return false;
            i = end + 1;
            continue;
        }
        // Comments could hide keywords, so a query with either kind is read whole.
        if (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--"))
            return false;
        if (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*"))
            return false;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char('?'))
            marks << i;
        // A word starts at a letter that does not follow a name character or a dot. "C.NAME"
        // yields only "C", so qualified column names never look like keywords.
        if (c.isLetter() && (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == QLatin1Char('_') ||
                                          sql[i - 1] == QLatin1Char('$') || sql[i - 1] == QLatin1Char('.')))) {
            int j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            // Parameter marks are recorded at every depth, but words only outside brackets.
            if (depth == 0)
                words << Word{sql.mid(i, j - i).toUpper(), i};
            i = j;
            continue;
        }
        ++i;
    }
    // The text must begin with SELECT and have at least a select list and a FROM.
    if (words.size() < 3 || words[0].text != QLatin1String("SELECT") || words[0].pos != 0)
        return false;
    // Any of these at top level changes which rows come or how many, so such a query is read
    // whole.
    static const QSet<QString> refused = {
        QStringLiteral("DISTINCT"), QStringLiteral("FIRST"), QStringLiteral("SKIP"),  QStringLiteral("GROUP"),
        QStringLiteral("HAVING"),   QStringLiteral("UNION"), QStringLiteral("PLAN"),  QStringLiteral("ROWS"),
        QStringLiteral("FOR"),      QStringLiteral("WITH"),  QStringLiteral("FETCH"), QStringLiteral("OFFSET")};
    int from = -1, where = -1, order = -1;
    // Only the first FROM counts. A WHERE counts only after it and before ORDER. A second WHERE or
    // ORDER, or a WHERE after ORDER, refuses the query.
    for (int w = 1; w < words.size(); ++w) {
        const QString& t = words[w].text;
        if (refused.contains(t))
            return false;
        if (t == QLatin1String("FROM") && from < 0)
            from = words[w].pos;
        else if (t == QLatin1String("WHERE") && from >= 0 && where < 0 && order < 0)
            where = words[w].pos;
        else if (t == QLatin1String("ORDER") && from >= 0 && order < 0)
            order = words[w].pos;
        else if ((t == QLatin1String("WHERE") || t == QLatin1String("ORDER")) && from >= 0)
            return false;
    }
    // Words before the first FROM (select-list expressions) are ignored by the loop, but a FROM is
    // required.
    if (from < 0)
        return false;
    // The FROM runs to the WHERE, else to the ORDER, else to the end. The WHERE runs to the ORDER
    // or the end.
    const int fromEnd = where >= 0 ? where : (order >= 0 ? order : static_cast<int>(sql.size()));
    const int whereEnd = order >= 0 ? order : static_cast<int>(sql.size());
    // A '?' outside the WHERE (in the select list, the FROM or the order) refuses the query,
    // because the keys are read with the WHERE's parameters alone.
    for (int m : std::as_const(marks))
        if (where < 0 || m < where || m >= whereEnd)
            return false;
    // Position 6 is just past "SELECT", which the check above placed at 0.
    q.select = sql.mid(6, from - 6).trimmed();
    static const QRegularExpression aggregate(QStringLiteral("\\b(COUNT|SUM|MIN|MAX|AVG|LIST)\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    if (aggregate.match(q.select).hasMatch())
        return false;
    // The FROM keeps a leading space so "SELECT <list>" + q.from reads as SQL. The order keeps "
    // ORDER BY ..." whole, and later code drops its first 9 characters.
    q.from = QLatin1Char(' ') + sql.mid(from, fromEnd - from).trimmed();
    // Position where+5 is just past the word WHERE, so q.where holds the bare condition.
    q.where = where >= 0 ? sql.mid(where + 5, whereEnd - where - 5).trimmed() : QString();
    q.order = order >= 0 ? QLatin1Char(' ') + sql.mid(order).trimmed() : QString();
    // Matches each table after FROM, JOIN or a comma, with an optional alias. A '(' after the name
    // marks a selectable procedure.
    static const QRegularExpression table(
        QStringLiteral("(?:\\bFROM|\\bJOIN|,)\\s+([A-Z][A-Z0-9_$]*)(\\s*\\()?(?:\\s+(?:AS\\s+)?([A-Z][A-Z0-9_$]*))?"),
        QRegularExpression::CaseInsensitiveOption);
    QString first;
    for (auto it = table.globalMatch(q.from); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(2).isEmpty())
            return false; // a procedure, not a table
        const QString name = m.captured(1).toUpper();
        QString alias = m.captured(3).toUpper();
        if (alias.isEmpty() || isKeyword(alias))
            alias = name;
        if (first.isEmpty())
            first = alias;
        // Maps each table to its alias. A table met a second time maps to an empty alias, so
        // sourceOf cannot name its columns.
        q.aliases.insert(name, q.aliases.contains(name) ? QString() : alias); // a table named twice is ambiguous
    }
    if (first.isEmpty())
        return false;
    // "SELECT *" followed by ", X.RDB$DB_KEY" is not valid SQL, so the star is qualified with the
    // alias of the only table.
    if (q.select == QLatin1String("*")) {
        if (q.aliases.size() != 1)
            return false;
        q.select = first + QStringLiteral(".*"); // a bare * takes no other column beside it
    }
    // With an update table, the first table must be that table, since rows are found again and
    // written through its DB_KEY.
    if (!m_updateTable.isEmpty() && q.aliases.key(first) != m_updateTable)
        return false; // rows are written by their own table's key
    // "<alias>.RDB$DB_KEY" identifies a row of the first table. pagedOrder takes the alias back
    // from this text.
    q.dbKey = first + QStringLiteral(".RDB$DB_KEY");
    return true;
}

// The FROM of a query's keys: a LEFT JOIN on the joined table's own unique
// key adds no row and drops none, so when nothing else names that table the
// keys are read without it.
QString DataSet::keysFrom(const QueryKeyset& q) const
{
    // Accepts only "FROM T [alias]" followed by any number of "LEFT [OUTER] JOIN U [alias] ON a =
    // b". Any other FROM is returned unchanged.
    static const QRegularExpression form(
        QStringLiteral("^\\s*FROM\\s+[A-Z][A-Z0-9_$]*(\\s+[A-Z][A-Z0-9_$]*)?((\\s+LEFT\\s+(OUTER\\s+)?JOIN\\s+[A-Z][A-Z0-9_$]*"
                       "(\\s+[A-Z][A-Z0-9_$]*)?\\s+ON\\s+[A-Z][A-Z0-9_$.]*\\s*=\\s*[A-Z][A-Z0-9_$.]*)*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // Captures each LEFT JOIN's table, its alias and the two sides of its ON equality.
    static const QRegularExpression join(
        QStringLiteral("\\s+LEFT\\s+(?:OUTER\\s+)?JOIN\\s+([A-Z][A-Z0-9_$]*)(?:\\s+([A-Z][A-Z0-9_$]*))?\\s+ON\\s+"
                       "([A-Z][A-Z0-9_$.]*)\\s*=\\s*([A-Z][A-Z0-9_$.]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto whole = form.match(q.from);
    // When LEFT is read as the first table's alias, no join is dropped.
    if (!whole.hasMatch() || whole.captured(1).trimmed().toUpper() == QLatin1String("LEFT"))
        return q.from;
    QString from = q.from;
    // A joined table that the WHERE or the ORDER names must stay, or those parts would fail.
    const QString others = q.where + q.order;
    for (auto it = join.globalMatch(q.from); it.hasNext();) {
        const auto m = it.next();
        const QString table = m.captured(1).toUpper();
        // When the alias group takes ON, the join has no alias and the table name qualifies its
        // columns.
        const QString name = m.captured(2).isEmpty() || m.captured(2).toUpper() == QLatin1String("ON")
                                 ? table
                                 : m.captured(2).toUpper();
        const QRegularExpression named(QStringLiteral("\\b%1\\.").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::CaseInsensitiveOption);
        // The FROM without this join. If another join's ON still names this table, this join is
        // kept.
        QString rest = q.from;
        rest.remove(m.capturedStart(), m.capturedLength());
        if (named.match(others).hasMatch() || named.match(rest).hasMatch())
            continue;
        // The column the ON compares on the joined table's own side. The join is dropped only when
        // that single column is the joined table's whole key, so the join can add no row and drop
        // none.
        QString own;
        for (const QString& side : {m.captured(3).toUpper(), m.captured(4).toUpper()})
            if (side.section(QLatin1Char('.'), 0, 0) == name)
                own = side.section(QLatin1Char('.'), 1);
        if (own.isEmpty() || tableKey(*m_tx, table) != QStringList{own})
            continue;
        // For " FROM ORDERS O LEFT JOIN CLIENTS C ON C.ID = O.CLIENT_ID", with CLIENTS keyed by ID
        // and no other "C." in the query, this gives " FROM ORDERS O".
        from.replace(m.captured(0), QString());
    }
    return from;
}

// Whether a query's keys can be read in windows: its order is the first
// table's key (unique and never null, so the rows after a row are those
// beyond its values) and its keys need no other table (no row comes twice).
bool DataSet::pagedOrder(QueryKeyset& q) const
{
    // Cleared first, so a false return always leaves q.paged empty and callers read the keys some
    // other way.
    q.paged.clear();
    // Kept for counting and bounding: a FROM reduced to a single table is what lets the rows be
    // counted without joins.
    q.keysFrom = keysFrom(q);
    static const QRegularExpression single(
        QStringLiteral("^\\s*FROM\\s+([A-Z][A-Z0-9_$]*)(?:\\s+(?:AS\\s+)?([A-Z][A-Z0-9_$]*))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // After dropping joins the FROM must be one table with an optional alias, and the query needs
    // an ORDER BY.
    const auto m = single.match(q.keysFrom);
    if (!m.hasMatch() || q.order.isEmpty())
        return false;
    // Removes the 11 characters of ".RDB$DB_KEY", leaving the alias the order items must use.
    const QString alias = q.dbKey.left(q.dbKey.size() - 11); // "<alias>.RDB$DB_KEY"
    // The key of that single table, the only columns the order may name.
    const QStringList key = tableKey(*m_tx, m.captured(1).toUpper());
    QStringList seen;
    // Each ORDER BY item must be a key column, bare or qualified by the alias, with an optional
    // ASC or DESC. With key (ID), "ORDER BY O.ID DESC" gives [("O.ID", true)].
    for (const QString& part : q.order.mid(9).split(QLatin1Char(','))) {
        QStringList words = part.trimmed().toUpper().split(QRegularExpression(QStringLiteral("\\s+")));
        bool descending = false;
        if (words.size() == 2 && (words[1] == QLatin1String("DESC") || words[1] == QLatin1String("ASC"))) {
            descending = words[1] == QLatin1String("DESC");
            words.removeLast();
        }
        // A qualified name with another alias refuses the order.
        QString column = words.value(0);
        if (column.contains(QLatin1Char('.'))) {
            if (column.section(QLatin1Char('.'), 0, 0) != alias)
                return false;
            column = column.section(QLatin1Char('.'), 1);
        }
        // An expression, a column outside the key, or a key column named twice refuses the order.
        if (words.size() != 1 || !key.contains(column) || seen.contains(column))
            return false;
        seen << column;
        q.paged.append({alias + QLatin1Char('.') + column, descending});
    }
    // An order that names only part of a compound key is not unique, so it cannot bound windows.
    if (seen.size() != key.size())
        q.paged.clear();
    return !q.paged.isEmpty();
}

// Fills fields and sources from the full statement's columns. On success rows hold one entry per
// row: the DB_KEY for a keyset, or unkeyed placeholders for a paged one.
bool DataSet::loadQueryKeys(QueryKeyset& q, QList<Row>& rows, QStringList& fields, QStringList& sources,
                            int& dbKeyField) const
{
    // False when a row of the first table comes more than once (one file with
    // several links): such a result is read whole.
    auto readKeys = [&](Statement& st, int column) {
        // Stops at the first DB_KEY seen twice, and returns false so load reads the query whole.
        QSet<QByteArray> seen;
        while (st.next()) {
            Row r;
            r.dbKey = st.value(column).toByteArray();
            if (seen.contains(r.dbKey))
                return false;
            seen.insert(r.dbKey);
            rows << r;
        }
        return true;
    };
    // The keys alone, unless the order names the select list (by position or
    // alias): then the list stays in front of them.
    const QString rest = q.from + (q.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.where) + q.order;
    // Prepared only to learn the result's column names and sources. It is executed below only when
    // no cheaper key statement will do.
    Statement st(*m_tx, QStringLiteral("SELECT ") + q.select + QStringLiteral(", ") + q.dbKey + rest);
    // The last column is the DB_KEY appended after the select list, so it is not a field of the
    // set.
    const int last = st.columnCount() - 1;
    for (int i = 0; i < last; ++i) {
        fields << st.columnName(i);
        sources << st.columnSource(i);
    }
    // A select-list column the server names DB_KEY becomes the field that carries the row's
    // identity.
    dbKeyField = static_cast<int>(fields.indexOf(QStringLiteral("DB_KEY")));
    // Keys read in windows: opening only counts them.
    if (pagedOrder(q)) {
        try {
            // The count runs over the FROM without dropped joins and takes only the query's own
            // parameters.
            const int n = queryValue(*m_tx,
                                     QStringLiteral("SELECT COUNT(*)") + q.keysFrom +
                                         (q.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.where),
                                     m_params)
                              .toInt();
            // Each placeholder row is neither keyed nor loaded. fetchWindow's call to keyRows
            // fills it.
            Row unread;
            unread.keyed = false;
            rows.fill(unread, n);
            return true;
        } catch (const DbError&) {
            q.paged.clear(); // a condition naming the select list: read the keys whole
        }
    }
    // An ORDER BY that names a select-list position, as in "ORDER BY 2", means something else once
    // the select list is only the DB_KEY, so then the full statement is used.
    static const QRegularExpression byPosition(QStringLiteral("(^|[\\s,])\\d+\\b"));
    if (!byPosition.match(q.order.mid(9)).hasMatch()) {
        std::unique_ptr<Statement> keysOnly;
        try {
            // Only the DB_KEY is selected, from the reduced FROM, in the query's order.
            keysOnly = std::make_unique<Statement>(
                *m_tx, QStringLiteral("SELECT ") + q.dbKey + keysFrom(q) +
                           (q.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.where) + q.order);
        } catch (const DbError&) {
            // an alias of the select list, or a column both tables have
        }
        if (keysOnly) {
            keysOnly->execute(m_params);
            return readKeys(*keysOnly, 0);
        }
    }
    // The full statement, with the DB_KEY taken from its last column.
    st.execute(m_params);
    return readKeys(st, last);
}

// Needs loadMeta first: every column is checked against m_tableColumns. Each bound value is
// appended to params in the order its '?' appears.
QString DataSet::whereSql(const QList<QList<Condition>>& conditions, QVariantList& params) const
{
    auto column = [&](const QString& name) {
        const QString c = name.trimmed().toUpper();
        if (!m_tableColumns.contains(c))
            throw DbError(QStringLiteral("%1 has no column %2").arg(writeTable(), name));
        return c;
    };
    QStringList groups;
    for (const auto& group : conditions) {
        QStringList alternatives;
        for (const Condition& c : group) {
            const QString col = column(c.column);
            QVariant v = c.value;
            // Firebird's CONTAINING is case-insensitive by itself, so only the other comparisons
            // are made case-insensitive by upper-casing both sides.
            const bool upper = c.caseInsensitive && c.op != CompareOp::Containing;
            if (upper && isText(v))
                v = v.toString().toUpper();
            // Only the column side is wrapped in UPPER, since the value was upper-cased above.
            const QString lhs = upper ? QStringLiteral("UPPER(%1)").arg(col) : col;
            QString text;
            bool bind = true;
            // A text longer than the column cannot be bound to it (the server
            // refuses it); decide the comparison here instead.
            const int width = m_textLengths.value(col, 0);
            // With a VARCHAR(10) column and the text "ABCDEFGHIJKL" (12 characters), Equal becomes
            // "1 = 0" and Less becomes "<= 'ABCDEFGHIJ'". A text whose extra length is only
            // trailing blanks is cut to fit and compared as usual.
            if (width > 0 && isText(v) && v.toString().size() > width) {
                QString s = v.toString();
                while (s.size() > width && s.endsWith(QLatin1Char(' ')))
                    s.chop(1); // trailing blanks do not count in comparisons
                if (s.size() > width) {
                    switch (c.op) {
                    case CompareOp::Equal:
                    case CompareOp::StartingWith:
                    case CompareOp::Containing:
                        // No text stored in the column can be that long, so nothing equals it,
                        // starts with it or contains it.
                        alternatives << QStringLiteral("1 = 0");
                        continue;
                    case CompareOp::NotEqual:
                        // Every stored value differs from it, and only a NULL fails a not-equal
                        // comparison.
                        alternatives << col + QStringLiteral(" IS NOT NULL");
                        continue;
                    case CompareOp::Less:
                    case CompareOp::LessOrEqual:
                        // Every shorter text below it is at most its first `width` characters.
                        alternatives << lhs + QStringLiteral(" <= ?");
                        params << s.left(width);
                        continue;
                    case CompareOp::Greater:
                    case CompareOp::GreaterOrEqual:
                        alternatives << lhs + QStringLiteral(" > ?");
                        params << s.left(width);
                        continue;
                    default:
                        break;
                    }
                }
                v = s;
            }
            switch (c.op) {
            case CompareOp::Equal:
                // "= NULL" is never true in SQL, so comparing with NULL becomes IS NULL and binds
                // nothing.
                if (isNullValue(v)) {
                    text = col + QStringLiteral(" IS NULL");
                    bind = false;
                } else {
                    text = lhs + QStringLiteral(" = ?");
                }
                break;
            case CompareOp::NotEqual:
                if (isNullValue(v)) {
                    text = col + QStringLiteral(" IS NOT NULL");
                    bind = false;
                } else {
                    text = lhs + QStringLiteral(" <> ?");
                }
                break;
            case CompareOp::Less: text = lhs + QStringLiteral(" < ?"); break;
            case CompareOp::LessOrEqual: text = lhs + QStringLiteral(" <= ?"); break;
            case CompareOp::Greater: text = lhs + QStringLiteral(" > ?"); break;
            case CompareOp::GreaterOrEqual: text = lhs + QStringLiteral(" >= ?"); break;
            case CompareOp::StartingWith: text = lhs + QStringLiteral(" STARTING WITH ?"); break;
            // Not wrapped in UPPER, and bound as given (see the case note above).
            case CompareOp::Containing: text = col + QStringLiteral(" CONTAINING ?"); break;
            case CompareOp::IsNull:
                text = col + QStringLiteral(" IS NULL");
                bind = false;
                break;
            case CompareOp::IsNotNull:
                text = col + QStringLiteral(" IS NOT NULL");
                bind = false;
                break;
            }
            // Only comparisons with a '?' bind a value, so params stays in step with the marks.
            if (bind)
                params << v;
            alternatives << text;
        }
        // A group of several alternatives is put in brackets so that its ORs do not mix with the
        // ANDs between groups.
        groups << (alternatives.size() > 1 ? QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")))
                                           : alternatives.first());
    }
    // Empty when there are no groups, so callers can append the result unconditionally.
    return groups.isEmpty() ? QString() : QStringLiteral(" WHERE ") + groups.join(QStringLiteral(" AND "));
}

// Needs loadMeta first, since each item is checked against m_tableColumns.
QString DataSet::orderSql() const
{
    QStringList order;
    // Items are split on ',' or ';'. "name desc; ID" gives " ORDER BY NAME DESC, ID".
    for (const QString& part : m_order.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        QString item = part.trimmed().toUpper();
        if (item.isEmpty())
            continue;
        QString direction;
        static const QRegularExpression dir(QStringLiteral("\\s+(ASC|DESC)$"));
        const auto m = dir.match(item);
        if (m.hasMatch()) {
            direction = QLatin1Char(' ') + m.captured(1);
            item = item.left(m.capturedStart()).trimmed();
        }
        // Anything but a bare column (an expression or a qualified name) is refused with an error.
        if (!m_tableColumns.contains(item))
            throw DbError(QStringLiteral("%1 has no column %2").arg(m_table, part.trimmed()));
        order << item + direction;
    }
    return order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
}

// The set's order as field names with their direction. Empty for a set read whole, or when any
// item cannot be mapped to a field.
QList<QPair<QString, bool>> DataSet::orderFields() const
{
    if (!m_keyset)
        return {};
    // Only queries read as keysets reach here with a non-empty order of their own. mid(9) drops "
    // ORDER BY".
    const QString order = m_tableKeyset ? m_order : m_query.order.mid(9);
    QList<QPair<QString, bool>> out;
    for (const QString& part : order.split(QRegularExpression(m_tableKeyset ? QStringLiteral("[;,]") : QStringLiteral(",")),
                                           Qt::SkipEmptyParts)) {
        QStringList words = part.trimmed().toUpper().split(QRegularExpression(QStringLiteral("\\s+")));
        bool descending = false;
        if (words.size() == 2 && (words[1] == QLatin1String("DESC") || words[1] == QLatin1String("ASC"))) {
            descending = words[1] == QLatin1String("DESC");
            words.removeLast();
        }
        if (words.size() != 1)
            return {};
        QString field;
        bool position = false;
        // A number is a 1-based position in the select list, so "ORDER BY 2" names the second
        // field.
        const int n = words[0].toInt(&position);
        // A table set's order items are already column names. A query's are matched by source
        // ("C.NAME") or, when unqualified, by field name.
        if (m_tableKeyset)
            field = words[0];
        else if (position)
            field = m_fields.value(n - 1);
        else
            for (int f = 0; f < m_fields.size() && field.isEmpty(); ++f)
                if (sourceOf(f) == words[0] || (!words[0].contains(QLatin1Char('.')) && m_fields[f] == words[0]))
                    field = m_fields[f];
        if (field.isEmpty())
            return {};
        out.append({field, descending});
    }
    return out;
}

// A set given as SQL runs that SQL exactly, with its own parameters.
QString DataSet::selectSql(QVariantList& params) const
{
    if (!m_sql.isEmpty()) {
        if (!m_conditions.isEmpty() || !m_order.trimmed().isEmpty())
            throw DbError(QStringLiteral("Conditions and orders belong to table data sets; write them into the SQL"));
        params = m_params;
        return m_sql;
    }
    if (m_table.isEmpty())
        throw DbError(QStringLiteral("The data set has neither a table nor SQL"));
    // The DB_KEY comes first under its own alias. loadAll takes it out of each row, so field
    // indexes match m_tableColumns.
    return QStringLiteral("SELECT RDB$DB_KEY AS QM$DBKEY, %1 FROM %2").arg(m_tableColumns.join(QStringLiteral(", ")), m_table) +
           whereSql(m_conditions, params) + orderSql();
}

// The identities of the set's rows in its order; no values yet.
void DataSet::loadKeyset(QList<Row>& rows) const
{
    // The same refusal as in load and selectSql. It is repeated because this is also reached
    // lazily from ensureKeys.
    if (!m_sql.isEmpty() && (!m_conditions.isEmpty() || !m_order.trimmed().isEmpty()))
        throw DbError(QStringLiteral("Conditions and orders belong to table data sets; write them into the SQL"));
    QVariantList params;
    // The key columns come with the DB_KEY so that a row whose DB_KEY no longer answers can be
    // found again by its key (see fetchWindow), and so load can keep the current row.
    QString sql = QStringLiteral("SELECT RDB$DB_KEY");
    for (const QString& k : m_keyColumns)
        sql += QStringLiteral(", ") + k;
    sql += QStringLiteral(" FROM ") + keysetTable() + whereSql(m_conditions, params) + orderSql();
    Statement st(*m_tx, sql);
    st.execute(params);
    while (st.next()) {
        Row r;
        r.dbKey = st.value(0).toByteArray();
        for (int k = 0; k < m_keyColumns.size(); ++k)
            r.key << st.value(k + 1);
        rows << r;
    }
}

// A FIRST 1 query is enough for a lazily opened set to know whether it starts on a row, without
// reading any keys.
bool DataSet::anyRow() const
{
    // Otherwise a bad order would first show up much later, inside ensureKeys.
    orderSql(); // an order naming no column fails here, as opening reads nothing else
    QVariantList params;
    return queryRows(*m_tx, QStringLiteral("SELECT FIRST 1 RDB$DB_KEY FROM ") + keysetTable() + whereSql(m_conditions, params),
                     params)
               .size() > 0;
}

// Reads the keys a lazily opened table set has not read yet. Every row count, value read and
// insert goes through here first.
void DataSet::ensureKeys() const
{
    if (!m_keysPending)
        return;
    QList<Row> rows;
    loadKeyset(rows);
    // Cleared before rowOfDbKey below, which calls back into ensureKeys. Otherwise it would read
    // the keys again.
    m_keysPending = false;
    m_rows = rows;
    m_rowOfDbKey.clear();
    // locateWithoutKeys set a place counted at the server and remembered the row's DB_KEY. Now
    // that the keys are known, its real place wins.
    if (!m_pendingCurrent.isEmpty()) {
        const int r = rowOfDbKey(m_pendingCurrent);
        m_pendingCurrent.clear();
        if (r >= 0)
            m_cur = r; // the row located in the meantime, wherever it is now
    }
    // A current row past the new end moves to the last row. When there are no rows, both bof and
    // eof are set.
    if (m_cur >= m_rows.size()) {
        m_cur = static_cast<int>(m_rows.size()) - 1;
        m_bof = m_eof = m_cur < 0;
    }
}

int DataSet::recordCount() const
{
    ensureKeys();
    return static_cast<int>(m_rows.size());
}

// Reads every row with all its values in one statement. Used for queries that cannot be read as a
// keyset.
void DataSet::loadAll(QList<Row>& rows, QStringList& fields, int& dbKeyField)
{
    QVariantList params;
    const QString sql = selectSql(params);
    Statement st(*m_tx, sql);
    st.execute(params);
    const bool tableSet = m_sql.isEmpty();
    // A table set's first column is its DB_KEY, which is not a field.
    for (int i = tableSet ? 1 : 0; i < st.columnCount(); ++i)
        fields << st.columnName(i);
    // In a query, a column the server names DB_KEY supplies each row's identity, so a row can be
    // written back and found again.
    dbKeyField = tableSet ? -1 : static_cast<int>(fields.indexOf(QStringLiteral("DB_KEY")));
    while (st.next()) {
        Row r;
        r.values = st.row();
        if (tableSet)
            r.dbKey = r.values.takeFirst().toByteArray();
        else if (dbKeyField >= 0)
            r.dbKey = r.values.value(dbKeyField).toByteArray();
        r.loaded = true;
        rows << r;
    }
}

// Reads the set again, choosing how to read it, and tries to keep the current row. It is bracketed
// by aboutToReload and reloaded for views.
void DataSet::load()
{
    loadMeta();
    if (!m_sql.isEmpty() && (!m_conditions.isEmpty() || !m_order.trimmed().isEmpty()))
        throw DbError(QStringLiteral("Conditions and orders belong to table data sets; write them into the SQL"));
    // A table set, or SQL that is just "SELECT * FROM <update table>", is read as a keyset of that
    // table.
    const bool tableKeyset = !keysetTable().isEmpty();
    bool keyset = tableKeyset;
    QList<Row> rows;
    QStringList fields;
    QStringList sources;
    QueryKeyset query;
    int dbKeyField = -1;
    // Nothing to keep in place: the keys wait for their first use.
    const bool lazy = tableKeyset && (m_cur < 0 || m_keysPending);
    bool hasRows = false;
    if (lazy) {
        hasRows = anyRow();
        fields = m_tableColumns;
    } else if (tableKeyset) {
        loadKeyset(rows);
        fields = m_tableColumns;
    } else if (splitQuery(query) && loadQueryKeys(query, rows, fields, sources, dbKeyField)) {
        keyset = true;
    } else {
        rows.clear();
        fields.clear();
        sources.clear();
        dbKeyField = -1;
        loadAll(rows, fields, dbKeyField);
    }

    // Where the current row is in the new rows: by key, else by DB_KEY, else by place.
    int found = -1;
    // Finds the old current row in the new rows: by its key values when it has them all, else by
    // its DB_KEY, else by its old place.
    if (m_cur >= 0 && m_cur < m_rows.size()) {
        QVariantList keyValues;
        // An unloaded row of a keyset still carries its key values in Row::key.
        const QVariantList& old = m_rows[m_cur].loaded ? m_rows[m_cur].values : QVariantList();
        for (int k = 0; k < m_keyColumns.size(); ++k) {
            const int f = fieldIndex(m_keyColumns[k]);
            const QVariant v = m_rows[m_cur].loaded ? old.value(f) : m_rows[m_cur].key.value(k);
            // One missing or NULL key value makes the key unusable, and the DB_KEY is used
            // instead.
            if ((m_rows[m_cur].loaded && f < 0) || isNullValue(v)) {
                keyValues.clear();
                break;
            }
            keyValues << v;
        }
        const QByteArray oldKey = m_rows[m_cur].dbKey;
        QList<int> keyFields;
        for (const QString& k : m_keyColumns)
            keyFields << static_cast<int>(fields.indexOf(k));
        // Keyset rows are compared by their stored key values, and rows read whole by the values
        // in their key fields.
        for (int r = 0; r < rows.size() && found < 0; ++r) {
            if (!keyValues.isEmpty()) {
                bool same = true;
                for (int k = 0; k < m_keyColumns.size() && same; ++k) {
                    const QVariant have = keyset ? rows[r].key.value(k) : rows[r].values.value(keyFields[k]);
                    same = (keyset || keyFields[k] >= 0) && sameValue(have, keyValues[k]);
                }
                if (same)
                    found = r;
            } else if (!oldKey.isEmpty() && rows[r].dbKey == oldKey) {
                found = r;
            }
        }
        // No match keeps the same place, clamped: old row 5 with 3 new rows becomes row 2. With no
        // new rows it becomes -1.
        if (found < 0)
            found = std::min<int>(m_cur, static_cast<int>(rows.size()) - 1);
    } else if (!rows.isEmpty() || hasRows) {
        found = 0;
    }

    // The current row of a query read in windows is found again by its key.
    QVariantList pagedCurrent;
    // The old current row's key values are kept when the new read is paged by the same order, so
    // its place can be counted again.
    if (!query.paged.isEmpty() && query.paged == m_query.paged && m_cur >= 0 && m_cur < m_rows.size())
        pagedCurrent = m_rows[m_cur].order;

    // Views hear of the reload before any state changes, and reloaded once everything is
    // consistent.
    emit aboutToReload();
    m_keysPending = lazy;
    m_pendingCurrent.clear();
    m_fields = fields;
    m_fieldIndex.clear();
    // Filled from the end so that, among equal field names, the first index is the one kept.
    for (int i = static_cast<int>(m_fields.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(m_fields[i], i); // the first of equal names wins
    m_dbKeyField = dbKeyField;
    m_keyset = keyset;
    m_tableKeyset = tableKeyset;
    m_query = query;
    m_sources = sources;
    m_rows = rows;
    m_loadedRows = 0;
    m_rowOfDbKey.clear();
    m_buffer.clear();
    m_changed.clear();
    m_cur = found;
    m_bof = m_eof = found < 0;
    // The current row is looked up at the server by its full key. If it still exists, its place is
    // counted from the nearer end and it is put there.
    if (!pagedCurrent.isEmpty() && !m_rows.isEmpty()) {
        QStringList same;
        for (const auto& o : std::as_const(m_query.paged))
            same << o.first + QStringLiteral(" = ?");
        const auto now = queryRows(*m_tx,
                                   QStringLiteral("SELECT ") + m_query.dbKey + m_query.keysFrom +
                                       pagedWhere(same.join(QStringLiteral(" AND "))),
                                   m_params + pagedCurrent);
        if (!now.isEmpty()) {
            // The place is clamped in case the count moved between statements.
            m_cur = std::clamp(placeOf(pagedCurrent), 0, static_cast<int>(m_rows.size()) - 1);
            placeRow(m_cur, now.first().value(0).toByteArray(), pagedCurrent);
        }
    }
    // Only a closed set changes state here. refresh calls checkBrowseMode first, so it arrives in
    // Browse.
    if (m_state == State::Inactive)
        m_state = State::Browse;
    emit reloaded();
}

// Columns a window reads: every column but the blobs, which wait for their first use.
QStringList DataSet::fetchedColumns() const
{
    // Query expressions (fields outside the write table), the DB_KEY field, blobs and repeated
    // names are left out, since this list is used to read from the write table by DB_KEY.
    QStringList out;
    for (int i = 0; i < m_fields.size(); ++i)
        if (i != m_dbKeyField && m_tableColumns.contains(m_fields[i]) && !m_blobColumns.contains(m_fields[i]) &&
            !out.contains(m_fields[i]))
            out << m_fields[i];
    return out;
}

// `row` must be below recordCount(). The row's window is read on demand.
const QVariantList& DataSet::rowValues(int row) const
{
    ensureKeys();
    // The whole 200-row window around the row is read, not only this row.
    if (!m_rows[row].loaded)
        fetchWindow(row);
    return m_rows[row].values;
}

// Reads the window of rows around `row` that are not in memory, by DB_KEY in
// one statement; past the bound, rows far from it are dropped again.
void DataSet::fetchWindow(int row) const
{
    // Windows are aligned: row 450 lies in rows 400 to 599. Above 2000 loaded rows, rows far from
    // the window are dropped.
    constexpr int kWindow = 200;
    constexpr int kMaxLoaded = 2000;
    const int n = static_cast<int>(m_rows.size());
    const int from = row / kWindow * kWindow;
    const int to = std::min(n, from + kWindow);
    if (!m_tableKeyset && !m_query.paged.isEmpty()) {
        // A query read in windows reads rows with their keys: reading on from
        // a row known takes the whole window, a jump (a located row, the
        // first showing) no more than a screenful or two about the row.
        constexpr int kJump = 64;
        // A keyed neighbour means the reader is moving through the set, so the whole window is
        // keyed. Otherwise only 64 rows centred on the row are read.
        const bool onwards = (row > 0 && m_rows[row - 1].keyed) || (row + 1 < n && m_rows[row + 1].keyed);
        // Row 450 in window 400 to 599 starts at clamp(418, 400, 536) = 418, so rows 418 to 481
        // are read.
        const int start = onwards ? from : std::clamp(row - kJump / 2, from, std::max(from, to - kJump));
        keyRows(start, onwards ? to : std::min(to, start + kJump));
    }
    // The unloaded rows of the window that have a DB_KEY, each DB_KEY once, with the row it
    // belongs to.
    QHash<QByteArray, int> wanted;
    QVariantList params;
    for (int r = from; r < to; ++r)
        if (!m_rows[r].loaded && !m_rows[r].dbKey.isEmpty() && !wanted.contains(m_rows[r].dbKey)) {
            wanted.insert(m_rows[r].dbKey, r);
            params << m_rows[r].dbKey;
        }
    // A query reads its whole select list, so its values arrive in field order. A table set reads
    // the columns by name.
    const QStringList cols = m_tableKeyset ? fetchedColumns() : m_fields;
    // Used for rows that cannot be read. In table sets, blobs are marked unread so that resolved()
    // reads them on demand.
    QVariantList blank(m_fields.size());
    if (m_tableKeyset)
        for (const QString& b : m_blobColumns)
            if (const int f = fieldIndex(b); f >= 0)
                blank[f] = unreadBlob();
    if (!params.isEmpty()) {
        const QString marks = QStringList(params.size(), QStringLiteral("?")).join(QLatin1Char(','));
        QString sql;
        QVariantList all;
        // The first and last rows of the window that keyRows gave order values. They bound a paged
        // read.
        int first = from, last = to - 1;
        while (first <= last && m_rows[first].order.isEmpty())
            ++first;
        while (last >= first && m_rows[last].order.isEmpty())
            --last;
        // A table set reads its rows by DB_KEY in one IN list.
        if (m_tableKeyset) {
            sql = QStringLiteral("SELECT RDB$DB_KEY, %1 FROM %2 WHERE RDB$DB_KEY IN (%3)")
                      .arg(cols.join(QStringLiteral(", ")), keysetTable(), marks);
        } else if (!m_query.paged.isEmpty() && first <= last) {
            // The window's rows lie between its first and last keys: the
            // server reads that stretch of the key's index.
            QVariantList bounds;
            // Both bounds are inclusive, so the rows at both ends are read as well.
            const QString lower = orderBound(true, m_rows[first].order, bounds, true);
            const QString upTo = orderBound(false, m_rows[last].order, bounds, true);
            sql = QStringLiteral("SELECT ") + m_query.dbKey + QStringLiteral(", ") + m_query.select + m_query.from +
                  pagedWhere(QLatin1Char('(') + lower + QStringLiteral(") AND (") + upTo + QLatin1Char(')'));
            // The IN-list marks are not used in this branch. The query's own parameters come first
            // and the bound values follow.
            all = m_params;
            params = bounds;
        } else {
            // Any other keyset query reads its rows by DB_KEY, inside its own WHERE when it has
            // one.
            sql = QStringLiteral("SELECT ") + m_query.dbKey + QStringLiteral(", ") + m_query.select + m_query.from +
                  QStringLiteral(" WHERE ") +
                  (m_query.where.isEmpty() ? QString() : QStringLiteral("(") + m_query.where + QStringLiteral(") AND ")) +
                  m_query.dbKey + QStringLiteral(" IN (") + marks + QLatin1Char(')');
            if (!m_query.where.isEmpty())
                all = m_params;
        }
        Statement st(*m_tx, sql);
        // The query's parameters come first because its WHERE comes before the key marks or
        // bounds.
        st.execute(all + params);
        QSet<int> done;
        while (st.next()) {
            // Rows are matched back by DB_KEY. A paged range also returns rows outside the wanted
            // set, and those are skipped here.
            const int r = wanted.value(st.value(0).toByteArray(), -1);
            if (r < 0 || done.contains(r))
                continue;
            done.insert(r);
            Row& target = m_rows[r];
            target.values = blank;
            for (int i = 0; i < cols.size(); ++i)
                target.values[m_tableKeyset ? fieldIndex(cols[i]) : i] = st.value(i + 1);
            target.loaded = true;
            ++m_loadedRows;
        }
    }
    // A row keyed without a DB_KEY (gone since the rows were counted) cannot be read, so it shows
    // blank.
    for (int r = from; r < to; ++r)
        if (!m_rows[r].loaded && m_rows[r].keyed && m_rows[r].dbKey.isEmpty()) { // nothing to read it by
            m_rows[r].values = blank;
            m_rows[r].loaded = true;
        }
    // A row deleted since the keyset was read (or whose place was taken by
    // another) is looked for by its key; when it is gone it shows empty.
    for (const int r : std::as_const(wanted)) {
        // Checks every row asked for: one that did not come back, or whose key differs from the
        // key the keyset read, is looked for again by its key columns.
        Row& target = m_rows[r];
        bool moved = false;
        if (target.loaded && !target.key.isEmpty())
            for (int k = 0; k < m_keyColumns.size() && !moved; ++k)
                moved = !sameValue(target.values.value(fieldIndex(m_keyColumns[k])), target.key[k]);
        if (target.loaded && !moved)
            continue;
        target.values = blank;
        target.loaded = true;
        // Without complete key values there is nothing to look for, so the row stays blank.
        if (target.key.isEmpty() || std::any_of(target.key.cbegin(), target.key.cend(), isNullValue))
            continue;
        // Built as key columns equal to the keyset's values. With key (ID) and stored 42, this is
        // "ID = ?" with 42.
        Where w;
        QStringList parts;
        for (int k = 0; k < m_keyColumns.size(); ++k) {
            parts << m_keyColumns[k] + QStringLiteral(" = ?");
            w.params << target.key[k];
        }
        w.sql = parts.join(QStringLiteral(" AND "));
        QByteArray key;
        // fetchRow is not const but only fills `target` and `key`. The row's new DB_KEY replaces
        // the old one, and the index is cleared.
        const_cast<DataSet*>(this)->fetchRow(w, false, target.values, &key);
        if (!key.isEmpty()) {
            target.dbKey = key;
            m_rowOfDbKey.clear();
        }
    }
    // Past the bound, rows more than one window away are unloaded. The current row and rows
    // without a DB_KEY are kept, since those could not be read again.
    if (m_loadedRows <= kMaxLoaded)
        return;
    m_loadedRows = 0;
    for (int r = 0; r < n; ++r) {
        Row& other = m_rows[r];
        if (!other.loaded)
            continue;
        // With window 400 to 599, loaded rows from 200 to 799 stay. Only the kept rows are counted
        // again.
        const bool keep = (r >= from - kWindow && r < to + kWindow) || r == m_cur || other.dbKey.isEmpty();
        if (keep) {
            ++m_loadedRows;
            continue;
        }
        other.values = QVariantList();
        other.loaded = false;
    }
}

// The index is built on first use after each clear. Rows without a DB_KEY are left out. For a
// DB_KEY held by two rows, the later row wins.
int DataSet::rowOfDbKey(const QByteArray& key) const
{
    ensureKeys();
    if (m_rowOfDbKey.isEmpty())
        for (int r = 0; r < m_rows.size(); ++r)
            if (!m_rows[r].dbKey.isEmpty())
                m_rowOfDbKey.insert(m_rows[r].dbKey, r);
    return m_rowOfDbKey.value(key, -1);
}

// The WHERE of a query read in windows, with one more condition.
QString DataSet::pagedWhere(const QString& extra) const
{
    // With the query's "A = ?" and extra "X > ?", this gives " WHERE (A = ?) AND (X > ?)".
    QStringList parts;
    if (!m_query.where.isEmpty())
        parts << QLatin1Char('(') + m_query.where + QLatin1Char(')');
    if (!extra.isEmpty())
        parts << QLatin1Char('(') + extra + QLatin1Char(')');
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// The rows after (or before) the row with these order values, in the set's
// order; inclusive: that row too.
QString DataSet::orderBound(bool after, const QVariantList& order, QVariantList& params, bool inclusive) const
{
    // A lexicographic comparison on the key columns, one alternative per column. For (ID1 ASC, ID2
    // DESC) after (5, 9), this gives (ID1 > 5) OR (ID1 = 5 AND ID2 < 9), with params 5, 5, 9.
    QStringList alternatives;
    for (int i = 0; i < m_query.paged.size(); ++i) {
        QStringList parts;
        for (int j = 0; j < i; ++j) {
            parts << m_query.paged[j].first + QStringLiteral(" = ?");
            params << order.value(j);
        }
        // Only the last column's comparison takes '=' when the bound is inclusive, so that exactly
        // the row with these values is added.
        const bool at = inclusive && i == m_query.paged.size() - 1; // the row itself too
        // "After" in a descending column means a smaller value, so the operator flips when `after`
        // and the column's direction differ.
        parts << m_query.paged[i].first + (after != m_query.paged[i].second ? QStringLiteral(" >") : QStringLiteral(" <")) +
                     (at ? QStringLiteral("= ?") : QStringLiteral(" ?"));
        params << order.value(i);
        alternatives << QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return alternatives.join(QStringLiteral(" OR "));
}

// The number of the set's rows meeting the condition, counting no further
// than `limit` (0: all of them).
int DataSet::countUpTo(const QString& condition, const QVariantList& params, int limit) const
{
    // With a limit, the inner FIRST stops the server after that many rows, so a large set is not
    // counted to its end.
    const QString first = limit > 0 ? QStringLiteral("FIRST %1 ").arg(limit) : QString();
    return queryValue(*m_tx,
                      QStringLiteral("SELECT COUNT(*) FROM (SELECT ") + first + QStringLiteral("1 AS ONE") +
                          m_query.keysFrom + pagedWhere(condition) + QLatin1Char(')'),
                      m_params + params)
        .toInt();
}

// A row's place in a query read in windows: the rows before it, counted from
// the nearer end of the set so that a row near either end costs little.
int DataSet::placeOf(const QVariantList& order) const
{
    // Counts before the row, and counts after it only when the rows before exceed the limit. The
    // limit grows 64, 512, 4096 and so on until it reaches the set's size.
    const int n = static_cast<int>(m_rows.size());
    QVariantList beforeParams, afterParams;
    const QString before = orderBound(false, order, beforeParams);
    const QString after = orderBound(true, order, afterParams);
    // With 100000 rows and a row 10 from the end: at least 64 rows come before it, 10 come after
    // it, and the place is 99989.
    for (int limit = 64;; limit *= 8) {
        const bool whole = limit >= n;
        const int b = countUpTo(before, beforeParams, whole ? 0 : limit);
        if (whole || b < limit)
            return b;
        // The place is n - 1 minus the rows after the row.
        const int a = countUpTo(after, afterParams, limit);
        if (a < limit)
            return n - 1 - a;
    }
}

// Reads the keys of the rows [from, to) of a query read in windows: onwards
// from the known row before a run of unknown ones, back from the known row
// after it, else by its place counted from the nearer end.
void DataSet::keyRows(int from, int to) const
{
    // Works through each run of unkeyed rows in [from, to) as a whole, with one statement per run.
    const int n = static_cast<int>(m_rows.size());
    for (int r = from; r < to; ++r) {
        if (m_rows[r].keyed)
            continue;
        int end = r;
        while (end < to && !m_rows[end].keyed)
            ++end;
        QVariantList params;
        // The order values of a keyed neighbour bound the run: read onwards from the row before
        // it, or backwards from the row after it.
        if (r > 0 && !m_rows[r - 1].order.isEmpty())
            readKeys(r, end - r, false, orderBound(true, m_rows[r - 1].order, params), params, 0);
        else if (end < n && !m_rows[end].order.isEmpty())
            readKeys(end - 1, end - r, true, orderBound(false, m_rows[end].order, params), params, 0);
        else if (r <= n - end)
            readKeys(r, end - r, false, {}, {}, r);
        else
            readKeys(end - 1, end - r, true, {}, {}, n - end);
        // Continues after the run just read.
        r = end - 1;
    }
}

// Reads `count` rows after the bound, skipping `skip` rows, keys and values,
// into the rows from `first` onwards (backwards: in the reverse order, from
// `first` down).
void DataSet::readKeys(int first, int count, bool backwards, const QString& bound, const QVariantList& boundParams,
                       int skip) const
{
    // The order columns are selected so that later reads and counts can be bounded by each row's
    // values.
    QStringList columns, items;
    for (const auto& [expr, descending] : m_query.paged) {
        columns << expr;
        // Reading backwards flips each column's direction. The rows then arrive nearest first and
        // are stored from `first` downwards.
        items << expr + (descending != backwards ? QStringLiteral(" DESC") : QString());
    }
    // The rows come with their keys: one statement a window.
    Statement st(*m_tx, QStringLiteral("SELECT ") + m_query.dbKey + QStringLiteral(", ") +
                            columns.join(QStringLiteral(", ")) + QStringLiteral(", ") + m_query.select + m_query.from +
                            pagedWhere(bound) + QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", ")) +
                            QStringLiteral(" ROWS %1 TO %2").arg(skip + 1).arg(skip + count));
    // ROWS is 1-based: skip 0 and count 64 read rows 1 to 64.
    st.execute(m_params + boundParams);
    // Keys and values arrive in the same statement, so the rows read are also loaded.
    const int step = backwards ? -1 : 1;
    const int valuesFrom = 1 + static_cast<int>(columns.size());
    int r = first;
    for (int done = 0; done < count; ++done, r += step) {
        Row& row = m_rows[r];
        row.keyed = true;
        row.order.clear();
        // A row the statement did not return stays keyed with an empty DB_KEY, and fetchWindow
        // shows it blank.
        row.dbKey.clear(); // a row gone since the count: nothing to read it by
        if (!st.next())
            continue;
        row.dbKey = st.value(0).toByteArray();
        for (int k = 0; k < columns.size(); ++k)
            row.order << st.value(k + 1);
        row.values.clear();
        for (int f = 0; f < m_fields.size(); ++f)
            row.values << st.value(valuesFrom + f);
        // Counts only rows newly loaded, for fetchWindow's bound.
        if (!row.loaded)
            ++m_loadedRows;
        row.loaded = true;
    }
    m_rowOfDbKey.clear();
}

// Puts a row found at the server in its place of a query read in windows.
void DataSet::placeRow(int row, const QByteArray& dbKey, const QVariantList& order) const
{
    // Used after locating. The row is placed where its count says, replacing the unknown row
    // there, and the window reads its values on first use.
    Row& target = m_rows[row];
    // Already in place: nothing changes, and its loaded values stay.
    if (target.keyed && target.dbKey == dbKey)
        return;
    if (target.loaded && m_loadedRows > 0)
        --m_loadedRows;
    // The row is unkeyed and unloaded, so fetchWindow reads it by its DB_KEY.
    target = Row{};
    target.dbKey = dbKey;
    target.order = order;
    m_rowOfDbKey.clear();
}

// Locates in a query read in windows: the matching rows in the set's order
// at the server, the first that matches as locate() compares put in its place.
bool DataSet::locatePaged(const QStringList& exprs, const QString& conditions, const QVariantList& params,
                          const QList<int>& fields, const QVariantList& values, LocateOptions options)
{
    // recordCount is taken first. An empty set returns false without reading any row.
    const int n = recordCount();
    // The same order as the set, so the first match here is the first in the set's order.
    QStringList columns, items;
    for (const auto& [expr, descending] : m_query.paged) {
        columns << expr;
        items << expr + (descending ? QStringLiteral(" DESC") : QString());
    }
    Statement st(*m_tx, QStringLiteral("SELECT ") + m_query.dbKey + QStringLiteral(", ") +
                            (columns + exprs).join(QStringLiteral(", ")) + m_query.from + pagedWhere(conditions) +
                            QStringLiteral(" ORDER BY ") + items.join(QStringLiteral(", ")));
    st.execute(params);
    // The server narrows the rows down, and each candidate is checked locally with locateMatches.
    while (n > 0 && st.next()) {
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i)
            all = locateMatches(st.value(1 + static_cast<int>(columns.size()) + i), values[i], options);
        if (!all)
            continue;
        const QByteArray key = st.value(0).toByteArray();
        // A row already in memory is used where it is. Otherwise its place is counted and it is
        // put there.
        int row = rowOfDbKey(key);
        if (row < 0) {
            QVariantList order;
            for (int k = 0; k < columns.size(); ++k)
                order << st.value(k + 1);
            row = std::clamp(placeOf(order), 0, n - 1);
            placeRow(row, key, order);
        }
        // bof and eof are cleared, and currentChanged is emitted when the row differs.
        setCurrent(row, false, false);
        return true;
    }
    return false;
}

void DataSet::open()
{
    // Opening an open set keeps its rows and current row. Use refresh to read them again.
    if (isOpen())
        return;
    // Clearing the current row first makes load start on row 0 and lets a table set open lazily.
    m_cur = -1;
    load();
    m_bof = true;
    emit currentChanged(m_cur);
    emit stateChanged(m_state);
}

void DataSet::close()
{
    if (!isOpen())
        return;
    // Views drop their rows inside the aboutToReload and reloaded pair, then hear of the empty
    // current row and the state.
    emit aboutToReload();
    m_rows.clear();
    m_keysPending = false;
    m_pendingCurrent.clear();
    m_loadedRows = 0;
    m_rowOfDbKey.clear();
    m_buffer.clear();
    m_changed.clear();
    m_cur = -1;
    m_bof = m_eof = true;
    m_state = State::Inactive;
    emit reloaded();
    emit currentChanged(-1);
    emit stateChanged(m_state);
}

void DataSet::refresh()
{
    // A closed set is opened instead, which moves to the first row.
    if (!isOpen()) {
        open();
        return;
    }
    // Pending changes are posted or dropped before the rows are read again. load then keeps the
    // current row by its key.
    checkBrowseMode();
    load();
    emit currentChanged(m_cur);
}

// ---------------------------------------------------------------- navigation

void DataSet::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("The data set is not open"));
}

void DataSet::requireCurrent() const
{
    requireOpen();
    if (m_cur < 0)
        throw DbError(QStringLiteral("The data set has no current row"));
}

void DataSet::requireEditable() const
{
    if (isReadOnly())
        throw DbError(QStringLiteral("The data set is read-only"));
}

// Emits only when the row changes. Callers set m_cur to -2 to force the signal for the same index.
void DataSet::setCurrent(int row, bool bof, bool eof)
{
    // bof and eof are stored even when the row stays the same.
    const bool moved = row != m_cur;
    m_cur = row;
    m_bof = bof;
    m_eof = eof;
    if (moved)
        emit currentChanged(row);
}

void DataSet::first()
{
    requireOpen();
    checkBrowseMode();
    // An empty set ends with no current row, and bof and eof both set.
    setCurrent(isEmpty() ? -1 : 0, true, isEmpty());
}

void DataSet::last()
{
    requireOpen();
    checkBrowseMode();
    // recordCount makes a lazily opened set read its keys.
    setCurrent(recordCount() - 1, isEmpty(), true);
}

void DataSet::next()
{
    requireOpen();
    checkBrowseMode();
    // At the last row the set stays put and only eof is set, so a loop on eof ends.
    if (m_cur + 1 < recordCount())
        setCurrent(m_cur + 1, false, false);
    else
        m_eof = true;
}

void DataSet::prior()
{
    requireOpen();
    checkBrowseMode();
    // At the first row the set stays put and only bof is set.
    if (m_cur > 0)
        setCurrent(m_cur - 1, false, false);
    else
        m_bof = true;
}

void DataSet::moveTo(int row)
{
    requireOpen();
    // The row is checked against recordCount, which reads any pending keys.
    if (row < 0 || row >= recordCount())
        throw DbError(QStringLiteral("No row %1 in the data set").arg(row));
    // Moving to the current row posts nothing, so an edit stays pending.
    if (row == m_cur)
        return;
    checkBrowseMode();
    setCurrent(row, false, false);
}

bool DataSet::locate(const QString& column, const QVariant& value, LocateOptions options)
{
    return locate(QStringList{column}, QVariantList{value}, options);
}

bool DataSet::locate(const QStringList& columns, const QVariantList& values, LocateOptions options)
{
    // Field names are checked before any pending edit is posted, so a bad name leaves the edit in
    // place.
    requireOpen();
    if (columns.size() != values.size())
        throw DbError(QStringLiteral("locate needs one value per column"));
    QList<int> fields;
    for (const QString& c : columns)
        fields << requireField(c);
    checkBrowseMode();
    // Table sets search at the server, query keysets through their sources, and sets read whole in
    // memory.
    if (m_tableKeyset)
        return locateOnServer(fields, values, options);
    if (m_keyset)
        return locateInQuery(fields, values, options);
    return scanFor(fields, values, options);
}

bool DataSet::scanFor(const QList<int>& fields, const QVariantList& values, LocateOptions options)
{
    // Reads each row in order, window by window, until a row matches.
    for (int r = 0; r < recordCount(); ++r)
        if (rowMatches(r, fields, values, options)) {
            setCurrent(r, false, false);
            return true;
        }
    return false;
}

// Where a query's field is read from, as the query names it; empty for an
// expression or a table named twice.
QString DataSet::sourceOf(int field) const
{
    // m_sources holds "TABLE.COLUMN" as the server reports it, and the alias map turns
    // "CLIENTS.NAME" into "C.NAME".
    const QString source = m_sources.value(field);
    const QString alias = m_query.aliases.value(source.section(QLatin1Char('.'), 0, 0));
    if (source.isEmpty() || alias.isEmpty())
        return {};
    return alias + QLatin1Char('.') + source.section(QLatin1Char('.'), 1);
}

bool DataSet::locateInQuery(const QList<int>& fields, const QVariantList& values, LocateOptions options)
{
    QStringList conditions;
    // The query's own parameters come first, because the conditions are added after its WHERE.
    QVariantList params = m_params;
    for (int i = 0; i < fields.size(); ++i) {
        const QString expr = sourceOf(fields[i]);
        const QVariant& want = values[i];
        // A field the server cannot name (an expression or a table read twice) can only be
        // compared in memory.
        if (expr.isEmpty())
            return scanFor(fields, values, options);
        if (isNullValue(want)) {
            conditions << expr + QStringLiteral(" IS NULL");
        } else if (isNumeric(want)) {
            conditions << expr + QStringLiteral(" = ?");
            params << want.toDouble();
        } else if (isDateLike(want)) {
            conditions << expr + QStringLiteral(" = ?");
            params << toDateTime(want);
        } else if (isText(want)) {
            // UPPER is used only when the value has case, so a value without letters can use the
            // column's index.
            const bool ci = options.testFlag(CaseInsensitive) && hasCase(want);
            conditions << (ci ? QStringLiteral("UPPER(%1)").arg(expr) : expr) +
                              (options.testFlag(PartialKey) ? QStringLiteral(" STARTING WITH ?") : QStringLiteral(" = ?"));
            params << (ci ? want.toString().toUpper() : want.toString());
        } else {
            return scanFor(fields, values, options);
        }
    }
    // A paged query holds only part of its rows, so the match is placed by its count and not
    // looked up among the rows.
    if (!m_query.paged.isEmpty()) {
        QStringList exprs;
        for (const int f : fields)
            exprs << sourceOf(f);
        try {
            return locatePaged(exprs, conditions.join(QStringLiteral(" AND ")), params, fields, values, options);
        } catch (const DbError&) {
            return scanFor(fields, values, options); // a value the server cannot compare
        }
    }
    // The candidates are the DB_KEYs that meet the conditions, turned into rows of the set.
    QList<int> candidates;
    try {
        candidates = rowsOfKeys(QStringLiteral("SELECT ") + m_query.dbKey + m_query.from + QStringLiteral(" WHERE ") +
                                    (m_query.where.isEmpty() ? QString()
                                                             : QStringLiteral("(") + m_query.where + QStringLiteral(") AND ")) +
                                    conditions.join(QStringLiteral(" AND ")),
                                params);
    } catch (const DbError&) {
        return scanFor(fields, values, options); // a value the server cannot compare (too long, not a number)
    }
    return moveToFirstMatch(candidates, fields, values, options);
}

// The rows of the set, in its order, whose DB_KEY the query returns.
QList<int> DataSet::rowsOfKeys(const QString& sql, const QVariantList& params) const
{
    // The query's first column must be a DB_KEY. Rows outside the set are dropped.
    Statement st(*m_tx, sql);
    st.execute(params);
    QList<int> rows;
    while (st.next())
        if (const int r = rowOfDbKey(st.value(0).toByteArray()); r >= 0)
            rows << r;
    // Sorting by row index puts the candidates in the set's order, so the first match is the first
    // in the set.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DataSet::rowMatches(int row, const QList<int>& fields, const QVariantList& values, LocateOptions options) const
{
    // A field's blob is read if needed, since locateMatches compares the value itself.
    for (int i = 0; i < fields.size(); ++i)
        if (!locateMatches(resolved(row, fields[i], rowValues(row)[fields[i]]), values[i], options))
            return false;
    return true;
}

bool DataSet::moveToFirstMatch(const QList<int>& rows, const QList<int>& fields, const QVariantList& values,
                               LocateOptions options)
{
    // Candidates from the server are checked with locate()'s own comparison, which counts trailing
    // blanks.
    for (const int r : rows)
        if (rowMatches(r, fields, values, options)) {
            setCurrent(r, false, false);
            return true;
        }
    return false;
}

// The server narrows the rows down to the candidates; the first of them in
// the set's order that matches as locate() compares (trailing blanks count
// here, not at the server) becomes current.
bool DataSet::locateOnServer(const QList<int>& fields, const QVariantList& values, LocateOptions options)
{
    // The set's own conditions stay, so only rows of the set are candidates.
    QList<QList<Condition>> conditions = m_conditions;
    for (int i = 0; i < fields.size(); ++i) {
        const QString col = m_fields[fields[i]];
        const QVariant& want = values[i];
        // A case-insensitive search only when the value has case, as in locateInQuery.
        Condition c{col, options.testFlag(PartialKey) ? CompareOp::StartingWith : CompareOp::Equal, want,
                    options.testFlag(CaseInsensitive) && hasCase(want)};
        // A NULL value looked for matches only NULL columns.
        if (isNullValue(want)) {
            c = Condition{col, CompareOp::IsNull, {}, false};
        } else if (m_numericColumns.contains(col)) {
            bool ok = isNumeric(want) || isText(want);
            const double w = ok ? want.toDouble(&ok) : 0;
            if (!ok)
                return false; // no number equals it
            c = Condition{col, CompareOp::Equal, w, false};
        } else if (m_textLengths.contains(col) && (isText(want) || isNumeric(want))) {
            c.value = want.toString();
        } else if (!m_textLengths.contains(col) && !m_blobColumns.contains(col) && isDateLike(want)) {
            c = Condition{col, CompareOp::Equal, toDateTime(want), false};
        } else {
            c.op = CompareOp::IsNotNull; // compared here only
            c.value = QVariant();
        }
        conditions.append(QList<Condition>{c});
    }
    // With keys unread and the order being the key, a match's place can be counted without reading
    // every key.
    if (m_keysPending && !keyOrder().isEmpty())
        return locateWithoutKeys(conditions, fields, values, options);
    QVariantList params;
    // Otherwise all keys are read (rowsOfKeys goes through ensureKeys) and the candidates are
    // mapped to rows.
    const QString sql = QStringLiteral("SELECT RDB$DB_KEY FROM ") + keysetTable() + whereSql(conditions, params);
    return moveToFirstMatch(rowsOfKeys(sql, params), fields, values, options);
}

// The set's order when it is the key alone: then a row's place is the number
// of rows before it.
QList<QPair<QString, bool>> DataSet::keyOrder() const
{
    // A table set's order is its column names, so this compares directly with the key columns.
    const QList<QPair<QString, bool>> order = orderFields();
    if (m_keyColumns.isEmpty() || order.size() != m_keyColumns.size())
        return {};
    for (const auto& o : order)
        if (!m_keyColumns.contains(o.first))
            return {};
    return order;
}

// Locates in a set whose keys have not been read: the first match in the
// set's order, and its place counted at the server.
bool DataSet::locateWithoutKeys(const QList<QList<Condition>>& conditions, const QList<int>& fields,
                                const QVariantList& values, LocateOptions options)
{
    // Non-empty here, as locateOnServer checked before calling.
    const QList<QPair<QString, bool>> order = keyOrder();
    QStringList columns;
    for (const auto& o : order)
        columns << o.first;
    QVariantList params;
    // Candidates come in the set's order, with their key values for the count below.
    Statement st(*m_tx, QStringLiteral("SELECT RDB$DB_KEY, ") + columns.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM ") + keysetTable() + whereSql(conditions, params) + orderSql());
    st.execute(params);
    while (st.next()) {
        const QByteArray key = st.value(0).toByteArray();
        QVariantList row(m_fields.size());
        QByteArray stored;
        // Each candidate is read as stored, by DB_KEY, and compared locally. A row gone since the
        // select is skipped.
        if (!fetchRow(Where{QStringLiteral("RDB$DB_KEY = ?"), {key}}, false, row, &stored))
            continue;
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i)
            all = locateMatches(row[fields[i]], values[i], options);
        if (!all)
            continue;
        // Counted under the set's own conditions only, since the place is among all of the set's
        // rows.
        QVariantList countParams;
        QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + keysetTable() + whereSql(m_conditions, countParams);
        QStringList before;
        for (int i = 0; i < order.size(); ++i) {
            QStringList parts;
            for (int j = 0; j < i; ++j) {
                parts << order[j].first + QStringLiteral(" = ?");
                countParams << st.value(j + 1);
            }
            // The rows before a row: for an ascending column a smaller value, for a descending one
            // a larger. With order ID and a match at ID 42, this counts ID < 42.
            parts << order[i].first + (order[i].second ? QStringLiteral(" > ?") : QStringLiteral(" < ?"));
            countParams << st.value(i + 1);
            before << QStringLiteral("(") + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')');
        }
        // whereSql gives " WHERE" only when there are conditions, so the bound either starts the
        // WHERE or joins it with AND.
        sql += (m_conditions.isEmpty() ? QStringLiteral(" WHERE (") : QStringLiteral(" AND (")) +
               before.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        // The number of rows before the match is its 0-based place.
        const int place = queryValue(*m_tx, sql, countParams).toInt();
        // Remembered so ensureKeys moves the current row to this DB_KEY once the keys are read.
        m_pendingCurrent = key;
        setCurrent(place, false, false);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- fields

int DataSet::fieldIndex(const QString& name) const { return m_fieldIndex.value(name.trimmed().toUpper(), -1); }

// Throws on an unknown name, unlike fieldIndex, which returns -1.
int DataSet::requireField(const QString& name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("The data set has no field %1").arg(name));
    return f;
}

// No current row gives an invalid QVariant.
QVariant DataSet::currentValue(int field) const
{
    if (m_cur < 0)
        return {};
    // In Edit or Insert the buffer is what is read, so values already set are seen before post.
    if ((m_state == State::Edit || m_state == State::Insert) && field < m_buffer.size()) {
        // An unread blob is read once and kept in the buffer, so post compares against the real
        // value.
        if (isUnreadBlob(m_buffer[field]))
            m_buffer[field] = resolved(m_cur, field, rowValues(m_cur).value(field));
        return m_buffer[field];
    }
    return resolved(m_cur, field, rowValues(m_cur).value(field));
}

// A blob is read from the server the first time its value is asked for.
QVariant DataSet::resolved(int row, int field, const QVariant& v) const
{
    // The blob is read by the row's identity from the write table and cached in the row.
    if (!isUnreadBlob(v))
        return v;
    // Uses the key columns when they are all present, else the DB_KEY. Throws when the row has
    // neither.
    const Where w = identity(row, false);
    const QVariant blob =
        queryValue(*m_tx, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(m_fields[field], writeTable(), w.sql),
                   w.params);
    m_rows[row].values[field] = blob;
    return blob;
}

QVariant DataSet::value(const QString& name) const { return currentValue(requireField(name)); }

// Out-of-range rows or fields give an invalid QVariant rather than an error.
QVariant DataSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_fields.size())
        return {};
    // The current row goes through the buffer, so a pending edit shows.
    if (row == m_cur)
        return currentValue(field);
    return resolved(row, field, rowValues(row).value(field));
}

QVariant DataSet::valueAt(int row, const QString& name) const { return valueAt(row, requireField(name)); }

// Throws outside Edit and Insert. The field is marked changed even when the value is the same, and
// post skips it if it equals the stored value.
void DataSet::setValue(const QString& name, const QVariant& value)
{
    const int f = requireField(name);
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("The data set is not in edit or insert mode"));
    // The buffer has one slot per field, sized by edit, insert or append.
    m_buffer[f] = value;
    m_changed.insert(f);
    emit dataChanged(m_cur);
}

bool DataSet::isNull(const QString& name) const { return isNullValue(value(name)); }

// NULL reads as an empty string, and a byte array, such as a text blob, reads as UTF-8.
QString DataSet::asString(const QString& name) const
{
    const QVariant v = value(name);
    if (isNullValue(v))
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

double DataSet::asDouble(const QString& name) const { return value(name).toDouble(); }
int DataSet::asInt(const QString& name) const { return value(name).toInt(); }
QDateTime DataSet::asDateTime(const QString& name) const
{
    const QVariant v = value(name);
    return isNullValue(v) ? QDateTime() : toDateTime(v);
}

// "T" or "t", with blanks around it allowed, is true. Anything else, NULL included, is false.
bool DataSet::asFlag(const QString& name) const
{
    return asString(name).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

// Writes "T" or "F", the two values asFlag reads.
void DataSet::setFlag(const QString& name, bool on)
{
    setValue(name, on ? QStringLiteral("T") : QStringLiteral("F"));
}

// Sums a money field in cents over the whole set. Unsaved changes to the current row are counted
// too.
qint64 DataSet::sumCents(const QString& name) const
{
    const int f = requireField(name);
    qint64 cents = 0;
    // The server can sum a table column, or a query field whose source it can name. Otherwise
    // every row is summed here.
    const QString source = m_tableKeyset ? m_fields[f] : (m_keyset ? sourceOf(f) : QString());
    // Reads every row's value, window by window, and rounds each to cents before adding.
    if (source.isEmpty()) {
        for (int r = 0; r < recordCount(); ++r) {
            const QVariant v = valueAt(r, f);
            if (!isNullValue(v))
                cents += text::toCents(v.toDouble());
        }
        return cents;
    }
    // Money is stored in whole cents, so rounding each value at the server
    // gives the cents of every row exactly.
    QVariantList params = m_tableKeyset ? QVariantList() : m_params;
    // 12.34 becomes ROUND(1234.0, 0) = 1234 before summing, so no fraction of a cent accumulates.
    // The query form sums over its own FROM and WHERE with its parameters.
    const QString sql =
        m_tableKeyset
            ? QStringLiteral("SELECT SUM(ROUND(%1 * 100, 0)) FROM %2").arg(source, keysetTable()) + whereSql(m_conditions, params)
            : QStringLiteral("SELECT SUM(ROUND(%1 * 100, 0))").arg(source) + m_query.from +
                  (m_query.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_query.where);
    const QVariant sum = queryValue(*m_tx, sql, params);
    // A NULL sum (no rows) converts to 0.
    cents = std::llround(sum.toDouble());
    // The server sees only what is stored: the buffer's value is added and the stored value taken
    // away.
    if ((m_state == State::Edit || m_state == State::Insert) && m_cur >= 0) {
        const QVariant pending = m_buffer.value(f);
        // A row being inserted has nothing stored yet.
        const QVariant stored = m_state == State::Edit ? m_rows[m_cur].values.value(f) : QVariant();
        if (!isNullValue(pending))
            cents += text::toCents(pending.toDouble());
        if (!isNullValue(stored))
            cents -= text::toCents(stored.toDouble());
    }
    return cents;
}

// Two NULLs are equal, and a NULL equals nothing else.
bool DataSet::sameValue(const QVariant& a, const QVariant& b) const
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn;
    // 1 and 1.0 are equal even when their QVariant types differ.
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    if (isDateLike(a) && isDateLike(b))
        return toDateTime(a) == toDateTime(b);
    // Anything else compares by QVariant equality.
    return a == b;
}

// ---------------------------------------------------------------- editing

void DataSet::setState(State s)
{
    // Emits only on a real change.
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

// Returns a WHERE that finds a row: its key columns when all of them are present and not NULL,
// else its DB_KEY. useBuffer takes the values from the edit buffer.
DataSet::Where DataSet::identity(int row, bool useBuffer) const
{
    const QVariantList& values = useBuffer ? m_buffer : rowValues(row);
    Where w;
    QStringList parts;
    for (const QString& k : m_keyColumns) {
        const int f = fieldIndex(k);
        // One missing or NULL key value discards all parts and falls back to the DB_KEY.
        if (f < 0 || isNullValue(values.value(f))) {
            parts.clear();
            w.params.clear();
            break;
        }
        parts << k + QStringLiteral(" = ?");
        w.params << values[f];
    }
    if (!parts.isEmpty()) {
        w.sql = parts.join(QStringLiteral(" AND "));
        return w;
    }
    // The DB_KEY of the row in the set, which is empty for a row not yet written.
    const QByteArray key = m_rows.value(row).dbKey;
    if (key.isEmpty())
        throw DbError(QStringLiteral("The row of %1 cannot be identified: its key columns are missing or empty")
                          .arg(writeTable()));
    w.sql = QStringLiteral("RDB$DB_KEY = ?");
    w.params << key;
    return w;
}

// Reads one row of the write table into `into`, by field index, and returns its DB_KEY. Fields
// outside the write table keep their values. `into` must have one slot per field.
bool DataSet::fetchRow(const Where& where, bool lock, QVariantList& into, QByteArray* dbKey)
{
    // Blobs are not read here. They are marked unread below.
    const QStringList cols = fetchedColumns();
    QString sql = QStringLiteral("SELECT RDB$DB_KEY, %1 FROM %2 WHERE %3")
                      .arg(cols.join(QStringLiteral(", ")), writeTable(), where.sql);
    // WITH LOCK locks each row the statement returns, within the transaction.
    if (lock)
        sql += QStringLiteral(" WITH LOCK");
    Statement st(*m_tx, sql);
    st.execute(where.params);
    bool found = false;
    while (st.next()) { // a lock is taken on every row fetched
        if (found)
            continue;
        found = true;
        *dbKey = st.value(0).toByteArray();
        // Only the first row is copied. A WHERE on the key matches at most one row.
        for (int i = 0; i < cols.size(); ++i)
            into[fieldIndex(cols[i])] = st.value(i + 1);
        for (const QString& b : m_blobColumns) // read again on their next use
            if (const int f = fieldIndex(b); f >= 0)
                into[f] = unreadBlob();
        // A query field carrying the DB_KEY follows the row's current identity.
        if (m_dbKeyField >= 0)
            into[m_dbKeyField] = *dbKey;
    }
    return found;
}

// Keeps a row as read back from the server, its identity with it; true when
// a value changed.
bool DataSet::setStored(int row, const QByteArray& dbKey, const QVariantList& values)
{
    // Keeps the row as read back from the server: its DB_KEY, its key values for keyset lookups,
    // and its values.
    Row& r = m_rows[row];
    // A new DB_KEY changes the index, so the index is cleared.
    if (r.dbKey != dbKey) {
        r.dbKey = dbKey;
        m_rowOfDbKey.clear();
    }
    // The key values are taken from the new values, so the row can be found by key from now on.
    r.key.clear();
    for (const QString& k : m_keyColumns)
        r.key << values.value(fieldIndex(k));
    // Compares the whole value list, so views redraw only when something really changed.
    const bool changed = !r.loaded || r.values != values;
    if (!r.loaded)
        ++m_loadedRows;
    r.values = values;
    r.loaded = true;
    return changed;
}

// Needs a current row. Calling it while already editing or inserting changes nothing.
void DataSet::edit()
{
    requireCurrent();
    // Returns before the read-only check, so an edit already under way is not interrupted.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    requireEditable();
    // The row is read again and locked, so the edit starts from stored values and other
    // transactions cannot write the row until this one ends.
    if (m_lockOnEdit) {
        QVariantList fresh = rowValues(m_cur);
        QByteArray key = m_rows[m_cur].dbKey;
        if (!fetchRow(identity(m_cur, false), true, fresh, &key))
            throw DbError(QStringLiteral("The row of %1 is no longer there; another workstation may have deleted it")
                              .arg(writeTable()));
        if (setStored(m_cur, key, fresh))
            emit dataChanged(m_cur);
    }
    // The buffer starts as a copy of the row, and post writes only the fields set since.
    m_buffer = rowValues(m_cur);
    m_changed.clear();
    setState(State::Edit);
}

// Opens a blank row at the current place (row 0 when there is none) and makes it current in Insert
// mode.
void DataSet::insert()
{
    requireOpen();
    checkBrowseMode();
    requireEditable();
    // Keys still pending would be read later and replace m_rows, so they are read before a row is
    // added.
    ensureKeys();
    // The new row goes before the current row.
    const int pos = std::max(m_cur, 0);
    emit rowAboutToBeInserted(pos);
    // One blank value per field. NULL fields are left out of the INSERT, so server defaults apply.
    const QVariantList blank(m_fields.size());
    m_rows.insert(pos, Row{{}, {}, blank, true, true, {}});
    m_rowOfDbKey.clear();
    m_buffer = blank;
    m_changed.clear();
    m_state = State::Insert; // before the signals: readers see the new row's buffer
    // -2 matches no row, so setCurrent always emits currentChanged for the new row.
    m_cur = -2;
    emit rowInserted(pos);
    setCurrent(pos, false, false);
    emit stateChanged(m_state);
}

// Adds the blank row after the last one. recordCount reads pending keys first.
void DataSet::append()
{
    requireOpen();
    checkBrowseMode();
    requireEditable();
    // The place after the last row.
    const int pos = recordCount();
    emit rowAboutToBeInserted(pos);
    const QVariantList blank(m_fields.size());
    m_rows.append(Row{{}, {}, blank, true, true, {}});
    m_buffer = blank;
    m_changed.clear();
    m_state = State::Insert;
    m_cur = -2;
    emit rowInserted(pos);
    setCurrent(pos, false, false);
    emit stateChanged(m_state);
}

// Fills, in the insert buffer, the fields linked to generators with each generator's next value.
void DataSet::fillGenerators()
{
    const QString t = writeTable();
    for (auto it = m_generators.cbegin(); it != m_generators.cend(); ++it) {
        const QString table = it.value().section(QLatin1Char('='), 0, 0);
        const QString generator = it.value().section(QLatin1Char('='), 1);
        // A link naming another table is skipped. An empty table part applies to any write table.
        if (!table.isEmpty() && table != t)
            continue;
        const int f = fieldIndex(it.key());
        if (f < 0)
            throw DbError(QStringLiteral("The generator link names the missing field %1").arg(it.key()));
        const QVariant v = m_buffer[f];
        // A value already set is kept. NULL and a text of blanks count as not set.
        if (!isNullValue(v) && !(isText(v) && v.toString().trimmed().isEmpty()))
            continue;
        // The generator must exist. Its name goes into the SQL text and was checked as an
        // identifier when linked.
        const bool known = queryValue(*m_tx,
                                      QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                                      {generator})
                               .toInt() > 0;
        if (!known)
            throw DbError(QStringLiteral("There is no generator %1 in the database").arg(generator));
        // GEN_ID(g, 1) advances the generator by one and returns the new value.
        m_buffer[f] = queryValue(*m_tx, QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(generator));
        m_changed.insert(f);
    }
}

// Outside Edit and Insert there is nothing to post.
void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // beforePost hooks run first, so they can still change the buffer or stop the post by
    // throwing.
    for (const Hook& h : m_beforePost)
        h(*this);
    const QString t = writeTable();
    // For an insert this is empty until the INSERT returns the new row's DB_KEY.
    QByteArray key = m_rows.value(m_cur).dbKey;

    // The generators are filled before the column list is built, so their values are written.
    if (m_state == State::Insert) {
        fillGenerators();
        QStringList cols;
        QVariantList values;
        // Only non-NULL values of the table's own columns are written, each column once. Server
        // defaults and triggers supply the rest.
        for (int f = 0; f < m_fields.size(); ++f) {
            if (f == m_dbKeyField || !m_tableColumns.contains(m_fields[f]) || isNullValue(m_buffer[f]) ||
                cols.contains(m_fields[f]))
                continue;
            cols << m_fields[f];
            values << m_buffer[f];
        }
        // With nothing to write, DEFAULT VALUES still adds a row. RETURNING gives its DB_KEY
        // either way.
        const QString sql =
            cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING RDB$DB_KEY").arg(t)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING RDB$DB_KEY")
                      .arg(t, cols.join(QStringLiteral(", ")),
                           QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        Statement st(*m_tx, sql);
        st.execute(values);
        if (st.next())
            key = st.value(0).toByteArray();
    } else {
        QStringList sets;
        QVariantList values;
        // The changed fields are sorted so the SET list follows field order.
        QList<int> changed(m_changed.cbegin(), m_changed.cend());
        std::sort(changed.begin(), changed.end());
        for (int f : changed) {
            // A field set back to its stored value is not written.
            if (sameValue(m_buffer[f], rowValues(m_cur)[f]))
                continue;
            // Only a changed field that is a real column of the write table can be written.
            // Anything else is an error.
            if (f == m_dbKeyField || !m_tableColumns.contains(m_fields[f]))
                throw DbError(QStringLiteral("%1 is not a column of %2 and cannot be written").arg(m_fields[f], t));
            sets << m_fields[f] + QStringLiteral(" = ?");
            values << m_buffer[f];
        }
        // With no real change, no UPDATE is sent, but the row is still read back below.
        if (!sets.isEmpty()) {
            const Where w = identity(m_cur, false);
            Statement st(*m_tx, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                    .arg(t, sets.join(QStringLiteral(", ")), w.sql));
            st.execute(values + w.params);
            // No row updated means the identity no longer finds the row.
            if (st.rowsAffected() == 0)
                throw DbError(
                    QStringLiteral("The row of %1 is no longer there; another workstation may have deleted it").arg(t));
        }
    }

    // The row as stored (defaults, conversions and triggers included).
    m_rows[m_cur].dbKey = key;
    // The buffer serves as the fallback when the row cannot be read back.
    QVariantList stored = m_buffer;
    // The row is found by the buffer's key values (new ones after an insert or a key change), else
    // by the DB_KEY stored just above.
    if (!fetchRow(identity(m_cur, true), false, stored, &key))
        stored = m_buffer;
    m_rows[m_cur].loaded = true;
    m_rows[m_cur].values = stored;
    // The stored values and DB_KEY become the row's. Its key values are taken from them for later
    // lookups.
    setStored(m_cur, key, stored);
    m_buffer.clear();
    m_changed.clear();
    // Browse is set before the signals, so handlers see a finished post.
    m_state = State::Browse;
    emit dataChanged(m_cur);
    emit stateChanged(m_state);
    // afterPost hooks run once the row is stored and the set is browsing again.
    for (const Hook& h : m_afterPost)
        h(*this);
}

// Removes a row from the set only, not from the database, and moves the current row to the same
// place or the new last row.
void DataSet::removeRow(int row)
{
    emit rowAboutToBeRemoved(row);
    m_rows.removeAt(row);
    m_rowOfDbKey.clear();
    m_cur = -2; // forces currentChanged on the next setCurrent
    emit rowRemoved(row);
    const int n = recordCount();
    // When the set becomes empty there is no current row, and bof and eof are both set.
    setCurrent(n == 0 ? -1 : std::min(row, n - 1), n == 0, n == 0);
}

// Outside Edit and Insert nothing happens.
void DataSet::cancel()
{
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_changed.clear();
        setState(State::Browse);
        emit dataChanged(m_cur);
    } else if (m_state == State::Insert) {
        // The inserted row exists only in the set, so it is removed again.
        const int pos = m_cur;
        m_buffer.clear();
        m_changed.clear();
        // Browse is set before removeRow, so handlers of its signals see no insert pending.
        m_state = State::Browse;
        removeRow(pos);
        emit stateChanged(m_state);
    }
}

// Deleting while inserting only drops the unsaved row.
void DataSet::deleteRecord()
{
    requireOpen();
    // This return comes before the read-only check, as cancelling needs no write.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireCurrent();
    requireEditable();
    // The row is found by its key columns, else by its DB_KEY, as the UPDATE in post finds it.
    const Where w = identity(m_cur, false);
    exec(*m_tx, QStringLiteral("DELETE FROM %1 WHERE %2").arg(writeTable(), w.sql), w.params);
    m_buffer.clear();
    m_changed.clear();
    // A pending edit is dropped, and stateChanged is emitted only when the state really left Edit.
    const bool wasEditing = m_state == State::Edit;
    m_state = State::Browse;
    removeRow(m_cur);
    if (wasEditing)
        emit stateChanged(m_state);
}

// Reads the current row from the server again. It returns false when there is no row, or when the
// row is gone and has been removed from the set.
bool DataSet::refreshRecord()
{
    requireOpen();
    // Pending changes must be posted or cancelled first, since reading would overwrite what they
    // are based on.
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("Post or cancel the pending changes before reading the row again"));
    if (m_cur < 0)
        return false;
    // A set with no write table has nowhere to read the row from, and it keeps its values.
    if (writeTable().isEmpty())
        return true; // nothing to read it from
    QVariantList fresh = rowValues(m_cur);
    QByteArray key = m_rows[m_cur].dbKey;
    // A row no longer found is dropped from the set.
    if (!fetchRow(identity(m_cur, false), false, fresh, &key)) {
        removeRow(m_cur);
        return false;
    }
    if (setStored(m_cur, key, fresh))
        emit dataChanged(m_cur);
    return true;
}

// Called before every move and reload. A pending edit is posted when isModified() says so, else
// cancelled.
void DataSet::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    // Post may throw. The set then stays in Edit or Insert and the move does not happen.
    if (isModified())
        post();
    else
        cancel();
}

// Only Qt's integer and floating-point types are numbers here. A text holding digits, a bool or a
// char is not.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::Long:
        return true;
    default:
        return false;
    }
}

} // namespace qm::db
