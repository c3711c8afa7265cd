/*
 * Expands a printf-like format string one character at a time, taking one argument per conversion
 * in order. It also holds the stored forms of file, client and ledger account numbers. The f, m
 * and n conversions pass the value to the money formatters, so their precision is parsed but not
 * used.
 */
#include "platform/text/format.h"

#include "platform/text/money.h"

namespace qm::text {

QString Format(const QString& fmt, const QVariantList& args)
{
    QString out;
    int argi = 0;
    const int n = static_cast<int>(fmt.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // "%%" writes one percent sign and takes no argument.
        if (i + 1 < n && fmt[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        int j = i + 1;
        bool left = false;
        if (j < n && fmt[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = 0;
        while (j < n && fmt[j].isDigit())
            width = width * 10 + fmt[j++].digitValue();
        int prec = -1;
        if (j < n && fmt[j] == QLatin1Char('.')) {
            ++j;
            prec = 0;
            while (j < n && fmt[j].isDigit())
                prec = prec * 10 + fmt[j++].digitValue();
        }
        // A conversion cut off at the end of the format ends the output; its partial spec is not
        // written.
        if (j >= n)
            break;
        const QChar type = fmt[j].toLower();
        // A missing argument reads as an invalid QVariant, which gives empty text or zero.
        const QVariant arg = args.value(argi++);
        QString s;
        if (type == QLatin1Char('s')) {
            s = arg.toString();
            if (prec >= 0 && s.size() > prec)
                s = s.left(prec);
        } else if (type == QLatin1Char('d')) {
            const qlonglong v = arg.toLongLong();
            // The sign is added after zero padding, so "%6.6d" of -124 gives "-000124".
            s = QString::number(v < 0 ? -v : v);
            if (prec > 0 && s.size() < prec)
                s = s.rightJustified(prec, QLatin1Char('0'));
            if (v < 0)
                s.prepend(QLatin1Char('-'));
        } else if (type == QLatin1Char('f')) {
            s = formatFixed2(arg.toDouble());
        } else if (type == QLatin1Char('m')) {
            s = formatMoney(arg.toDouble());
        } else if (type == QLatin1Char('n')) {
            s = formatNumber(arg.toDouble());
        } else {
            // An unknown conversion letter prints the argument as text.
            s = arg.toString();
        }
        if (width > 0 && s.size() < width)
            s = left ? s.leftJustified(width) : s.rightJustified(width);
        out += s;
        // i lands on the conversion letter, and the loop's increment steps past it.
        i = j;
    }
    return out;
}

QString fileNumber(const QString& typed)
{
    // rightJustified without truncation keeps a value longer than 10 characters whole.
    return typed.trimmed().rightJustified(10);
}

QString clientNumber(const QString& typed)
{
    return fileNumber(typed);
}

bool isHoldingAccount(const QString& account)
{
    const QString t = account.trimmed();
    // Only an upper-case 'H' after trimming marks a holding account.
    return !t.isEmpty() && t[0] == QLatin1Char('H');
}

QString accountNumber(const QString& typed)
{
    return isHoldingAccount(typed) ? typed.trimmed() : fileNumber(typed);
}

} // namespace qm::text
