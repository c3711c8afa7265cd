#pragma once
// A small INI file with the semantics of the Windows profile functions:
// section and key names are matched without regard to case, values are kept
// raw (backslashes and all), booleans are "1" and "0". Every call opens the
// file, reads or writes what it needs and releases it again; nothing is
// cached, so another program may change the file in between.
//
// Reading: blanks around names and values are ignored, a value enclosed in a
// pair of matching quotes loses them, the first of duplicate sections or keys
// counts, lines beginning with ";" are comments. A missing file or key gives
// the default. LF and CRLF files are both read.
//
// Writing: the file is replaced atomically (a new file renamed over the old
// one, with the old file's mode); every other line, comment and line ending
// is kept as it was. A new key goes after the last line of its section, a new
// section at the end of the file. A missing file is created.
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace qm {

// The file could not be written, or a section or key name cannot be stored.
class IniError : public std::runtime_error {
public:
    explicit IniError(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

class IniFile {
public:
    explicit IniFile(QString path);
    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    // Decimal, or hexadecimal written "0x1F" or "$1F"; anything else (or a
    // value outside 32 bits) gives the default.
    int readInteger(const QString& section, const QString& key, int def) const;
    // True when the value reads as a non-zero integer, false for zero; a value
    // that is no integer gives the default.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Line breaks in a value are replaced by blanks. A value with blanks at
    // either end, or enclosed in matching quotes, is written inside an extra
    // pair of double quotes so that it reads back unchanged.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value); // "1" / "0"

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Section names in file order, each once (as first spelt in the file).
    QStringList sections() const;
    // Key names of a section in file order, each once.
    QStringList sectionKeys(const QString& section) const;

    void deleteKey(const QString& section, const QString& key);
    // Removes the section header and every line up to the next section.
    void eraseSection(const QString& section);

private:
    QString m_path;
};

} // namespace qm
