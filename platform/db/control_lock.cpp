/*
 * Reads the single CONTROL row, either under a row lock taken through retryOnLockConflict with the
 * transaction restarted on each try, or without any lock. Both paths turn the row into a
 * column-name-to-value map with rowOf and throw DbError when the table has no row.
 */
#include "platform/db/control_lock.h"

#include "platform/db/lock_retry.h"

namespace qm::db {

namespace {
QVariantMap rowOf(Statement& st)
{
    QVariantMap m;
    // When two columns share a name, the later column's value replaces the earlier one.
    for (int i = 0; i < st.columnCount(); ++i)
        m.insert(st.columnName(i), st.value(i));
    return m;
}
} // namespace

std::optional<QVariantMap> editControlRow(Transaction& tx, int attempts, int waitMs,
                                          const std::function<void(int)>& wait)
{
    std::optional<QVariantMap> row;
    const bool locked = retryOnLockConflict(
        attempts, waitMs,
        [&] {
            tx.rollback();
            tx.start();
            Statement st(tx, QStringLiteral("SELECT * FROM CONTROL WITH LOCK"));
            st.execute();
            if (!st.next())
                throw DbError(QStringLiteral("The CONTROL row is missing"));
            row = rowOf(st);
            st.close();
        },
        wait);
    if (!locked) {
        tx.rollback();
        return std::nullopt;
    }
    return row;
}

QVariantMap readControlRow(Transaction& tx)
{
    Statement st(tx, QStringLiteral("SELECT * FROM CONTROL"));
    st.execute();
    if (!st.next())
        throw DbError(QStringLiteral("The CONTROL row is missing"));
    QVariantMap row = rowOf(st);
    st.close();
    return row;
}

} // namespace qm::db
