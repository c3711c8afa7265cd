/*
 * Takes the next client number through allocateClientNumber, inside either a fresh snapshot
 * transaction or the data module's explicit one. Failures are reported through the Prompter, and
 * the padded form is stored in globals::NewClientNumber.
 */
#include "core/next_client_number.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/file_numbering.h"
#include "platform/seams/prompter.h"
#include "platform/text/format.h"

#include <optional>

namespace qm {

QString NextClientNumber(bool ownTransaction)
{
    // With no data module or no connection it returns empty and shows no message.
    if (!dm || !dm->connected())
        return {};
    // Its own transaction leaves whatever the explicit transaction holds alone.
    std::optional<db::Transaction> own;
    if (ownTransaction)
        own.emplace(dm->dbQuillMar, db::TxKind::Snapshot);
    // `own` outlives the try block, so the allocation runs inside it. Otherwise dm->dbtr_QuillMar
    // must already point to a transaction.
    db::Transaction& tx = ownTransaction ? *own : *dm->dbtr_QuillMar;
    QString number;
    try {
        number = allocateClientNumber(tx, ownTransaction);
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
        return {};
    }
    // An empty result with no exception is read as numbering being locked.
    if (number.isEmpty()) {
        Prompter::instance().error(kNewClientLockedText);
        return {};
    }
    globals::NewClientNumber = text::clientNumber(number);
    // tblControl is refreshed only after a fresh transaction. Any refresh failure is ignored, and
    // the number is still returned.
    if (ownTransaction && dm->tblControl && dm->tblControl->isOpen()) {
        try {
            dm->tblControl->refresh();
        } catch (...) {
        }
    }
    return number;
}

} // namespace qm
