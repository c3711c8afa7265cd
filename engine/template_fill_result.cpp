/*
 * Builds the texts shown when a template fill cannot finish: amount words too long for one place
 * or for two, an amount outside the cheque's figure boxes, and a field width that is not a whole
 * number.
 */
#include "engine/template_fill_result.h"

namespace qm::trust {

QString wordsTooLongMessage(const QString& document, const QString& secondPlace)
{
    return QStringLiteral("The amount in words is too long for its place on the %1 template. "
                          "Add %2 to the template for the rest of the words, then print again.")
        .arg(document, secondPlace);
}

QString wordsTooLongEvenOnTwoLinesMessage(const QString& document)
{
    return QStringLiteral("The amount in words is too long for its two places on the %1 template. "
                          "Widen them in the template, then print again.")
        .arg(document);
}

QString figureBoxesMessage(Money amount)
{
    return QStringLiteral("The amount %1 cannot be printed in the figure boxes of the cheque, "
                          "which hold amounts from $0.00 to $9,999,999.99.")
        .arg(amount.format());
}

QString fieldWidthMessage(const QString& document, const QString& fieldText)
{
    // The field text is passed first, so %1 takes the field and %2 the document, unlike the
    // parameter order.
    return QStringLiteral("The field %1 of the %2 template has a width that is not a whole number. "
                          "Correct the template, then print again.")
        .arg(fieldText, document);
}

} // namespace qm::trust
