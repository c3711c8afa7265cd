#pragma once
// A data set: the rows of a table (or of a query) with a current row, field
// access by column name, edits that lock their row at the server at once, and
// the signals that grids and bound controls follow.
//
// A table data set (and "SELECT * FROM <table>" with that table as its update
// table) is a keyset: opening reads only each row's RDB$DB_KEY and key
// columns in the set's order, which gives the exact record count; the rows
// themselves are fetched by DB_KEY in windows as they are reached and dropped
// again past a bound, and blob columns are read when a value is first asked
// for. No cursor is held open between calls, so a commit of the transaction
// leaves the set usable. A query of the plain form (SELECT ... FROM ...
// WHERE ... ORDER BY ...) is a keyset of its first table's DB_KEYs; when its
// order is that table's key and its keys need no other table, opening only
// counts its rows, each window's rows are read with their keys onwards (or
// back) from the nearest row known, or by place from the nearer end, and a
// located row is put in its place by counting at the server. Other SQL data
// sets read their whole result.
//
// A table data set reads "SELECT <every column> FROM <table>" restricted by
// structured conditions (column, operator, bound value; AND of groups, each
// group an OR of alternatives) and sorted by an order given as a column list
// ("FILENO;NUMBER"). Every column name is checked against the table's real
// columns. An SQL data set runs SQL text written in code with bound
// parameters; it is read-only unless it names the table it updates.
//
// Rows are identified by the table's primary key (else its first unique
// constraint); a row whose key is null, or a table without a key, is
// identified by RDB$DB_KEY, which is valid only within the transaction that
// read it: refresh after a commit before editing such rows.
//
// All work runs in the transaction given to the data set (read committed for
// reads and row locks, or the snapshot transaction of a posting); the data
// set never commits. A row lock taken by edit() lasts until that transaction
// ends: cancel() discards the changes but keeps the lock.
#include "platform/db/firebird.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace qm::db {

enum class CompareOp {
    Equal,          // a null value means IS NULL
    NotEqual,       // a null value means IS NOT NULL
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    StartingWith,
    Containing,     // case-insensitive at the server
    IsNull,
    IsNotNull,
};

// True for the numeric value types a data set holds.
bool isNumeric(const QVariant& v);

