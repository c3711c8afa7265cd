#pragma once
// LibreOffice run headless: turns old Word files into ".docx" and documents
// into PDF. It runs with its own private profile (macros disabled), from an
// argument list, with a time limit; its input and output live in a private
// work folder and are deleted afterwards.
#include "platform/office/process_runner.h"
#include "platform/office/work_folder.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

namespace qm::office {

struct LibreOfficeOptions {
    QString program = QStringLiteral("soffice");
    // Private profile for conversions; empty: a per-user folder under the cache location.
    QString profileDir;
    // Profile for editing in Writer; empty: a per-user folder under the data location.
    QString editProfileDir;
    int timeoutMs = 120000;
};

class LibreOffice {
public:
    LibreOffice(ProcessRunner& runner, WorkFolder& work, LibreOfficeOptions options = {});

    // A Word file as ".docx" bytes: read as it is when it already is one,
    // else converted. Conversions are remembered by path, modification time and size.
    std::optional<QByteArray> docxOfFile(const QString& path, QString* error = nullptr);
    // Stored bytes (".docx", old ".doc" or RTF) as ".docx" bytes.
    std::optional<QByteArray> docxOfBytes(const QByteArray& bytes, QString* error = nullptr);
    std::optional<QByteArray> pdfOfDocx(const QByteArray& docx, QString* error = nullptr);

    // The program and arguments that open a file in Writer for editing.
    QString program() const { return m_opt.program; }
    QStringList editArguments(const QString& path) const;

    int conversions() const { return m_conversions; }  // LibreOffice runs so far
    // Makes a private profile folder (0700) with macros disabled.
    static bool prepareProfile(const QString& dir);
    // Whether the program can be found on this machine.
    static bool installed(const QString& program = QStringLiteral("soffice"));

private:
    std::optional<QByteArray> convert(const QByteArray& input, const QString& inputSuffix, const QString& filter,
                                      const QString& outputSuffix, QString* error);

    struct Cached {
        QDateTime modified;
        qint64 size = 0;
        QByteArray docx;
    };
    ProcessRunner& m_runner;
    WorkFolder& m_work;
    LibreOfficeOptions m_opt;
    QHash<QString, Cached> m_cache;
    int m_conversions = 0;
};

} // namespace qm::office
