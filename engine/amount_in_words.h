#pragma once
// The amount of a cheque or receipt in words ("one hundred and twenty five
// dollars only"), and how an amount splits into dollars and cents.
#include "engine/money.h"

#include <QString>
#include <QtGlobal>

#include <utility>

namespace qm::trust {

struct AmountParts {
    bool negative = false;
    qint64 dollars = 0;  // of the absolute value
    int cents = 0;       // 0..99, cut, not rounded
};

// The amount written with up to 15 significant digits (never as an exponent);
// cents are the first two digits after the point, further digits dropped.
AmountParts splitAmount(double amount);
// The same split of whole cents, where nothing is left to cut.
AmountParts splitAmount(Money amount);

// The words of an amount. Zero gives "dollars only"; a negative amount
// gives "minus " and the words of its absolute value. The documents pass
// Money; the double form splits the amount as written, as above.
QString AmountInWords(Money amount);
QString AmountInWords(double amount);

// Words broken at a blank so the first part holds at most `width`
// characters; the second part is the rest (empty when all fits).
std::pair<QString, QString> splitWordsAt(const QString& words, int width);

} // namespace qm::trust
