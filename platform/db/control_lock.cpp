#include "platform/db/control_lock.h"

#include "platform/seams/seams.h"

namespace qm::db {

namespace {
QVariantMap rowOf(Statement& st)
{
    QVariantMap m;
    for (int i = 0; i < st.columnCount(); ++i)
        m.insert(st.columnName(i), st.value(i));
    return m;
}
} // namespace

std::optional<QVariantMap> editControlRow(Transaction& tx, int attempts, int waitMs,
                                          const std::function<void(int)>& wait)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        tx.rollback();
        tx.start();
        try {
            Statement st(tx, QStringLiteral("SELECT * FROM CONTROL WITH LOCK"));
            st.execute();
            if (!st.next())
                throw DbError(QStringLiteral("The CONTROL row is missing"));
            QVariantMap row = rowOf(st);
            st.close();
            return row;
        } catch (const LockConflict&) {
            tx.rollback();
            if (attempt < attempts && waitMs > 0) {
                if (wait)
                    wait(waitMs);
                else
                    Sleeper::instance().sleep(waitMs);
            }
        }
    }
    return std::nullopt;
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
