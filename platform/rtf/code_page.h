#pragma once
// Windows code pages for rich text: the bytes of \'hh escapes and of plain
// text blobs written by the old Windows programs.
#include <QByteArray>
#include <QString>

#include <memory>

class QStringDecoder;

namespace qm::rtf {

class CodePage {
public:
    // 1252 (Western European) is built in; any other number is looked up in
    // the system's converters and falls back to 1252 when there is none.
    explicit CodePage(int number = 1252);
    ~CodePage();
    CodePage(CodePage&&) noexcept;
    CodePage& operator=(CodePage&&) noexcept;

    // The code page actually used (1252 when the asked one is unknown).
    int number() const { return m_number; }
    QString decode(const QByteArray& bytes);

    // The code page of a font's \fcharset, or 0 when the charset means
    // "the document's code page" (ANSI, default, symbol or unknown).
    static int forCharset(int charset);
    // The windows-1252 byte of a character, or -1 when 1252 cannot hold it.
    static int windows1252Byte(char32_t c);
    // The character of a windows-1252 byte (the five unassigned bytes map to
    // the C1 controls of the same value, as Windows does).
    static char16_t windows1252Char(unsigned char b);

private:
    int m_number = 1252;
    std::unique_ptr<QStringDecoder> m_decoder; // null for the built-in 1252
};

} // namespace qm::rtf