struct Condition {
    QString column;
    CompareOp op = CompareOp::Equal;
    QVariant value;
    bool caseInsensitive = false; // compares UPPER(column) with the upper-cased value
};

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    using Hook = std::function<void(DataSet&)>;

    explicit DataSet(std::shared_ptr<Transaction> tx, QObject* parent = nullptr);
    // The caller keeps `tx` alive for as long as the data set.
    explicit DataSet(Transaction& tx, QObject* parent = nullptr);
    ~DataSet() override;

    // ------------------------------------------------------------ definition
    // Changes take effect at the next open() or refresh().
    void setTransaction(std::shared_ptr<Transaction> tx); // closes the data set
    void setTransaction(Transaction& tx);
    Transaction& transaction() const { return *m_tx; }

    void setTable(const QString& table);
    QString table() const { return m_table; }
    // Column list separated by ";" (or ","); a column may be followed by " DESC".
    void setOrder(const QString& columns);
    QString order() const { return m_order; }
    void addCondition(const QString& column, CompareOp op, const QVariant& value = {}, bool caseInsensitive = false);
    void addCondition(const Condition& c);
    // One group of alternatives joined by OR; groups are joined by AND.
    void addAnyOf(const QList<Condition>& alternatives);
    void clearConditions();

    void setSql(const QString& sql, const QVariantList& params = {});
    void setParams(const QVariantList& params);
    QString sql() const { return m_sql; }
    // Makes an SQL data set editable: its rows are rows of `table`, which the
    // result must identify by the table's key columns or a DB_KEY column.
    void setUpdateTable(const QString& table);

    // "TEMPRECEIPT.AUTONUMBER=TEMPRECEIPT_NO_GEN" or "AUTONUMBER=TEMPRECEIPT_NO_GEN":
    // posting an insert whose column is empty fills it from GEN_ID(generator, 1).
    void addGeneratorLink(const QString& link);

    // A field's display picture ("$#####,0.00"): grids and their footers show
    // the field with it unless a column names a picture of its own.
    void setDisplayFormat(const QString& field, const QString& format);
    QString displayFormat(const QString& field) const;

    // The declared length of a text column of the table the set writes; 0
    // when the field is no such column or the set is not open.
    int textLength(const QString& field) const;
    // The table whose rows the set edits: its table, or an SQL set's update table.
    QString writeTable() const;

    void setReadOnly(bool readOnly);
    // Also true for an SQL data set without an update table and for a read-only transaction.
    bool isReadOnly() const;
    // Whether edit() locks the row at the server (default true).
    void setLockOnEdit(bool lock) { m_lockOnEdit = lock; }
    bool lockOnEdit() const { return m_lockOnEdit; }

    // ------------------------------------------------------------ opening
    void open();    // reads the rows; nothing when already open
    void close();   // cancels a pending edit
    bool isOpen() const { return m_state != State::Inactive; }
    // Posts or cancels a pending edit (checkBrowseMode), reads the rows again
    // and keeps the current row by its identity where it is still there.
    void refresh();

    // The fields the rows come sorted by, first key first, with true for a
    // descending one; empty when that is not known (a query read whole, or an
    // order by an expression).
    QList<QPair<QString, bool>> orderFields() const;

    // ------------------------------------------------------------ rows
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int currentRow() const { return m_cur; }            // 0-based, -1 when none
    int recNo() const { return m_cur + 1; }              // 1-based, 0 when none
    // Moving posts a modified edit and cancels an unmodified one first.
    void first();
    void last();
    void next();   // at the last row sets eof() and stays
    void prior();  // at the first row sets bof() and stays
    void moveTo(int row);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    // Moves to the first row whose columns match; false (and no move) when none.
    // A keyset asks the server for the matching rows in the set's order.
    bool locate(const QString& column, const QVariant& value, LocateOptions options = {});
    bool locate(const QStringList& columns, const QVariantList& values, LocateOptions options = {});

    // ------------------------------------------------------------ fields
    const QStringList& fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const; // -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Values of the current row (the pending values while editing).
    QVariant value(const QString& name) const;
    QVariant valueAt(int row, int field) const;
    QVariant valueAt(int row, const QString& name) const;
    void setValue(const QString& name, const QVariant& value); // only in Edit or Insert
    bool isNull(const QString& name) const;
    QString asString(const QString& name) const;   // null -> ""; bytes as UTF-8
    double asDouble(const QString& name) const;    // null -> 0
    int asInt(const QString& name) const;          // null -> 0
    QDateTime asDateTime(const QString& name) const;
    bool asFlag(const QString& name) const;        // "T" (any case, blanks ignored) -> true
    void setFlag(const QString& name, bool on);    // "T" / "F"
    bool isModified() const { return !m_changed.isEmpty(); }
    // The sum of a money column over every record in whole cents (each value
    // rounded to cents first); a keyset sums at the server. Pending values of
    // the current row count instead of the stored ones.
    qint64 sumCents(const QString& name) const;

    // ------------------------------------------------------------ editing
    State state() const { return m_state; }
    // Locks the current row (SELECT ... WITH LOCK, no wait) and re-reads it;
    // LockConflict when another transaction holds it (the set stays in Browse).
    void edit();
    void insert(); // a new empty row before the current one
    void append(); // a new empty row at the end
    // Before-post hooks, INSERT or UPDATE of the changed columns, re-read of
    // the stored row, then the after-post hooks. On failure the set stays in
    // Edit or Insert with the pending values.
    void post();
    void cancel();
    void deleteRecord();
    // Reads the current row again from the server; false when it is gone
    // (it is then dropped from the set). Only in Browse.
    bool refreshRecord();
    // Posts a modified edit, cancels an unmodified one.
    void checkBrowseMode();

    void addBeforePost(Hook hook) { m_beforePost.push_back(std::move(hook)); }
    void addAfterPost(Hook hook) { m_afterPost.push_back(std::move(hook)); }

signals:
    void stateChanged(qm::db::DataSet::State state);
    void currentChanged(int row);
    void dataChanged(int row); // values of one row changed (pending or stored)
    void aboutToReload();      // open, refresh, close
    void reloaded();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void readOnlyChanged(bool readOnly);

