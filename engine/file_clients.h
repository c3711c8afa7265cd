#pragma once
// The clients of a file as its printed headings show them: VFXREF in its
// order, each with its CLIENT row.
#include "platform/db/firebird.h"

#include <QList>
#include <QString>

namespace qm::trust {

struct LedgerClient {
    QString mailingName, address1, address2, suburb, state, postcode;
};

QList<LedgerClient> readFileClients(db::Transaction& tx, const QString& fileNo);

} // namespace qm::trust
