#pragma once
// The letters of a file and the precedents library beside them: what the
// letters page lists, and the reads and writes of its commands. A stored
// letter is named by its file and its StoredLetter key (date and time of
// creation), which storeNewLetter keeps unique per file.
#include "engine/decision.h"
#include "engine/letter_creation.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace qm::db {
class Transaction;
} // namespace qm::db

namespace qm::letters {

struct PrecedentItem {
    int letterNumber = 0;
    QString letterName;
    bool operator==(const PrecedentItem&) const = default;
};

struct PrecedentGroup {
    QString name;  // GROUPDESCRIPTION
    QList<PrecedentItem> precedents;
    bool operator==(const PrecedentGroup&) const = default;
};

// The groups shown to users (DISPLAYTOUSER other than "T"), by name, each
// with its precedents by name. Precedents of hidden groups, or of a group
// without an LGROUP row, are left out.
QList<PrecedentGroup> readPrecedentLibrary(db::Transaction& tx);

// A stored letter as the file's letters tree shows it.
struct FileLetter {
    StoredLetter key;
    QString letterName;
    QString author;
    QString lastModified, lastPrinted, lastEmailed, lastFaxed;  // short dates, empty when not set
};

// The letters of `fileNo` in the order they were stored.
QList<FileLetter> readFileLetters(db::Transaction& tx, const QString& fileNo);
// The seven lines under a letter's node.
QStringList fileLetterDetails(const FileLetter& letter);

// The stored document; nothing when the letter is gone.
std::optional<QByteArray> readLetterDocument(db::Transaction& tx, const QString& fileNo, const StoredLetter& key);

// The dates a letter keeps of what was done with it.
enum class LetterDate { Modified, Printed, Emailed, Faxed };
// Index of the date's line under the letter's node, and the line's text once
// the date has been recorded.
int letterDateDetailIndex(LetterDate which);
QString recordedDateDetail(LetterDate which, const QDate& date);

// Each write returns false when the letter is no longer there. The caller
// commits.
bool recordLetterDate(db::Transaction& tx, const QString& fileNo, const StoredLetter& key, LetterDate which,
                      const QDate& date);
bool storeEditedLetter(db::Transaction& tx, const QString& fileNo, const StoredLetter& key, const QByteArray& document,
                       const QDate& date);
bool deleteLetter(db::Transaction& tx, const QString& fileNo, const StoredLetter& key);

// A group or precedent name typed by a user names a folder or a file: one
// path component, without separators, "..", a leading dot or control characters.
bool isSinglePathComponent(const QString& name);
QString badNameText(const QString& name);

// The folder of a letter group (TEMPLATESUBDIRECTORY); nothing when the group
// has no LGROUP row.
std::optional<QString> readGroupFolder(db::Transaction& tx, const QString& group);

// The office's letter and fax printers (CONTROL).
struct OfficeLetterPrinters {
    QString letter;
    QString fax;
};
OfficeLetterPrinters readOfficeLetterPrinters(db::Transaction& tx);

// The subject of a faxed letter: "Re: Sale of " and the address of the
// file's first client (address lines 1 and 2 and postcode, those not blank,
// joined by ", ").
QString letterFaxSubject(db::Transaction& tx, const QString& fileNo);

// A precedent renamed or removed with its LVARS rows (its template file stays).
bool renamePrecedent(db::Transaction& tx, int letterNumber, const QString& newName);
bool deletePrecedent(db::Transaction& tx, int letterNumber);

} // namespace qm::letters