private:
    struct Where {
        QString sql;
        QVariantList params;
    };
    // One row of the set: its identity always, its values once fetched.
    struct Row {
        QByteArray dbKey;    // empty for a row not yet stored
        QVariantList key;    // the key columns' values as read with the keyset
        QVariantList values; // empty until fetched
        bool loaded = false;
        bool keyed = true;   // false while a query's window of keys is not read
        QVariantList order;  // the order columns' values of a query's row read in windows
    };
    // How a query written in code is read as a keyset: its keys in its order
    // from its first table's RDB$DB_KEY, its rows by those keys.
    struct QueryKeyset {
        QString select; // the select list as written
        QString from;   // " FROM ..." as written
        QString where;  // the condition after WHERE as written, or empty
        QString order;  // " ORDER BY ..." as written, or empty
        QString dbKey;  // "<first table or its alias>.RDB$DB_KEY"
        QHash<QString, QString> aliases; // table -> how the SQL names it
        // When the order is the first table's key and the keys need no other
        // table: its columns as the SQL names them (descending ones true).
        // The keys are then counted at opening and read in windows.
        QList<QPair<QString, bool>> paged;
        QString keysFrom;
    };
    void loadMeta();
    QString keysetTable() const;
    bool splitQuery(QueryKeyset& into) const;
    QString keysFrom(const QueryKeyset& q) const;
    bool loadQueryKeys(QueryKeyset& q, QList<Row>& rows, QStringList& fields, QStringList& sources,
                       int& dbKeyField) const;
    QString sourceOf(int field) const;
    bool pagedOrder(QueryKeyset& q) const;
    QString pagedWhere(const QString& extra) const;
    QString orderBound(bool after, const QVariantList& order, QVariantList& params, bool inclusive = false) const;
    int countUpTo(const QString& condition, const QVariantList& params, int limit) const;
    int placeOf(const QVariantList& order) const;
    void keyRows(int from, int to) const;
    void readKeys(int first, int count, bool backwards, const QString& bound, const QVariantList& boundParams,
                  int skip) const;
    void placeRow(int row, const QByteArray& dbKey, const QVariantList& order) const;
    bool locatePaged(const QStringList& exprs, const QString& conditions, const QVariantList& params,
                     const QList<int>& fields, const QVariantList& values, LocateOptions options);
    bool locateInQuery(const QList<int>& fields, const QVariantList& values, LocateOptions options);
    bool scanFor(const QList<int>& fields, const QVariantList& values, LocateOptions options);
    QList<int> rowsOfKeys(const QString& sql, const QVariantList& params) const;
    bool rowMatches(int row, const QList<int>& fields, const QVariantList& values, LocateOptions options) const;
    bool moveToFirstMatch(const QList<int>& rows, const QList<int>& fields, const QVariantList& values,
                          LocateOptions options);
    QString whereSql(const QList<QList<Condition>>& conditions, QVariantList& params) const;
    QString orderSql() const;
    QString selectSql(QVariantList& params) const;
    void load();
    void loadKeyset(QList<Row>& rows) const;
    bool anyRow() const;
    void ensureKeys() const;
    void loadAll(QList<Row>& rows, QStringList& fields, int& dbKeyField);
    const QVariantList& rowValues(int row) const;
    void fetchWindow(int row) const;
    QStringList fetchedColumns() const;
    QVariant resolved(int row, int field, const QVariant& v) const;
    int rowOfDbKey(const QByteArray& key) const;
    QList<QPair<QString, bool>> keyOrder() const;
    bool locateWithoutKeys(const QList<QList<Condition>>& conditions, const QList<int>& fields, const QVariantList& values,
                           LocateOptions options);
    bool locateOnServer(const QList<int>& fields, const QVariantList& values, LocateOptions options);
    void setState(State s);
    void setCurrent(int row, bool bof, bool eof);
    void requireOpen() const;
    void requireEditable() const;
    void requireCurrent() const;
    Where identity(int row, bool useBuffer) const;
    bool fetchRow(const Where& where, bool lock, QVariantList& into, QByteArray* dbKey);
    bool setStored(int row, const QByteArray& dbKey, const QVariantList& values);
    void fillGenerators();
    void removeRow(int row);
    bool sameValue(const QVariant& a, const QVariant& b) const;
    QVariant currentValue(int field) const;
    int requireField(const QString& name) const;

    std::shared_ptr<Transaction> m_tx;
    // Definition.
    QString m_table;
    QString m_order;
    QList<QList<Condition>> m_conditions;
    QString m_sql;
    QVariantList m_params;
    QString m_updateTable;
    QHash<QString, QString> m_generators; // column -> generator
    QHash<QString, QString> m_displayFormats; // column -> picture
    bool m_readOnly = false;
    bool m_lockOnEdit = true;
    // Of the table written (cached per table name).
    QString m_metaTable;
    QStringList m_tableColumns;
    QStringList m_keyColumns;
    QHash<QString, int> m_textLengths; // declared length of each text column
    QSet<QString> m_blobColumns;
    QSet<QString> m_numericColumns;
    // Contents.
    State m_state = State::Inactive;
    QStringList m_fields;
    QHash<QString, int> m_fieldIndex;
    int m_dbKeyField = -1; // a DB_KEY column of an SQL result
    // Rows are fetched as they are read, from const accessors too.
    mutable QList<Row> m_rows;
    mutable int m_loadedRows = 0;
    mutable QHash<QByteArray, int> m_rowOfDbKey; // built on demand, cleared when rows move
    bool m_keyset = false;     // rows fetched by key as they are reached
    bool m_tableKeyset = false; // ... and the set is a whole table's (blobs on first use)
    QueryKeyset m_query;        // of a query read as a keyset
    QStringList m_sources;      // per field, "TABLE.COLUMN" it is read from (queries)
    // A table keyset reads its keys when first asked for a row or the count
    // (opening only learns whether there is a row); reading them may move
    // the current row when rows went meanwhile.
    mutable bool m_keysPending = false;
    mutable QByteArray m_pendingCurrent; // the DB_KEY of the row located while the keys were pending
    mutable int m_cur = -1;
    mutable bool m_bof = true;
    mutable bool m_eof = true;
    // Pending edit.
    mutable QVariantList m_buffer; // a blob in it is read on first use
    QSet<int> m_changed;
    std::vector<Hook> m_beforePost;
    std::vector<Hook> m_afterPost;
};

// Whether the set holds a row being changed (edit or insert) that a post
// would write; false for none.
inline bool editing(const DataSet* ds)
{
    return ds && (ds->state() == DataSet::State::Edit || ds->state() == DataSet::State::Insert);
}

} // namespace qm::db

Q_DECLARE_OPERATORS_FOR_FLAGS(qm::db::DataSet::LocateOptions)
