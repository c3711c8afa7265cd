/*
 * Lists the open files a run goes over, each with its main client's last name. The list can be
 * limited to one file type, is ordered by file number and leaves out holding accounts.
 */
#include "engine/run_files.h"

#include "platform/text/format.h"

namespace qm::trust {

std::vector<RunFile> SelectRunFiles(db::Transaction& tx, const QString& fileType)
{
    static const QString kSelect = QStringLiteral(
        "SELECT TFILE.FILENUMBER, CLIENT.LASTNAME FROM TFILE LEFT JOIN CLIENT ON TFILE.MAINVCLIENT = CLIENT.NUMBER "
        "WHERE TFILE.STATUS = 'Open'");
    static const QString kOrder = QStringLiteral(" ORDER BY TFILE.FILENUMBER");
    QList<QVariantList> rows = fileType.isEmpty()
                                   ? db::queryRows(tx, kSelect + kOrder)
                                   : db::queryRows(tx, kSelect + QStringLiteral(" AND TFILE.FILETYPE = ?") + kOrder,
                                                   {fileType});
    std::vector<RunFile> files;
    files.reserve(rows.size());
    for (const QVariantList& r : rows) {
        const QString number = r.value(0).toString();
        // Holding accounts are dropped here, after the query, so the result can be shorter than
        // the rows read.
        if (text::isHoldingAccount(number))
            continue;
        // The left join keeps a file with no main client, and its NULL last name becomes an empty
        // string.
        files.push_back({number, r.value(1).toString()});
    }
    return files;
}

} // namespace qm::trust
