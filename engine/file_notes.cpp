/*
 * Holds the fixed pick lists that note grids use to turn stored codes into shown text and back,
 * fills a freshly appended FILENOTES row, builds the agenda query and picks how an agenda row is
 * drawn. The lists are function-local statics built once on first call and returned by reference,
 * so choiceText and choiceValue walk the same Choice objects on every call. Nothing here reads the
 * database: callers open the data sets and pass the values in.
 */
#include "engine/file_notes.h"

#include <QUuid>

namespace qm::filenotes {

const QList<Choice>& noteTypes()
{
    static const QList<Choice> list{{kFileNote, QStringLiteral("File Note")}, {kAgendaItem, QStringLiteral("Agenda")}};
    return list;
}

const QList<Choice>& priorities()
{
    // The values are "0" to "4" because storedText prints a stored PRIORITY of 2.0 through
    // QString::number as "2", which is what these strings are matched against.
    static const QList<Choice> list{{QStringLiteral("0"), QStringLiteral("Lowest")},
                                    {QStringLiteral("1"), QStringLiteral("Low")},
                                    {QStringLiteral("2"), QStringLiteral("Normal")},
                                    {QStringLiteral("3"), QStringLiteral("High")},
                                    {QStringLiteral("4"), QStringLiteral("Highest")}};
    return list;
}

const QList<Choice>& completions()
{
    static const QList<Choice> list{{QStringLiteral("F"), QStringLiteral("Incomplete")},
                                    {QStringLiteral("T"), QStringLiteral("Completed")}};
    return list;
}

const QStringList& statuses()
{
    static const QStringList list{QStringLiteral("Completed"),   QStringLiteral("Deferred"),
                                  QStringLiteral("In Progress"), QStringLiteral("Not Started"),
                                  QStringLiteral("Outstanding"), QStringLiteral("Requested Action")};
    return list;
}

namespace {

// PRIORITY is stored as a double: 2.0 is the choice "2".
QString storedText(const QVariant& value)
{
    // Null and invalid values both give empty text, which matches no choice, so choiceText shows
    // an empty cell.
    if (value.isNull() || !value.isValid())
        return {};
    // QString::number drops a zero fraction: 3.0 becomes "3" and matches "High", while 2.5 stays
    // "2.5" and matches nothing.
    if (db::isNumeric(value))
        return QString::number(value.toDouble());
    return value.toString().trimmed();
}

} // namespace

QString choiceText(const QList<Choice>& choices, const QVariant& value)
{
    const QString stored = storedText(value);
    for (const Choice& c : choices)
        if (c.value == stored)
            return c.text;
    // A stored value not in the list is shown as it is: a priority of 7.0 shows as "7".
    return stored;
}

QVariant choiceValue(const QList<Choice>& choices, const QString& text)
{
    const QString t = text.trimmed();
    // Text and value are both compared without regard to case, so "high", "HIGH" and "3" all give
    // "3"; the choices are tried in list order and the first hit wins.
    for (const Choice& c : choices)
        if (c.text.compare(t, Qt::CaseInsensitive) == 0 || c.value.compare(t, Qt::CaseInsensitive) == 0)
            return c.value;
    return {};
}

QString newNoteKey() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

void fillNewNote(db::DataSet& notes, const QString& fileNo, const QString& author, const QDateTime& now)
{
    notes.setValue(QStringLiteral("FILENO"), fileNo);
    // The time is cut to midnight, so NDATE keeps only the day of `now`.
    notes.setValue(QStringLiteral("NDATE"), QDateTime(now.date(), QTime(0, 0)));
    notes.setValue(QStringLiteral("NTYPE"), kFileNote);
    notes.setValue(QStringLiteral("AUTHOR"), author);
    notes.setFlag(QStringLiteral("COMPLETED"), false);
    notes.setValue(QStringLiteral("FKEY"), newNoteKey());
}

AgendaQuery agendaQuery(const AgendaFilter& filter)
{
    // Only diary entries are listed; each setting appends an AND clause. For example,
    // notCompleteOnly with applyFilter set and allUsers cleared appends "AND COMPLETED = 'F' AND
    // AUTHOR = ?" and binds [user].
    AgendaQuery q{QStringLiteral("SELECT * FROM FILENOTES WHERE NTYPE = 'A'"), {}};
    if (filter.notCompleteOnly)
        q.sql += QStringLiteral(" AND COMPLETED = 'F'");
    if (filter.applyFilter && !filter.allUsers) {
        q.sql += QStringLiteral(" AND AUTHOR = ?");
        q.params << filter.user;
    }
    return q;
}

AgendaLook agendaLook(const QVariant& completed, const QVariant& actionBy, const QDateTime& now)
{
    // Completion is tested first, so a completed row is struck out whatever its due date.
    if (completed.toString().trimmed().compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0)
        return AgendaLook::StruckOut;
    if (actionBy.isNull() || !actionBy.isValid())
        return AgendaLook::Plain;
    // With now at Monday 09:00, a row due Wednesday 09:00 is Black, one due Wednesday 08:59 is
    // Red, and any past due date is Red.
    return actionBy.toDateTime() >= now.addDays(2) ? AgendaLook::Black : AgendaLook::Red;
}

QString agendaFileToOpen(const QVariant& fileNo) { return fileNo.toString().trimmed(); }

} // namespace qm::filenotes
