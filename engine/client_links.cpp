#include "engine/client_links.h"

#include "platform/db/dataset.h"

namespace qm::trust {

namespace {

const QString kClientNo = QStringLiteral("CLIENTNO");
const QString kNumber = QStringLiteral("NUMBER");

bool sameClient(const QVariant& stored, const QString& clientNo)
{
    return stored.toString().trimmed() == clientNo.trimmed();
}

} // namespace

FileClientSummary readFileClientSummary(db::Transaction& tx, const QString& fileNo)
{
    FileClientSummary s;
    const auto links = db::queryRows(
        tx, QStringLiteral("SELECT CLIENTNO FROM VFXREF WHERE FILENO = ? ORDER BY NUMBER"), {fileNo});
    s.count = static_cast<int>(links.size());
    if (links.isEmpty())
        return s;
    s.mainClient = links.first().value(0).toString();
    const auto client =
        db::queryRows(tx, QStringLiteral("SELECT LASTNAME FROM CLIENT WHERE NUMBER = ?"), {s.mainClient});
    if (!client.isEmpty())
        s.mainLastName = client.first().value(0).toString();
    return s;
}

int appendClientLink(db::Transaction& tx, const QString& fileNo, const QString& clientNo)
{
    const int number =
        db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM VFXREF WHERE FILENO = ?"), {fileNo}).toInt() + 1;
    db::exec(tx, QStringLiteral("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)"),
             {fileNo, clientNo, number});
    return number;
}

bool removeClientLink(db::DataSet& links, int index, const QString& clientNo)
{
    int row = -1;
    for (int r = 0; r < links.recordCount() && row < 0; ++r) {
        const QVariant number = links.valueAt(r, kNumber);
        if (!number.isNull() && number.toDouble() == index + 1 && sameClient(links.valueAt(r, kClientNo), clientNo))
            row = r;
    }
    if (row < 0 && index >= 0 && index < links.recordCount() && sameClient(links.valueAt(index, kClientNo), clientNo))
        row = index;
    if (row < 0)
        return false;
    links.moveTo(row);
    links.deleteRecord();
    return true;
}

void renumberClientLinks(db::DataSet& links)
{
    for (int r = 0; r < links.recordCount(); ++r) {
        const QVariant number = links.valueAt(r, kNumber);
        if (!number.isNull() && number.toDouble() == r + 1)
            continue;
        links.moveTo(r);
        links.edit();
        links.setValue(kNumber, r + 1);
        links.post();
    }
}

} // namespace qm::trust
