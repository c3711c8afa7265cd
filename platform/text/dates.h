#pragma once
// Dates: the site's short date format, the old system's date codes, and the
// end-of-day bound.
#include <QDate>
#include <QDateTime>
#include <QString>

namespace qm::text {

// The short date format in Qt's codes; "dd/MM/yyyy" unless the site sets
// another (start-up reads it from the workstation settings).
QString shortDateFormat();
// An empty value restores the default.
void setShortDateFormat(const QString& qtFormat);
inline const QString kDefaultShortDateFormat = QStringLiteral("dd/MM/yyyy");

QString formatShortDate(const QDate& d);

// A date as a user types it, read in the day/month/year order of `picture`
// (a Qt date format such as "dd/MM/yyyy"): whole with any of the separators
// "/", "-", "." or a blank ("31/01/2026", "31/1/26"), or digits alone
// ("31012026", "310126"). A two-digit year is of this century. A null date
// when the text is not a whole date; the year is not checked against any range.
QDate parseTypedDate(const QString& typed, const QString& picture);
// The separators a typed date may use between its parts.
bool isDateSeparator(QChar c);
// The order of day, month and year in a picture ("dd/MM/yyyy" -> "dMy").
QString dateFieldOrder(const QString& picture);

// The old system's date-time codes as a Qt format:
//   d dd ddd dddd   day, two-digit day, short and long day name
//   ddddd dddddd    the short date format, the long date format
//   m mm mmm mmmm   month, two-digit month, short and long month name; but
//                   "m"/"mm" after an hour code ("hh:mm") are minutes
//   n nn            minutes
//   yy yyyy         two- and four-digit year
//   h hh            hour (12-hour when am/pm follows), s ss seconds,
//   z zzz           milliseconds
//   t tt            short time "hh:mm", long time "hh:mm:ss"
//   c               short date and long time
//   am/pm a/p ampm  the am/pm marker
//   "..." '...'     literal text; any other character stands for itself.
// Examples: "ddddd" -> the short date, "dd-mm-yyyy" -> "dd-MM-yyyy",
// "hh:nn:ss" and "hh:mm:ss" -> "hh:mm:ss".
QString qtDateFormat(const QString& oldCodes);

// FormatDateTime of the old system: the value formatted by its old codes
// (English names).
QString FormatDateTime(const QString& oldCodes, const QDateTime& value);

// Midnight at the start of the day.
QDateTime startOfDay(const QDate& d);
// The bound of "up to the end of day D": D+1 00:00:00, to be compared with
// "<" (never D 23:59:59, which misses the last second's fractions).
QDateTime endOfDayBound(const QDate& d);

} // namespace qm::text
