// quillmar-createdb: makes and seeds a new office database.
//   quillmar-createdb DATABASE [--admin-password-file FILE] [--templates FOLDER]
//   quillmar-createdb --archive PATH   (an empty archive database instead)
// The Administrator's password is the first line of the file (without its
// line end; blanks at either end are part of it), else the environment
// variable QUILLMAR_ADMIN_PASSWORD, else asked for on the terminal. The
// database user and password come from the protected settings file, the
// current server profile's section first, as for the program itself; a
// server database is named "host/port:path". The letter precedents of the templates folder (the
// workstation's [Directories] TemplateDir, else "templates" beside the
// program's folder) are read in, so that a new office has letters to start
// from.
// A database on this computer is made in a private folder beside its name and
// given the name only when whole, so a run that is killed leaves nothing
// there; nothing is made where a file or a link already stands. A password
// that is blank (empty or spaces only) is refused.
#include "engine/shipped_precedents.h"
#include "platform/db/classic_engine.h"
#include "platform/db/firebird.h"
#include "platform/db/new_database_file.h"
#include "platform/db/schema.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/path_mapping.h"
#include "platform/ini/protected_settings.h"
#include "platform/security/password.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {

QString readHidden(const char* prompt)
{
    std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    return QString::fromStdString(line);
}

int usage()
{
    std::fprintf(stderr, "usage: quillmar-createdb DATABASE [--admin-password-file FILE] [--templates FOLDER]\n");
    std::fprintf(stderr, "       quillmar-createdb --archive PATH\n");
    return 2;
}

// The archive database the archive commands move finished files into.
int createArchive(const QString& path)
{
    qm::db::ConnectParams p;
    p.database = path;
    try {
        const qm::DatabaseCredentials c = qm::ProtectedSettings().currentProfileCredentials();
        p.user = c.user;
        p.password = c.password;
    } catch (const qm::ProtectedSettingsError& e) {
        std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(e.text()));
        return 1;
    }
    QString engineError;
    if (!qm::db::startEmbeddedEngine(&engineError)) {
        std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(engineError));
        return 1;
    }
    try {
        qm::db::createArchiveDatabase(p)->detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Created the archive database %s\n", qPrintable(path));
    return 0;
}

// The templates folder the new office's precedents come from.
QString templateFolder(const QString& given)
{
    if (!given.isEmpty())
        return given;
    const QString stored =
        qm::IniFile(qm::iniPath(QStringLiteral("QUILLMAR.INI"))).readString(QStringLiteral("Directories"),
                                                                            QStringLiteral("TemplateDir"));
    if (!stored.trimmed().isEmpty()) {
        const QString local = qm::localPath(stored.trimmed());
        return local.isEmpty() ? stored.trimmed() : local;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../templates"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--archive"))
        return args.size() == 2 ? createArchive(args[1]) : usage();
    QString database;
    QString passwordFile;
    QString templates;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--admin-password-file") && i + 1 < args.size())
            passwordFile = args[++i];
        else if (args[i] == QLatin1String("--templates") && i + 1 < args.size())
            templates = args[++i];
        else if (args[i].startsWith(QLatin1String("--")))
            return usage();
        else if (database.isEmpty())
            database = args[i];
        else
            return usage();
    }
    if (database.isEmpty())
        return usage();

    QString admin;
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Cannot read the password file %s\n", qPrintable(passwordFile));
            return 1;
        }
        QByteArray line = f.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        admin = QString::fromUtf8(line);
    } else if (qEnvironmentVariableIsSet("QUILLMAR_ADMIN_PASSWORD")) {
        admin = qEnvironmentVariable("QUILLMAR_ADMIN_PASSWORD");
    } else {
        admin = readHidden("Password for the user Administrator: ");
        if (readHidden("Type it again: ") != admin) {
            std::fprintf(stderr, "The two passwords differ; nothing was created.\n");
            return 1;
        }
    }
    if (qm::security::isBlankPassword(admin)) {
        std::fprintf(stderr, "%s; nothing was created.\n", qPrintable(qm::security::kBlankPasswordRefused));
        return 1;
    }

    qm::db::NewOfficeOptions o;
    o.path = database;
    o.adminPassword = admin;
    o.version = QStringLiteral(QUILLMAR_VERSION);
    try {
        const qm::DatabaseCredentials c = qm::ProtectedSettings().currentProfileCredentials();
        o.user = c.user;
        o.password = c.password;
    } catch (const qm::ProtectedSettingsError& e) {
        std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(e.text()));
        return 1;
    }
    // The office's engine root is made here when it is missing.
    QString engineError;
    if (!qm::db::startEmbeddedEngine(&engineError)) {
        std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(engineError));
        return 1;
    }
    // Made beside its name and given the name only when whole (schema,
    // CONTROL row, Administrator, precedents): a run killed part-way leaves
    // nothing under the name, and the next run starts afresh.
    std::optional<qm::db::NewDatabaseFile> file;
    if (!qm::db::isServerPath(database)) {
        file.emplace(database);
        if (!file->isValid()) {
            std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(file->error()));
            return 1;
        }
        o.path = file->workPath();
    }
    qm::letters::ShippedPrecedents shipped;
    const QString folder = templateFolder(templates);
    try {
        const qm::db::ConnectionPtr conn = qm::db::createOfficeDatabase(o);
        // The database stands without its precedents: a folder that cannot be
        // read is reported, and the office links its templates itself.
        {
            qm::db::Transaction tx(conn, qm::db::TxKind::Snapshot);
            shipped = qm::letters::importShippedPrecedents(tx, folder);
        }
        conn->detach();
        qm::db::creationStep("precedents");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\nNothing was created.\n", e.what());
        return 1;
    }
    if (file) {
        if (const auto error = file->putInPlace()) {
            std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(*error));
            return 1;
        }
    }
    std::printf("Created the office database %s\n", qPrintable(database));

    if (!shipped.decision.isDone())
        std::fprintf(stderr, "No letter precedents were read in: %s\n", qPrintable(shipped.decision.text));
    for (const QString& note : shipped.notes)
        std::fprintf(stderr, "Letter precedent left out: %s\n", qPrintable(note));
    if (!shipped.imported.isEmpty())
        std::printf("Letter precedents from %s: %s\n", qPrintable(QDir::cleanPath(folder)),
                    qPrintable(shipped.imported.join(QStringLiteral(", "))));
    return 0;
}
