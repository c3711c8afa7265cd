#pragma once
// File notes and diary entries (FILENOTES): the values of a new note, the
// pictures and pick lists their grids show, the daily agenda's query from
// the workstation's [Diary] settings, and how an agenda row is coloured.
#include "platform/db/dataset.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

namespace qm::filenotes {

// NTYPE of a file note and of a diary (agenda) entry.
inline const QString kFileNote = QStringLiteral("N");
inline const QString kAgendaItem = QStringLiteral("A");

// A stored value and the text a grid shows for it.
struct Choice {
    QString value;
    QString text;
};
const QList<Choice>& noteTypes();  // "N" "File Note", "A" "Agenda"
const QList<Choice>& priorities(); // "0" "Lowest" ... "4" "Highest"
const QList<Choice>& completions(); // "F" "Incomplete", "T" "Completed"
const QStringList& statuses();     // the STATUS pick list
// The text shown for a stored value (numbers compared as numbers); the value
// itself when the list does not hold it.
QString choiceText(const QList<Choice>& choices, const QVariant& value);
// The stored value of a shown text (or of a stored value typed as it is);
// null when neither.
QVariant choiceValue(const QList<Choice>& choices, const QString& text);

// A new row key: a fresh GUID in its 38-character braced upper-case form.
QString newNoteKey();

// Fills a row appended to a FILENOTES data set with a new note's values:
// the file, today's date without a time, type "N", the author, not
// completed and a new key.
void fillNewNote(db::DataSet& notes, const QString& fileNo, const QString& author, const QDateTime& now);

// The daily agenda's [Diary] settings.
struct AgendaFilter {
    bool applyFilter = false;     // ApplyAgendaFilter
    bool allUsers = true;         // DisplayAllAgendaUsers
    bool notCompleteOnly = true;  // DisplayAgendaNotComplete
    QString user;                 // SelectAgendaUser
};

struct AgendaQuery {
    QString sql;
    QVariantList params;
    bool operator==(const AgendaQuery&) const = default;
};
// The agenda items the settings list; the user is a bound parameter and is
// used only when the filter applies and not every user is shown.
AgendaQuery agendaQuery(const AgendaFilter& filter);

// How an agenda row is drawn.
enum class AgendaLook {
    Plain,     // the grid's own colours: no due date, not completed
    Black,     // due two days or more after now
    Red,       // due within two days, or overdue, and not completed
    StruckOut, // completed: black and struck out
};
AgendaLook agendaLook(const QVariant& completed, const QVariant& actionBy, const QDateTime& now);

// The file an agenda row opens: its FILENO trimmed; empty opens nothing.
QString agendaFileToOpen(const QVariant& fileNo);

} // namespace qm::filenotes
