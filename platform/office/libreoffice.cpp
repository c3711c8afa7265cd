/*
 * Drives the LibreOffice program through ProcessRunner to turn .doc and .rtf bytes into .docx and
 * .docx into PDF, and builds the arguments for opening a file for editing. Each conversion writes
 * its input under a fixed name into a fresh subfolder of the work folder, runs a headless instance
 * with its own user profile, and reads back the file LibreOffice named after that input.
 * Conversion and editing use separate profile folders, each seeded once with settings that disable
 * macros. Converted files are cached in memory by absolute path, keyed to modification time and
 * size.
 */
#include "platform/office/libreoffice.h"

#include "platform/office/office_file_kind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>

namespace qm::office {

namespace {
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Written as the profile's registrymodifications.xcu: macro execution off, macro security level 3,
// untrusted referer links blocked, and the first-run screen and tips suppressed; oor:op="fuse"
// merges each value into the existing configuration.
const char* const kProfileSettings =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

// Example: with an empty cache location the conversion profile becomes
// ~/.cache/quillmar/libreoffice-convert.
QString defaultFolder(QStandardPaths::StandardLocation where, const QString& name)
{
    QString base = QStandardPaths::writableLocation(where);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    return QDir(base).filePath(QStringLiteral("quillmar/") + name);
}

// -env:UserInstallation takes a file URL, so the absolute path is given fully encoded, spaces and
// all.
QString profileUrl(const QString& dir) { return QUrl::fromLocalFile(QDir(dir).absolutePath()).toString(QUrl::FullyEncoded); }
} // namespace

LibreOffice::LibreOffice(ProcessRunner& runner, WorkFolder& work, LibreOfficeOptions options)
    : m_runner(runner), m_work(work), m_opt(std::move(options))
{
    // Empty options take the defaults: the conversion profile under the cache location and the
    // edit profile under the data location, two different folders.
    if (m_opt.profileDir.isEmpty())
        m_opt.profileDir = defaultFolder(QStandardPaths::GenericCacheLocation, QStringLiteral("libreoffice-convert"));
    if (m_opt.editProfileDir.isEmpty())
        m_opt.editProfileDir = defaultFolder(QStandardPaths::GenericDataLocation, QStringLiteral("libreoffice-edit"));
}

bool LibreOffice::prepareProfile(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return false;
    // The profile folder is restricted to its owner; the chmod result is not checked.
    chmod(QFile::encodeName(dir).constData(), 0700);
    const QString userDir = QDir(dir).filePath(QStringLiteral("user"));
    QDir().mkpath(userDir);
    const QString settings = QDir(userDir).filePath(QStringLiteral("registrymodifications.xcu"));
    // An existing settings file is kept unchanged, so changes LibreOffice later makes to it
    // persist; only a missing one is written.
    if (QFile::exists(settings))
        return true;
    QFile f(settings);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(kProfileSettings) > 0;
}

bool LibreOffice::installed(const QString& program)
{
    // Either a program found on PATH or a path to an executable file.
    return !QStandardPaths::findExecutable(program).isEmpty() || QFileInfo(program).isExecutable();
}

QStringList LibreOffice::editArguments(const QString& path) const
{
    // The profile is prepared on every call and a failure is ignored; the file is passed as an
    // absolute path.
    prepareProfile(m_opt.editProfileDir);
    return {QStringLiteral("-env:UserInstallation=") + profileUrl(m_opt.editProfileDir), QStringLiteral("--nologo"),
            QStringLiteral("--norestore"), QStringLiteral("-o"), QFileInfo(path).absoluteFilePath()};
}

std::optional<QByteArray> LibreOffice::convert(const QByteArray& input, const QString& inputSuffix,
                                               const QString& filter, const QString& outputSuffix, QString* error)
{
    const QString folder = m_work.makeSubFolder(QStringLiteral("convert"));
    if (folder.isEmpty()) {
        setError(error, QStringLiteral("No private work folder for the conversion"));
        return std::nullopt;
    }
    ScopedWorkFile cleanup(folder);
    // A fixed input name: the user's file name never reaches the command line.
    const QString in = QDir(folder).filePath(QStringLiteral("input") + inputSuffix);
    const QString outDir = QDir(folder).filePath(QStringLiteral("out"));
    {
        QFile f(in);
        if (!f.open(QIODevice::WriteOnly) || f.write(input) != input.size()) {
            setError(error, QStringLiteral("Cannot write the work file for the conversion"));
            return std::nullopt;
        }
    }
    // Prepared before each run, which costs little once the settings file exists.
    if (!prepareProfile(m_opt.profileDir)) {
        setError(error, QStringLiteral("Cannot prepare the office profile folder ") + m_opt.profileDir);
        return std::nullopt;
    }
    // --convert-to names its output after the input, so the result is expected at
    // out/input<outputSuffix>; filter has the form "extension:filter name".
    const QStringList args{QStringLiteral("-env:UserInstallation=") + profileUrl(m_opt.profileDir),
                           QStringLiteral("--headless"),
                           QStringLiteral("--invisible"),
                           QStringLiteral("--nologo"),
                           QStringLiteral("--norestore"),
                           QStringLiteral("--nodefault"),
                           QStringLiteral("--nolockcheck"),
                           QStringLiteral("--convert-to"),
                           filter,
                           QStringLiteral("--outdir"),
                           outDir,
                           in};
    // Counted before the run, so attempts that fail to start count too.
    ++m_conversions;
    const ProcessResult r = m_runner.run(m_opt.program, args, m_opt.timeoutMs);
    if (!r.started) {
        setError(error, QStringLiteral("LibreOffice (%1) could not be started").arg(m_opt.program));
        return std::nullopt;
    }
    if (r.timedOut) {
        setError(error, QStringLiteral("LibreOffice did not finish the conversion in time"));
        return std::nullopt;
    }
    // The exit status is not examined: success is judged only by whether the output file exists,
    // and otherwise LibreOffice's own output becomes the error text.
    QFile out(QDir(outDir).filePath(QStringLiteral("input") + outputSuffix));
    if (!out.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("LibreOffice could not convert the document: %1")
                            .arg(QString::fromLocal8Bit(r.output).trimmed()));
        return std::nullopt;
    }
    QByteArray bytes = out.readAll();
    out.close();
    return bytes;
}

