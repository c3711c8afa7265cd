/*
 * Gathers this workstation's facts and returns them as an ordered list of label/value pairs. The
 * facts are host, OS and kernel from QSysInfo; total memory from /proc/meminfo; free space on the
 * settings folder's volume; the settings and help folders; and the program, Qt and Firebird client
 * versions.
 */
#include "maintenance/system_information.h"

#include "platform/help/help_topics.h"
#include "platform/ini/ini_location.h"
#include "platform/text/program_version.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <ibase.h>

namespace qm::maint {

namespace {

// MemTotal of /proc/meminfo, in bytes; 0 when it cannot be read.
qint64 totalMemory()
{
    // If the file cannot be opened, as on systems without /proc, the function returns 0 and the
    // Memory row shows a size of zero.
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // MultilineOption lets ^ match at the start of the MemTotal line, wherever that line falls in
    // the file. The static object compiles the pattern once.
    static const QRegularExpression re(QStringLiteral("^MemTotal:\\s+(\\d+)\\s+kB"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(f.readAll()));
    // The file reports kilobytes. For example, "MemTotal: 16384 kB" gives 16384 × 1024 = 16777216
    // bytes. If the line is missing, the result is 0.
    return m.hasMatch() ? m.captured(1).toLongLong() * 1024 : 0;
}

QString firebirdClientVersion()
{
    // The buffer is zero-filled, so if the call writes nothing the result is an empty string.
    char text[256] = {};
    isc_get_client_version(text);
    return QString::fromLatin1(text);
}

} // namespace

QList<QPair<QString, QString>> systemInformation()
{
    const QLocale locale = QLocale::system();
    // The volume holding the settings folder; its bytesAvailable() gives the free-space row.
    const QStorageInfo home = QStorageInfo(iniDirectory());
    QList<QPair<QString, QString>> rows;
    rows << qMakePair(QStringLiteral("Computer name"), QSysInfo::machineHostName())
         << qMakePair(QStringLiteral("Operating system"), QSysInfo::prettyProductName())
         << qMakePair(QStringLiteral("Kernel"), QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion())
         << qMakePair(QStringLiteral("Processor"), QSysInfo::currentCpuArchitecture())
         << qMakePair(QStringLiteral("Processors"), QString::number(QThread::idealThreadCount()))
         << qMakePair(QStringLiteral("Memory"), locale.formattedDataSize(totalMemory()))
         << qMakePair(QStringLiteral("Free space in the settings folder"), locale.formattedDataSize(home.bytesAvailable()))
         << qMakePair(QStringLiteral("Settings folder"), iniDirectory())
         << qMakePair(QStringLiteral("Help folder"), FindHelpFolder())
         << qMakePair(QStringLiteral("Quillmar Maintenance"), programVersion())
         << qMakePair(QStringLiteral("Qt"), QString::fromLatin1(qVersion()))
         << qMakePair(QStringLiteral("Firebird client"), firebirdClientVersion());
    return rows;
}

} // namespace qm::maint
