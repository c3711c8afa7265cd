/*
 * Parses, proposes and checks payment numbers. chequeNumberOf reads a typed cheque number,
 * numberText and storedPaymentRef give the form stored in REF, and the existence checks query
 * CHEQUE so that checkPaymentNumber can refuse a number another payment already has. Cheque
 * numbers are compared by value over every zero-padded form, other numbers by their trimmed text.
 */
#include "engine/payment_number.h"

#include "platform/db/control_lock.h"
#include "platform/text/format.h"

#include <QStringList>

#include <optional>

namespace qm::trust {

namespace {
// Zero-pads to at least six digits: 7 gives "000007", while 1234567 stays "1234567".
QString numberText(int n) { return text::Format(QStringLiteral("%6.6d"), {n}); }
} // namespace

std::optional<int> chequeNumberOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // QChar::isDigit also accepts non-ASCII digits; the code-point test keeps only 0 to 9, and a
    // sign or inner space fails.
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    // toInt fails on overflow, so "99999999999" is refused; "0" and "000" are refused as zero, and
    // "0012" gives 12.
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

QString nextChequeNumberProposal(db::Transaction& tx)
{
    const QVariant last = db::readControlRow(tx).value(QStringLiteral("LASTCHEQUENUMBER"));
    // A NULL counter proposes 1; a counter of 41 proposes "000042".
    return numberText(last.isNull() ? 1 : last.toInt() + 1);
}

QString storedPaymentRef(PaymentNumberKind kind, const QString& accepted)
{
    if (kind == PaymentNumberKind::Cheque) {
        if (const std::optional<int> n = chequeNumberOf(accepted))
            return numberText(*n);
    }
    // Other kinds, and cheque text that is not a valid number, are stored trimmed.
    return accepted.trimmed();
}

bool paymentRefExists(db::Transaction& tx, const QString& storedRef)
{
    return db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM CHEQUE WHERE REF = ?"), {storedRef}).toInt() > 0;
}

bool chequeNumberExists(db::Transaction& tx, int n, const QString& exceptRef)
{
    // Every form of the number a REF of ten characters can hold: a lookup by
    // the unique index instead of a scan of every payment.
    const QString digits = QString::number(n);
    QStringList marks;
    QVariantList forms;
    // Builds every form from the bare digits up to ten characters: 7 gives "7", "07" through
    // "0000000007", ten forms, while 1234567890 gives one.
    for (QString form = digits; form.size() <= kMaxPaymentNumberLength; form.prepend(QLatin1Char('0'))) {
        marks << QStringLiteral("?");
        forms << form;
    }
    if (forms.isEmpty())
        return false;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM CHEQUE WHERE REF IN (") + marks.join(',') + QLatin1Char(')');
    // The row being edited is not counted as a duplicate of itself.
    if (!exceptRef.isEmpty()) {
        sql += QStringLiteral(" AND REF <> ?");
        forms << exceptRef;
    }
    return db::queryValue(tx, sql, forms).toInt() > 0;
}

Decision checkPaymentNumber(db::Transaction& tx, PaymentNumberKind kind, const QString& answer)
{
    const bool cheque = kind == PaymentNumberKind::Cheque;
    const QString t = answer.trimmed();
    if (t.isEmpty())
        return Decision::refused(cheque ? QStringLiteral("Cheque Number entered is invalid")
                                        : QStringLiteral("Payment Number entered is invalid"));
    if (t.size() > kMaxPaymentNumberLength)
        return Decision::refused(cheque ? QStringLiteral("Cheque Number must not exceed 10 characters")
                                        : QStringLiteral("Payment Number must not exceed 10 characters"));
    // After this, chequeNumberOf succeeds, so the dereference below always has a value.
    if (cheque && !chequeNumberOf(t))
        return Decision::refused(QStringLiteral("Cheque Number must be a whole number greater than zero"));
    // A cheque is matched by value in any padding, any other payment by its exact trimmed REF.
    if (cheque ? chequeNumberExists(tx, *chequeNumberOf(t)) : paymentRefExists(tx, storedPaymentRef(kind, t)))
        return Decision::refused(cheque ? QStringLiteral("This Cheque Number already exists, please enter another!")
                                        : QStringLiteral("This Payment Number already exists, please enter another!"));
    return Decision::done();
}

} // namespace qm::trust
