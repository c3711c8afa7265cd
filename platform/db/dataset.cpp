#include "platform/db/dataset.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>

namespace qm::db {

namespace {

// Names that go into SQL text: table, column and generator names set in code
// or read from the system tables, never from input; checked all the same.
bool isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return re.match(name).hasMatch();
}

QString checkedIdentifier(const QString& name, const char* what)
{
    const QString n = name.trimmed().toUpper();
    if (!isIdentifier(n))
        throw DbError(QStringLiteral("Not a valid %1 name: %2").arg(QLatin1String(what), name));
    return n;
}


bool isText(const QVariant& v) { return v.typeId() == QMetaType::QString; }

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

bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (isText(v) && v.toString().isNull());
}

// How locate() compares a stored value with the one looked for.
bool locateMatches(const QVariant& have, const QVariant& want, DataSet::LocateOptions options)
{
    if (isNullValue(want))
        return isNullValue(have);
    if (isNullValue(have))
        return false;
    if (isNumeric(have) && (isNumeric(want) || isText(want))) {
        bool ok = false;
        const double w = want.toDouble(&ok);
        return ok && have.toDouble() == w;
    }
    if (isDateLike(have) && isDateLike(want))
        return toDateTime(have) == toDateTime(want);
    const QString h = have.typeId() == QMetaType::QByteArray ? QString::fromUtf8(have.toByteArray()) : have.toString();
    const QString w = want.toString();
    const Qt::CaseSensitivity cs = options.testFlag(DataSet::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (options.testFlag(DataSet::PartialKey))
        return h.startsWith(w, cs);
    return h.compare(w, cs) == 0;
}

} // namespace

// ---------------------------------------------------------------- construction

DataSet::DataSet(std::shared_ptr<Transaction> tx, QObject* parent) : QObject(parent), m_tx(std::move(tx)) {}

DataSet::DataSet(Transaction& tx, QObject* parent)
    : QObject(parent), m_tx(std::shared_ptr<Transaction>(&tx, [](Transaction*) {}))
{
}

DataSet::~DataSet() = default;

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

void DataSet::setTable(const QString& table)
{
    m_table = checkedIdentifier(table, "table");
    m_sql.clear();
    m_params.clear();
    m_updateTable.clear();
}

void DataSet::setOrder(const QString& columns) { m_order = columns; }

void DataSet::addCondition(const QString& column, CompareOp op, const QVariant& value, bool caseInsensitive)
{
    addCondition(Condition{column, op, value, caseInsensitive});
}

void DataSet::addCondition(const Condition& c) { m_conditions.append(QList<Condition>{c}); }

void DataSet::addAnyOf(const QList<Condition>& alternatives)
{
    if (!alternatives.isEmpty())
        m_conditions.append(alternatives);
}

void DataSet::clearConditions() { m_conditions.clear(); }

void DataSet::setSql(const QString& sql, const QVariantList& params)
{
    m_sql = sql;
    m_params = params;
    m_table.clear();
    m_order.clear();
    m_conditions.clear();
}

void DataSet::setParams(const QVariantList& params) { m_params = params; }

void DataSet::setUpdateTable(const QString& table)
{
    m_updateTable = table.trimmed().isEmpty() ? QString() : checkedIdentifier(table, "table");
}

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

void DataSet::setDisplayFormat(const QString& field, const QString& format)
{
    m_displayFormats.insert(field.trimmed().toUpper(), format);
}

QString DataSet::displayFormat(const QString& field) const
{
    return m_displayFormats.value(field.trimmed().toUpper());
}

void DataSet::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    emit readOnlyChanged(isReadOnly());
}

bool DataSet::isReadOnly() const
{
    return m_readOnly || m_tx->kind() == TxKind::ReadOnly || writeTable().isEmpty();
}

QString DataSet::writeTable() const { return m_sql.isEmpty() ? m_table : m_updateTable; }

// ---------------------------------------------------------------- reading

