/*
 * Decodes Windows code page bytes to text and maps RTF font charsets to code pages. A CodePage
 * holds a system decoder for any page the platform's converters know. Without one, decode uses the
 * built-in 1252 table, one character per byte. The static functions need no object.
 */
#include "platform/rtf/code_page.h"

#include <QList>
#include <QStringDecoder>

namespace qm::rtf {

namespace {

// windows-1252 bytes 0x80..0x9F; the rest of the page is ISO 8859-1.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool unassigned1252(int b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// Candidate names are tried in order and the first one the system accepts is used, "windows-N"
// then "cpN" for pages not listed; the result is null when none works.
std::unique_ptr<QStringDecoder> systemDecoder(int number)
{
    QList<QByteArray> names;
    switch (number) {
    case 437: names = {"IBM437", "cp437"}; break;
    case 850: names = {"IBM850", "cp850"}; break;
    case 932: names = {"windows-31j", "Shift_JIS"}; break;
    case 936: names = {"GBK", "windows-936"}; break;
    case 949: names = {"windows-949", "EUC-KR"}; break;
    case 950: names = {"Big5", "windows-950"}; break;
    case 10000: names = {"macintosh", "x-mac-roman"}; break;
    case 65001: names = {"UTF-8"}; break;
    default:
        names = {"windows-" + QByteArray::number(number), "cp" + QByteArray::number(number)};
        break;
    }
    for (const QByteArray& name : names) {
        auto decoder = std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder->isValid())
            return decoder;
    }
    return nullptr;
}

} // namespace

CodePage::CodePage(int number)
{
    // 1252, zero, negative numbers and unknown pages all leave the decoder null and the number at
    // 1252.
    if (number != 1252 && number > 0) {
        m_decoder = systemDecoder(number);
        if (m_decoder)
            m_number = number;
    }
}

CodePage::~CodePage() = default;
CodePage::CodePage(CodePage&&) noexcept = default;
CodePage& CodePage::operator=(CodePage&&) noexcept = default;

QString CodePage::decode(const QByteArray& bytes)
{
    if (m_decoder) {
        // The state is reset before each call, so calls do not depend on one another.
        m_decoder->resetState();
        return m_decoder->decode(bytes);
    }
    QString text;
    text.reserve(bytes.size());
    for (char b : bytes)
        text.append(QChar(windows1252Char(static_cast<unsigned char>(b))));
    return text;
}

int CodePage::forCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;  // Mac
    case 128: return 932;   // Shift JIS
    case 129: return 949;   // Hangul
    case 134: return 936;   // GB2312
    case 136: return 950;   // Big5
    case 161: return 1253;  // Greek
    case 162: return 1254;  // Turkish
    case 163: return 1258;  // Vietnamese
    case 177: return 1255;  // Hebrew
    case 178: return 1256;  // Arabic
    case 186: return 1257;  // Baltic
    case 204: return 1251;  // Cyrillic
    case 222: return 874;   // Thai
    case 238: return 1250;  // Eastern European
    case 254: return 437;   // PC 437
    case 255: return 850;   // OEM
    default: return 0;      // ANSI, default, symbol: the document's code page
    }
}

int CodePage::windows1252Byte(char32_t c)
{
    // Below 0x80 and from 0xA0 to 0xFF the page matches the character codes, so those map to
    // themselves. 0x80 to 0x9F are found by searching the table, skipping the five bytes
    // unassigned1252 lists. Anything else, such as U+0100, gives -1.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh1252[i] == c && !unassigned1252(0x80 + i))
            return 0x80 + i;
    return -1;
}

char16_t CodePage::windows1252Char(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh1252[b - 0x80] : char16_t(b);
}

} // namespace qm::rtf
