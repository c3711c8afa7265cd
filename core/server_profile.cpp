/*
 * Checks, selects and adds the server profiles kept as sections of the workstation INI file.
 * profileAliasProblem vets a typed alias before addServerProfile writes its section.
 * switchServerProfile makes a section current and loads its keys into the globals. All three trim
 * the alias the same way, so the section that is compared, written and read is the same string.
 */
#include "core/server_profile.h"

#include "core/globals.h"
#include "core/ini_settings.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/path_mapping.h"

namespace qm {

QString profileAliasProblem(const QString& alias, const QStringList& existing)
{
    const QString a = alias.trimmed();
    if (a.isEmpty())
        return QStringLiteral("Please enter an alias for the new connection");
    // The characters are checked on the untrimmed alias, so a trailing line break is refused here
    // even though trimming would have dropped it.
    for (const QChar c : alias) {
        if (c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('=') || c == QLatin1Char(';') ||
            c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph || c.category() == QChar::Other_Control)
            return QStringLiteral("The alias cannot contain [ ] = ; or a line break");
    }
    // Both sides are trimmed and compared ignoring case, so " smith " clashes with an existing
    // "SMITH"; the message names the trimmed alias.
    for (const QString& e : existing)
        if (e.trimmed().compare(a, Qt::CaseInsensitive) == 0)
            return QStringLiteral("The connection ") + a + QStringLiteral(" already exists");
    return {};
}

void switchServerProfile(const QString& alias)
{
    using namespace globals;
    const QString section = alias.trimmed();
    IniFile ini = settings::workstationIni();
    // Current is written before any key is read, so the choice is stored even when the section
    // holds none of the keys and the defaults below are used.
    ini.writeString(QStringLiteral("SQLServer"), QStringLiteral("Current"), section);
    ServerAlias = section;
    // ComputerName is read only the first time it is needed; it is the Server of a profile that
    // has no Server key.
    if (ComputerName.isEmpty())
        ComputerName = settings::readComputerName();
    Server = ini.readString(section, QStringLiteral("Server"), ComputerName);
    ServerPath = ini.readString(section, QStringLiteral("ServerPath"), settings::kDefaultServerPath);
    ServerProtocol = ini.readString(section, QStringLiteral("ServerProtocol"), settings::kDefaultServerProtocol);
    ServerHome = withTrailingSeparator(ini.readString(section, QStringLiteral("ServerHome")));
}

void addServerProfile(const ServerProfile& p)
{
    const QString section = p.alias.trimmed();
    IniFile ini = settings::workstationIni();
    // Values are trimmed before they are stored, like the section name.
    ini.writeString(section, QStringLiteral("Server"), p.server.trimmed());
    ini.writeString(section, QStringLiteral("ServerPath"), p.serverPath.trimmed());
    ini.writeString(section, QStringLiteral("ServerProtocol"), p.serverProtocol.trimmed());
    settings::registerServerOption(section);
}

} // namespace qm
