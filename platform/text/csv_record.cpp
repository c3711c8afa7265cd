/*
 * Splits one comma-separated record with quoted fields, decodes a file's bytes as UTF-8 or else
 * code page 1252, and splits a text into lines. The three are independent, so decoded text can be
 * split into lines and each line read as a record.
 */
#include "platform/text/csv_record.h"

#include "platform/text/cp1252.h"

#include <QStringDecoder>

namespace qm::text {

QStringList readCsvRecord(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;     // inside a quoted part
    // For example, a,"b,""c""", yields the fields a, then b,"c", then an empty one. A quote inside
    // an unquoted field also opens a quoted part, so x"y,z"w is one field.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c != u'"') {
                field += c;
            } else if (i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u',') {
            fields.push_back(field);
            field.clear();
        } else if (c == u'"') {
            quoted = true;
        } else {
            field += c;
        }
    }
    // The last field is always pushed, so an empty line gives one empty field and "a," gives two
    // fields.
    fields.push_back(field);
    return fields;
}

QString decodeTextFile(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // The UTF-8 decode is strict. Any invalid byte sets hasError(), and then the whole body is
    // reread as code page 1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    return fromCp1252(body);
}

QStringList textLines(const QString& text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    // The empty check comes before chopping, so "" gives no lines, "a\n" gives one, and "a\n\n"
    // gives "a" and an empty line.
    if (unified.isEmpty())
        return {};
    if (unified.endsWith(u'\n'))
        unified.chop(1);
    return unified.split(u'\n');
}

} // namespace qm::text
