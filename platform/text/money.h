#pragma once
// Money: rounding to cents and the old system's number formats.
#include <QString>
#include <QtGlobal>

namespace qm::text {

// Whole cents of an amount: the amount is first taken to 15 significant
// digits (so 1.005 counts as 1.005, not 1.00499...), then rounded half away
// from zero. Sum and compare money as these integers.
qint64 toCents(double amount);
double fromCents(qint64 cents);
// The amount rounded to cents, as a double (what is stored and shown).
double RoundCents(double amount);
// True when the amount is a whole number of cents (taken to 15 significant
// digits, as toCents does): storing it and rounding it give the same number.
bool isWholeCents(double amount);

// "%W.2f": fixed two decimals, money rounding, right-aligned in W (never cut).
QString formatFixed2(double amount, int width = 0);
// "%W.2m": currency "$" with thousands separators, negative "-$1,234.56";
// right-aligned in W, or left-aligned when leftAlign ("%-15.2m").
QString formatMoney(double amount, int width = 0, bool leftAlign = false);
// "%W.2n": thousands separators, two decimals, no currency.
QString formatNumber(double amount, int width = 0, bool leftAlign = false);

} // namespace qm::text