void DataSet::loadMeta()
{
    const QString t = writeTable();
    if (t == m_metaTable)
        return;
    m_metaTable.clear();
    m_tableColumns.clear();
    m_keyColumns.clear();
    m_textLengths.clear();
    if (t.isEmpty())
        return;
    const QStringList cols = tableColumns(*m_tx, t);
    if (cols.isEmpty())
        throw DbError(QStringLiteral("There is no table %1 in the database").arg(t));
    m_keyColumns = tableKey(*m_tx, t);
    m_textLengths.clear();
    const auto lengths = queryRows(*m_tx,
                                   QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$CHARACTER_LENGTH "
                                                  "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F "
                                                  "ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                                  "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$FIELD_TYPE IN (14, 37)"),
                                   {t});
    for (const auto& r : lengths)
        m_textLengths.insert(r.value(0).toString(), r.value(1).toInt());
    m_tableColumns = cols;
    m_metaTable = t;
}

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

    auto column = [&](const QString& name) {
        const QString c = name.trimmed().toUpper();
        if (!m_tableColumns.contains(c))
            throw DbError(QStringLiteral("%1 has no column %2").arg(m_table, name));
        return c;
    };

    QString sql = QStringLiteral("SELECT RDB$DB_KEY AS QM$DBKEY, %1 FROM %2")
                      .arg(m_tableColumns.join(QStringLiteral(", ")), m_table);
    QStringList groups;
    for (const auto& group : m_conditions) {
        QStringList alternatives;
        for (const Condition& c : group) {
            const QString col = column(c.column);
            QVariant v = c.value;
            const bool upper = c.caseInsensitive && c.op != CompareOp::Containing;
            if (upper && isText(v))
                v = v.toString().toUpper();
            const QString lhs = upper ? QStringLiteral("UPPER(%1)").arg(col) : col;
            QString text;
            bool bind = true;
            // A text longer than the column cannot be bound to it (the server
            // refuses it); decide the comparison here instead.
            const int width = m_textLengths.value(col, 0);
            if (width > 0 && isText(v) && v.toString().size() > width) {
                QString s = v.toString();
                while (s.size() > width && s.endsWith(QLatin1Char(' ')))
                    s.chop(1); // trailing blanks do not count in comparisons
                if (s.size() > width) {
                    switch (c.op) {
                    case CompareOp::Equal:
                    case CompareOp::StartingWith:
                    case CompareOp::Containing:
                        alternatives << QStringLiteral("1 = 0");
                        continue;
                    case CompareOp::NotEqual:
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
            if (bind)
                params << v;
            alternatives << text;
        }
        groups << (alternatives.size() > 1 ? QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")))
                                           : alternatives.first());
    }
    if (!groups.isEmpty())
        sql += QStringLiteral(" WHERE ") + groups.join(QStringLiteral(" AND "));

    QStringList order;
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
        order << column(item) + direction;
    }
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

void DataSet::load()
{
    loadMeta();
    QVariantList params;
    const QString sql = selectSql(params);
    Statement st(*m_tx, sql);
    st.execute(params);

    const bool tableSet = m_sql.isEmpty();
    QStringList fields;
    for (int i = tableSet ? 1 : 0; i < st.columnCount(); ++i)
        fields << st.columnName(i);
    const int dbKeyField = tableSet ? -1 : static_cast<int>(fields.indexOf(QStringLiteral("DB_KEY")));
    QList<QVariantList> rows;
    QList<QByteArray> keys;
    while (st.next()) {
        QVariantList r = st.row();
        if (tableSet)
            keys << r.takeFirst().toByteArray();
        else
            keys << (dbKeyField >= 0 ? r.value(dbKeyField).toByteArray() : QByteArray());
        rows << r;
    }

    // Where the current row is in the new rows: by key, else by DB_KEY, else by place.
    int found = -1;
    if (m_cur >= 0 && m_cur < m_rows.size()) {
        QVariantList keyValues;
        for (const QString& k : m_keyColumns) {
            const int f = fieldIndex(k);
            if (f < 0 || isNullValue(m_rows[m_cur][f])) {
                keyValues.clear();
                break;
            }
            keyValues << m_rows[m_cur][f];
        }
        const QByteArray oldKey = m_dbKeys.value(m_cur);
        for (int r = 0; r < rows.size() && found < 0; ++r) {
            if (!keyValues.isEmpty()) {
                bool same = true;
                for (int k = 0; k < m_keyColumns.size() && same; ++k) {
                    const int f = static_cast<int>(fields.indexOf(m_keyColumns[k]));
                    same = f >= 0 && sameValue(rows[r][f], keyValues[k]);
                }
                if (same)
                    found = r;
            } else if (!oldKey.isEmpty() && keys[r] == oldKey) {
                found = r;
            }
        }
        if (found < 0)
            found = std::min<int>(m_cur, static_cast<int>(rows.size()) - 1);
    } else if (!rows.isEmpty()) {
        found = 0;
    }

    emit aboutToReload();
    m_fields = fields;
    m_fieldIndex.clear();
    for (int i = static_cast<int>(m_fields.size()) - 1; i >= 0; --i)
        m_fieldIndex.insert(m_fields[i], i); // the first of equal names wins
    m_dbKeyField = dbKeyField;
    m_rows = rows;
    m_dbKeys = keys;
    m_buffer.clear();
    m_changed.clear();
    m_cur = found;
    m_bof = m_eof = rows.isEmpty();
    if (m_state == State::Inactive)
        m_state = State::Browse;
    emit reloaded();
}

void DataSet::open()
{
    if (isOpen())
        return;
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
    emit aboutToReload();
    m_rows.clear();
    m_dbKeys.clear();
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
    if (!isOpen()) {
        open();
        return;
    }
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

void DataSet::setCurrent(int row, bool bof, bool eof)
{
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
    setCurrent(isEmpty() ? -1 : 0, true, isEmpty());
}

void DataSet::last()
{
    requireOpen();
    checkBrowseMode();
    setCurrent(recordCount() - 1, isEmpty(), true);
}

void DataSet::next()
{
    requireOpen();
    checkBrowseMode();
    if (m_cur + 1 < recordCount())
        setCurrent(m_cur + 1, false, false);
    else
        m_eof = true;
}

void DataSet::prior()
{
    requireOpen();
    checkBrowseMode();
    if (m_cur > 0)
        setCurrent(m_cur - 1, false, false);
    else
        m_bof = true;
}

void DataSet::moveTo(int row)
{
    requireOpen();
    if (row < 0 || row >= recordCount())
        throw DbError(QStringLiteral("No row %1 in the data set").arg(row));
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
    requireOpen();
    if (columns.size() != values.size())
        throw DbError(QStringLiteral("locate needs one value per column"));
    QList<int> fields;
    for (const QString& c : columns)
        fields << requireField(c);
    checkBrowseMode();
    for (int r = 0; r < recordCount(); ++r) {
        bool all = true;
        for (int i = 0; i < fields.size() && all; ++i)
            all = locateMatches(m_rows[r][fields[i]], values[i], options);
        if (all) {
            setCurrent(r, false, false);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- fields

int DataSet::fieldIndex(const QString& name) const { return m_fieldIndex.value(name.trimmed().toUpper(), -1); }

int DataSet::requireField(const QString& name) const
{
    const int f = fieldIndex(name);
    if (f < 0)
        throw DbError(QStringLiteral("The data set has no field %1").arg(name));
    return f;
}

QVariant DataSet::currentValue(int field) const
{
    if (m_cur < 0)
        return {};
    if ((m_state == State::Edit || m_state == State::Insert) && field < m_buffer.size())
        return m_buffer[field];
    return m_rows[m_cur].value(field);
}

QVariant DataSet::value(const QString& name) const { return currentValue(requireField(name)); }

QVariant DataSet::valueAt(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= m_fields.size())
        return {};
    if (row == m_cur)
        return currentValue(field);
    return m_rows[row].value(field);
}

QVariant DataSet::valueAt(int row, const QString& name) const { return valueAt(row, requireField(name)); }

void DataSet::setValue(const QString& name, const QVariant& value)
{
    const int f = requireField(name);
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(QStringLiteral("The data set is not in edit or insert mode"));
    m_buffer[f] = value;
    m_changed.insert(f);
    emit dataChanged(m_cur);
}

bool DataSet::isNull(const QString& name) const { return isNullValue(value(name)); }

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

bool DataSet::asFlag(const QString& name) const
{
    return asString(name).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

void DataSet::setFlag(const QString& name, bool on)
{
    setValue(name, on ? QStringLiteral("T") : QStringLiteral("F"));
}

bool DataSet::sameValue(const QVariant& a, const QVariant& b) const
{
    const bool an = isNullValue(a), bn = isNullValue(b);
    if (an || bn)
        return an == bn;
    if (isNumeric(a) && isNumeric(b))
        return a.toDouble() == b.toDouble();
    if (isDateLike(a) && isDateLike(b))
        return toDateTime(a) == toDateTime(b);
    return a == b;
}

// ---------------------------------------------------------------- editing

void DataSet::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

QStringList DataSet::tableFieldsInResult() const
{
    QStringList out;
    for (int i = 0; i < m_fields.size(); ++i)
        if (i != m_dbKeyField && m_tableColumns.contains(m_fields[i]) && !out.contains(m_fields[i]))
            out << m_fields[i];
    return out;
}

DataSet::Where DataSet::identity(int row, bool useBuffer) const
{
    const QVariantList& values = useBuffer ? m_buffer : m_rows[row];
    Where w;
    QStringList parts;
    for (const QString& k : m_keyColumns) {
        const int f = fieldIndex(k);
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
    const QByteArray key = m_dbKeys.value(row);
    if (key.isEmpty())
        throw DbError(QStringLiteral("The row of %1 cannot be identified: its key columns are missing or empty")
                          .arg(writeTable()));
    w.sql = QStringLiteral("RDB$DB_KEY = ?");
    w.params << key;
    return w;
}

bool DataSet::fetchRow(const Where& where, bool lock, QVariantList& into, QByteArray* dbKey)
{
    const QStringList cols = tableFieldsInResult();
    QString sql = QStringLiteral("SELECT RDB$DB_KEY, %1 FROM %2 WHERE %3")
                      .arg(cols.join(QStringLiteral(", ")), writeTable(), where.sql);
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
        for (int i = 0; i < cols.size(); ++i)
            into[fieldIndex(cols[i])] = st.value(i + 1);
        if (m_dbKeyField >= 0)
            into[m_dbKeyField] = *dbKey;
    }
    return found;
}

void DataSet::edit()
{
    requireCurrent();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    requireEditable();
    if (m_lockOnEdit) {
        QVariantList fresh = m_rows[m_cur];
        QByteArray key = m_dbKeys[m_cur];
        if (!fetchRow(identity(m_cur, false), true, fresh, &key))
            throw DbError(QStringLiteral("The row of %1 is no longer there; another workstation may have deleted it")
                              .arg(writeTable()));
        m_dbKeys[m_cur] = key;
        if (fresh != m_rows[m_cur]) {
            m_rows[m_cur] = fresh;
            emit dataChanged(m_cur);
        }
    }
    m_buffer = m_rows[m_cur];
    m_changed.clear();
    setState(State::Edit);
}

void DataSet::insert()
{
    requireOpen();
    checkBrowseMode();
    requireEditable();
    const int pos = std::max(m_cur, 0);
    emit rowAboutToBeInserted(pos);
    const QVariantList blank(m_fields.size());
    m_rows.insert(pos, blank);
    m_dbKeys.insert(pos, QByteArray());
    m_buffer = blank;
    m_changed.clear();
    m_state = State::Insert; // before the signals: readers see the new row's buffer
    m_cur = -2;
    emit rowInserted(pos);
    setCurrent(pos, false, false);
    emit stateChanged(m_state);
}

void DataSet::append()
{
    requireOpen();
    checkBrowseMode();
    requireEditable();
    const int pos = recordCount();
    emit rowAboutToBeInserted(pos);
    const QVariantList blank(m_fields.size());
    m_rows.append(blank);
    m_dbKeys.append(QByteArray());
    m_buffer = blank;
    m_changed.clear();
    m_state = State::Insert;
    m_cur = -2;
    emit rowInserted(pos);
    setCurrent(pos, false, false);
    emit stateChanged(m_state);
}

void DataSet::fillGenerators()
{
    const QString t = writeTable();
    for (auto it = m_generators.cbegin(); it != m_generators.cend(); ++it) {
        const QString table = it.value().section(QLatin1Char('='), 0, 0);
        const QString generator = it.value().section(QLatin1Char('='), 1);
        if (!table.isEmpty() && table != t)
            continue;
        const int f = fieldIndex(it.key());
        if (f < 0)
            throw DbError(QStringLiteral("The generator link names the missing field %1").arg(it.key()));
        const QVariant v = m_buffer[f];
        if (!isNullValue(v) && !(isText(v) && v.toString().trimmed().isEmpty()))
            continue;
        const bool known = queryValue(*m_tx,
                                      QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?"),
                                      {generator})
                               .toInt() > 0;
        if (!known)
            throw DbError(QStringLiteral("There is no generator %1 in the database").arg(generator));
        m_buffer[f] = queryValue(*m_tx, QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(generator));
        m_changed.insert(f);
    }
}

void DataSet::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    for (const Hook& h : m_beforePost)
        h(*this);
    const QString t = writeTable();
    QByteArray key = m_dbKeys.value(m_cur);

    if (m_state == State::Insert) {
        fillGenerators();
        QStringList cols;
        QVariantList values;
        for (int f = 0; f < m_fields.size(); ++f) {
            if (f == m_dbKeyField || !m_tableColumns.contains(m_fields[f]) || isNullValue(m_buffer[f]) ||
                cols.contains(m_fields[f]))
                continue;
            cols << m_fields[f];
            values << m_buffer[f];
        }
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
        QList<int> changed(m_changed.cbegin(), m_changed.cend());
        std::sort(changed.begin(), changed.end());
        for (int f : changed) {
            if (sameValue(m_buffer[f], m_rows[m_cur][f]))
                continue;
            if (f == m_dbKeyField || !m_tableColumns.contains(m_fields[f]))
                throw DbError(QStringLiteral("%1 is not a column of %2 and cannot be written").arg(m_fields[f], t));
            sets << m_fields[f] + QStringLiteral(" = ?");
            values << m_buffer[f];
        }
        if (!sets.isEmpty()) {
            const Where w = identity(m_cur, false);
            Statement st(*m_tx, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                    .arg(t, sets.join(QStringLiteral(", ")), w.sql));
            st.execute(values + w.params);
            if (st.rowsAffected() == 0)
                throw DbError(
                    QStringLiteral("The row of %1 is no longer there; another workstation may have deleted it").arg(t));
        }
    }

    // The row as stored (defaults, conversions and triggers included).
    m_dbKeys[m_cur] = key;
    QVariantList stored = m_buffer;
    if (!fetchRow(identity(m_cur, true), false, stored, &key))
        stored = m_buffer;
    m_dbKeys[m_cur] = key;
    m_rows[m_cur] = stored;
    m_buffer.clear();
    m_changed.clear();
    m_state = State::Browse;
    emit dataChanged(m_cur);
    emit stateChanged(m_state);
    for (const Hook& h : m_afterPost)
        h(*this);
}

void DataSet::removeRow(int row)
{
    emit rowAboutToBeRemoved(row);
    m_rows.removeAt(row);
    m_dbKeys.removeAt(row);
    m_cur = -2; // forces currentChanged on the next setCurrent
    emit rowRemoved(row);
    const int n = recordCount();
    setCurrent(n == 0 ? -1 : std::min(row, n - 1), n == 0, n == 0);
}

void DataSet::cancel()
{
    if (m_state == State::Edit) {
        m_buffer.clear();
        m_changed.clear();
        setState(State::Browse);
        emit dataChanged(m_cur);
    } else if (m_state == State::Insert) {
        const int pos = m_cur;
        m_buffer.clear();
        m_changed.clear();
        m_state = State::Browse;
        removeRow(pos);
        emit stateChanged(m_state);
    }
}

void DataSet::deleteRecord()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireCurrent();
    requireEditable();
    const Where w = identity(m_cur, false);
    exec(*m_tx, QStringLiteral("DELETE FROM %1 WHERE %2").arg(writeTable(), w.sql), w.params);
    m_buffer.clear();
    m_changed.clear();
    const bool wasEditing = m_state == State::Edit;
    m_state = State::Browse;
    removeRow(m_cur);
    if (wasEditing)
        emit stateChanged(m_state);
}

bool DataSet::refreshRecord()
{
    requireOpen();
    if (m_state != State::Browse)
        throw DbError(QStringLiteral("Post or cancel the pending changes before reading the row again"));
    if (m_cur < 0)
        return false;
    QVariantList fresh = m_rows[m_cur];
    QByteArray key = m_dbKeys[m_cur];
    if (writeTable().isEmpty())
        return true; // nothing to read it from
    if (!fetchRow(identity(m_cur, false), false, fresh, &key)) {
        removeRow(m_cur);
        return false;
    }
    m_dbKeys[m_cur] = key;
    if (fresh != m_rows[m_cur]) {
        m_rows[m_cur] = fresh;
        emit dataChanged(m_cur);
    }
    return true;
}

void DataSet::checkBrowseMode()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (isModified())
        post();
    else
        cancel();
}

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
