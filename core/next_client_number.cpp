#include "core/next_client_number.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "platform/db/control_lock.h"
#include "platform/text/format.h"
#include "platform/ui/prompter.h"
#include "platform/ui/seams.h"

#include <optional>

namespace qm {

namespace {

constexpr int kAttempts = 3;
constexpr int kWaitMs = 500;

const QString kFailed = QStringLiteral("Failed to create a new client, try again in a few seconds!");

void rollbackQuietly(db::Transaction& tx)
{
    try {
        tx.rollback();
    } catch (const db::DbError&) {
    }
}

// The caller's transaction keeps its work: only the lock is tried again.
std::optional<int> lockInCallersTransaction(db::Transaction& tx)
{
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        try {
            const auto rows =
                db::queryRows(tx, QStringLiteral("SELECT LASTCLIENTNO FROM CONTROL WITH LOCK"));
            if (rows.isEmpty())
                throw db::DbError(QStringLiteral("The CONTROL row is missing"));
            return rows.first().value(0).toInt();
        } catch (const db::LockConflict&) {
            if (attempt < kAttempts)
                Sleeper::instance().sleep(kWaitMs);
        }
    }
    return std::nullopt;
}

} // namespace

QString NextClientNumber(bool ownTransaction)
{
    if (!dm || !dm->connected())
        return {};
    std::optional<db::Transaction> own;
    db::Transaction* tx = nullptr;
    if (ownTransaction) {
        own.emplace(dm->dbQuillMar, db::TxKind::Snapshot);
        tx = &*own;
    } else {
        tx = dm->dbtr_QuillMar.get();
    }

    try {
        std::optional<int> last;
        if (ownTransaction) {
            if (const auto row = db::editControlRow(*tx, kAttempts, kWaitMs))
                last = row->value(QStringLiteral("LASTCLIENTNO")).toInt();
        } else {
            last = lockInCallersTransaction(*tx);
        }
        if (!last) {
            if (ownTransaction)
                rollbackQuietly(*tx);
            Prompter::instance().error(kFailed);
            return {};
        }
        const int next = *last + 1;
        db::exec(*tx, QStringLiteral("UPDATE CONTROL SET LASTCLIENTNO = ?"), {next});
        if (ownTransaction)
            tx->commit();
        const QString number = QString::number(next);
        globals::NewClientNumber = text::Format(QStringLiteral("%10s"), {number});
        return number;
    } catch (const db::DbError& e) {
        if (ownTransaction)
            rollbackQuietly(*tx);
        Prompter::instance().error(e.text());
        return {};
    }
}

} // namespace qm
