#pragma once
// What a new file's TFILE row starts with, and what the office asks of it
// before it is kept: a prefix when the office makes one compulsory, the
// staff member who opens it, and a client reference when the office's
// settings want one.
#include "engine/session.h"
#include "platform/db/dataset.h"

#include <optional>

namespace qm::trust {

inline const QString kNewFileTranCode = QStringLiteral("TR");
inline const QString kNewFileTranDescription = QStringLiteral("Trust Account");
inline const QString kNewFileStatus = QStringLiteral("Open");

// Appends the new file's row to `file` (TFILE, not yet posted): a trust
// account file numbered `fileNo`, open since today (midnight of the
// session's clock) and opened by the session's user.
void appendNewFileRow(db::DataSet& file, const QString& fileNo, const Session& session);

// The question for a compulsory prefix: captioned "Enter " + the label,
// prompted with the label, the label being CONTROL.PREFIXLABEL or
// "Compulsory Prefix" when that is blank. Only a non-empty answer is kept;
// the question is asked again until there is one (Cancel answers empty).
struct PrefixQuestion {
    QString caption;
    QString prompt;
};
PrefixQuestion compulsoryPrefixQuestion(const QString& prefixLabel);
bool prefixAccepted(const QString& typed);

// The logged-on user as the file's staff member (LUSER by USERNAME); none
// when the user has no row, for which loggedOnUserMissingText is the warning.
struct FileStaff {
    QString lastName;
    QString initials; // CONTACTINITIALS
};
std::optional<FileStaff> findFileStaff(db::Transaction& tx, const QString& user);
QString loggedOnUserMissingText(const QString& user);

// Whether a new file needs its client reference before it is kept: the
// office makes it compulsory, or bills by client reference (BILLINGFLAG "C").
bool needsClientReference(bool extRefCompulsory, const QString& billingFlag);

} // namespace qm::trust
