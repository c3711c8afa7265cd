#pragma once
// What filling a cheque or receipt template gives: the filled text or the
// field values, or the reason the document must not be printed.
#include "engine/money.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qm::trust {

struct TextFillResult {
    QByteArray text;  // the bytes for the printer
    QString refusal;  // not empty: print nothing and show this
    bool ok() const { return refusal.isEmpty(); }
};

struct FieldFillResult {
    QStringList values;  // one per field, in field order
    QString refusal;
    bool ok() const { return refusal.isEmpty(); }
};

// Messages of the refusals.
QString wordsTooLongMessage(const QString& document, const QString& secondPlace);
QString wordsTooLongEvenOnTwoLinesMessage(const QString& document);
QString figureBoxesMessage(Money amount);
QString fieldWidthMessage(const QString& document, const QString& fieldText);

} // namespace qm::trust