std::optional<QByteArray> LibreOffice::docxOfBytes(const QByteArray& bytes, QString* error)
{
    // The kind is decided from the first eight bytes only.
    switch (officeFileKind(bytes.left(8))) {
    case OfficeFileKind::Docx:
        return bytes;
    case OfficeFileKind::OleWord: {
        auto r = convert(bytes, QStringLiteral(".doc"), QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral(".docx"), error);
        // A converted result must itself carry the docx signature; a failed convert has already
        // set the error.
        if (r && officeFileKind(r->left(8)) != OfficeFileKind::Docx) {
            setError(error, QStringLiteral("LibreOffice did not make a Word document"));
            return std::nullopt;
        }
        return r;
    }
    case OfficeFileKind::Rtf: {
        auto r = convert(bytes, QStringLiteral(".rtf"), QStringLiteral("docx:MS Word 2007 XML"), QStringLiteral(".docx"), error);
        if (r && officeFileKind(r->left(8)) != OfficeFileKind::Docx) {
            setError(error, QStringLiteral("LibreOffice did not make a Word document"));
            return std::nullopt;
        }
        return r;
    }
    case OfficeFileKind::Unknown:
        break;
    }
    setError(error, QStringLiteral("The document is not a Word document"));
    return std::nullopt;
}

std::optional<QByteArray> LibreOffice::docxOfFile(const QString& path, QString* error)
{
    const QFileInfo fi(path);
    if (!fi.isFile()) {
        setError(error, QStringLiteral("The file %1 does not exist").arg(path));
        return std::nullopt;
    }
    const QString key = fi.absoluteFilePath();
    const auto it = m_cache.constFind(key);
    // A cached entry is reused only while the file's modification time and size both still match;
    // any change converts again.
    if (it != m_cache.cend() && it->modified == fi.lastModified() && it->size == fi.size())
        return it->docx;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("The file %1 cannot be read").arg(path));
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    const bool isDocx = officeFileKind(bytes.left(8)) == OfficeFileKind::Docx;
    std::optional<QByteArray> docx = docxOfBytes(bytes, error);
    // Only converted results are cached: a .docx is returned as read, and failures are never
    // stored.
    if (docx && !isDocx)
        m_cache.insert(key, Cached{fi.lastModified(), fi.size(), *docx});
    return docx;
}

std::optional<QByteArray> LibreOffice::pdfOfDocx(const QByteArray& docx, QString* error)
{
    auto r = convert(docx, QStringLiteral(".docx"), QStringLiteral("pdf:writer_pdf_Export"), QStringLiteral(".pdf"), error);
    // A PDF starts with "%PDF"; anything else from the converter is refused.
    if (r && !r->startsWith("%PDF")) {
        setError(error, QStringLiteral("LibreOffice did not make a PDF"));
        return std::nullopt;
    }
    return r;
}

} // namespace qm::office
