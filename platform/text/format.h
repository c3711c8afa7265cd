#pragma once
// The old system's Format() codes and the file-number rule.
#include <QString>
#include <QVariantList>

namespace qm::text {

// Format("%10s", {value}) and friends: %[-][width][.prec](s|d|f|m|n|%).
//   %s pads to width (never cuts); a precision cuts ("%10.10s", "%-30.30s").
//   %d with a precision pads with zeros ("%6.6d" of 124 -> "000124").
//   %f, %m, %n use money rounding (see money.h); their precision is 2 here.
QString Format(const QString& fmt, const QVariantList& args);

// A file number as stored: the trimmed text right-aligned in 10 characters
// ("%10s"; a longer value is kept whole).
QString fileNumber(const QString& typed);
// A client number as stored: right-aligned in 10 like a file number.
QString clientNumber(const QString& typed);
// A ledger account as stored: a holding account (first character "H") is
// trimmed and unpadded; anything else is a file number.
QString accountNumber(const QString& typed);
bool isHoldingAccount(const QString& account);

} // namespace qm::text
