/*
 * Checks typed file numbers, and hands out new file and client numbers by raising the CONTROL
 * counters while the CONTROL row lock is held. A typed entry passes checkManualFileNumber's digit
 * and range test before checkNewFileNumber asks TFILE whether it is taken. allocateFileNumber
 * always ends `tx` itself, by commit or rollback; allocateClientNumber does so only when it owns
 * the transaction. File numbers are padded by text::fileNumber before they are compared with
 * TFILE, while client numbers are returned unpadded.
 */
#include "engine/file_numbering.h"

#include "platform/db/control_lock.h"
#include "platform/db/lock_retry.h"
#include "platform/text/format.h"

#include <optional>

namespace qm {

namespace {
const QString kNotNumeric = QStringLiteral(" is not numeric");

// A NULL counter counts as 0, so the first allocation from an empty column gives 1.
qint64 counterOf(const QVariantMap& row, const char* column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? 0 : v.toLongLong();
}

} // namespace

ManualFileNumber checkManualFileNumber(const QString& typed)
{
    ManualFileNumber r;
    const QString t = typed.trimmed();
    // The length cap of 10 keeps toLongLong in range for the value test: "2147483648" has 10
    // digits but is refused as too large, while "" and "12 3" fail the digit test.
    bool digits = !t.isEmpty() && t.size() <= 10;
    for (const QChar c : t)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits || t.toLongLong() > 2147483647LL) {
        r.message = QStringLiteral("File Number: ") + t + kNotNumeric;
        return r;
    }
    r.valid = true;
    r.number = text::fileNumber(t);
    return r;
}

QString fileExistsMessage(const QString& number)
{
    return QStringLiteral("File Number: ") + number.trimmed() + QStringLiteral(" already exists");
}

bool fileNumberExists(db::Transaction& tx, const QString& number)
{
    return db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?"), {number}).toInt() > 0;
}

ManualFileNumber checkNewFileNumber(db::Transaction& tx, const QString& typed)
{
    ManualFileNumber m = checkManualFileNumber(typed);
    // On refusal the number is cleared so it cannot be used, and the message keeps it for the
    // user.
    if (m.valid && fileNumberExists(tx, m.number)) {
        m.valid = false;
        m.message = fileExistsMessage(m.number);
        m.number.clear();
    }
    return m;
}

bool automaticFileNumbering(const QVariantMap& control)
{
    return control.value(QStringLiteral("AUTOFILENUMBER")).toString().trimmed().toUpper() == QLatin1String("T");
}

QString autoFileNumberFailure(const AutoFileNumber& result)
{
    switch (result.status) {
    case AutoFileNumber::Locked:
        return kNewFileLockedText;
    case AutoFileNumber::AlreadyExists:
        return autoFileNumberExistsMessage(result.number);
    case AutoFileNumber::Allocated:
        // Allocated falls through to the empty text, which callers read as no failure to report.
        break;
    }
    return {};
}

QString autoFileNumberExistsMessage(const QString& number)
{
    return QStringLiteral("Auto File Number option failed to create file: [") + number.trimmed() +
           QStringLiteral("] already exists!, change in Supervisor | System Options | System Controls and try again");
}

AutoFileNumber allocateFileNumber(db::Transaction& tx, int attempts, int waitMs)
{
    AutoFileNumber r;
    // An empty result means the lock could not be had within the tries, which is reported as
    // Locked with no number.
    const auto row = db::editControlRow(tx, attempts, waitMs);
    if (!row) {
        r.status = AutoFileNumber::Locked;
        return r;
    }
    try {
        // For example, LASTFILENO 41 gives next 42 and the number "42" right-aligned in 10
        // characters.
        const qint64 next = counterOf(*row, "LASTFILENO") + 1;
        r.number = text::fileNumber(QString::number(next));
        // The test runs under the lock in the same transaction. On a clash the rollback leaves
        // LASTFILENO where it was, so every later try meets the same number until the counter is
        // changed, as the message tells the user.
        if (fileNumberExists(tx, r.number)) {
            tx.rollback();
            r.status = AutoFileNumber::AlreadyExists;
            return r;
        }
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTFILENO = ?"), {next});
        tx.commit();
    } catch (...) {
        tx.rollbackQuietly();
        throw;
    }
    r.status = AutoFileNumber::Allocated;
    return r;
}

QString allocateClientNumber(db::Transaction& tx, bool ownTransaction, int attempts, int waitMs)
{
    std::optional<QVariantMap> row;
    if (ownTransaction) {
        row = db::editControlRow(tx, attempts, waitMs);
    } else {
        // The caller's transaction holds its own work: try the lock in it
        // without starting afresh.
        db::retryOnLockConflict(attempts, waitMs, [&] {
            // WITH LOCK takes the CONTROL row lock inside the caller's transaction; a missing row
            // raises DbError instead of being treated as a lock conflict.
            db::Statement st(tx, QStringLiteral("SELECT LASTCLIENTNO FROM CONTROL WITH LOCK"));
            st.execute();
            if (!st.next())
                throw db::DbError(QStringLiteral("The CONTROL row is missing"));
            row = QVariantMap{{QStringLiteral("LASTCLIENTNO"), st.value(0)}};
        });
    }
    // Without the lock the caller gets empty text. Only a transaction owned here is rolled back;
    // the caller's own work in a shared one is left to the caller.
    if (!row) {
        if (ownTransaction)
            tx.rollbackQuietly();
        return {};
    }
    try {
        const qint64 next = counterOf(*row, "LASTCLIENTNO") + 1;
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTCLIENTNO = ?"), {next});
        if (ownTransaction)
            tx.commit();
        // The number is plain decimal, such as "1234"; unlike file numbers it is not padded here.
        return QString::number(next);
    } catch (...) {
        if (ownTransaction)
            tx.rollbackQuietly();
        throw;
    }
}

} // namespace qm
