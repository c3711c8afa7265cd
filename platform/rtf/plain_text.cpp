/*
 * Turns a plain-text notes blob into a QString with LF line ends.
 */
#include "platform/rtf/plain_text.h"

#include "platform/rtf/code_page.h"

#include <QStringDecoder>

namespace qm::rtf {

QString decodePlainText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = utf16(bytes.mid(2));
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8(bytes);
        // UTF-8 is tried strictly first, and any invalid sequence sends the whole blob to 1252.
        if (utf8.hasError())
            text = CodePage(1252).decode(bytes);
    }
    text.remove(QChar(0));
    // CR LF is replaced before lone CR, so each CR LF pair gives one LF rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    return text;
}

} // namespace qm::rtf
