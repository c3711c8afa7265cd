/*
 * Helpers for opening a new file: appending its row with fixed code, description, status, opening
 * date and opener; asking for a compulsory prefix; finding the user's staff details; and deciding
 * when a client reference is required.
 */
#include "engine/new_file.h"

#include "platform/db/dataset.h"

namespace qm::trust {

void appendNewFileRow(db::DataSet& file, const QString& fileNo, const Session& session)
{
    file.append();
    file.setValue(QStringLiteral("TRANCODE"), kNewFileTranCode);
    file.setValue(QStringLiteral("TRANDESCRIPTION"), kNewFileTranDescription);
    file.setValue(QStringLiteral("FILENUMBER"), fileNo);
    file.setValue(QStringLiteral("STATUS"), kNewFileStatus);
    // DATE_OPENED is today's date at midnight, so the session's time of day is dropped.
    file.setValue(QStringLiteral("DATE_OPENED"), QDateTime(session.now().date(), QTime(0, 0)));
    file.setValue(QStringLiteral("OPENEDBY"), session.user);
}

PrefixQuestion compulsoryPrefixQuestion(const QString& prefixLabel)
{
    // A blank label falls back to "Compulsory Prefix", giving "Enter Compulsory Prefix"; a
    // non-blank label is used untrimmed.
    const QString label = prefixLabel.trimmed().isEmpty() ? QStringLiteral("Compulsory Prefix") : prefixLabel;
    return PrefixQuestion{QStringLiteral("Enter ") + label, label};
}

// Any non-empty text passes, even one made only of blanks.
bool prefixAccepted(const QString& typed) { return !typed.isEmpty(); }

std::optional<FileStaff> findFileStaff(db::Transaction& tx, const QString& user)
{
    const auto rows =
        db::queryRows(tx, QStringLiteral("SELECT LASTNAME, CONTACTINITIALS FROM LUSER WHERE USERNAME = ?"), {user});
    // With no row for the user the result is nullopt; when several rows match, only the first is
    // used.
    if (rows.isEmpty())
        return std::nullopt;
    return FileStaff{rows.first().value(0).toString(), rows.first().value(1).toString()};
}

QString loggedOnUserMissingText(const QString& user)
{
    return QStringLiteral("User: ") + user.trimmed() +
           QStringLiteral(", the logged on user not found on database, contact your System Administrator!");
}

bool needsClientReference(bool extRefCompulsory, const QString& billingFlag)
{
    // The billing flag is compared exactly, so "c" or " C" does not require a reference.
    return extRefCompulsory || billingFlag == QLatin1String("C");
}

} // namespace qm::trust
