/*
 * Gives the clients of a file for its printed headings, with their mailing names and addresses, in
 * VFXREF order, from one join of VFXREF to CLIENT.
 */
#include "engine/file_clients.h"

#include "platform/text/format.h"

namespace qm::trust {

QList<LedgerClient> readFileClients(db::Transaction& tx, const QString& fileNo)
{
    QList<LedgerClient> out;
    // The file number is formatted by text::fileNumber before it is matched. A VFXREF row whose
    // client is missing drops out of the inner join, and a file with no rows gives an empty list.
    const auto rows = db::queryRows(tx,
                                    QStringLiteral("SELECT C.MAILINGNAME, C.ADDRESS1, C.ADDRESS2, C.SUBURB, C.STATE, "
                                                   "C.POSTCODE FROM VFXREF V JOIN CLIENT C ON C.NUMBER = V.CLIENTNO "
                                                   "WHERE V.FILENO = ? ORDER BY V.NUMBER"),
                                    {text::fileNumber(fileNo)});
    for (const auto& r : rows)
        out.push_back({r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString(), r[4].toString(),
                       r[5].toString()});
    return out;
}

} // namespace qm::trust
