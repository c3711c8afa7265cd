// quillmar-createdb: makes and seeds a new office database.
//   quillmar-createdb DATABASE [--admin-password-file FILE]
//   quillmar-createdb --archive PATH   (an empty archive database instead)
// The Administrator's password is the first line of the file (without its
// line end; blanks at either end are part of it), else the environment
// variable QUILLMAR_ADMIN_PASSWORD, else asked for on the terminal. The
// database user and password come from the protected settings file, as for
// the program itself.
#include "platform/db/classic_engine.h"
#include "platform/db/schema.h"
#include "platform/ini/protected_settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <iostream>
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
    std::fprintf(stderr, "usage: quillmar-createdb DATABASE [--admin-password-file FILE]\n");
    std::fprintf(stderr, "       quillmar-createdb --archive PATH\n");
    return 2;
}

// The archive database the archive commands move finished files into.
int createArchive(const QString& path)
{
    qm::db::ConnectParams p;
    p.database = path;
    try {
        const qm::DatabaseCredentials c = qm::ProtectedSettings().databaseCredentials();
        p.user = c.user;
        p.password = c.password;
    } catch (const qm::ProtectedSettingsError& e) {
        std::fprintf(stderr, "%s\nNothing was created.\n", qPrintable(e.text()));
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("--archive"))
        return args.size() == 2 ? createArchive(args[1]) : usage();
    QString database;
    QString passwordFile;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--admin-password-file") && i + 1 < args.size())
            passwordFile = args[++i];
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
    if (admin.isEmpty()) {
        std::fprintf(stderr, "The Administrator's password cannot be empty; nothing was created.\n");
        return 1;
    }

    qm::db::NewOfficeOptions o;
    o.path = database;
    o.adminPassword = admin;
    o.version = QStringLiteral(QUILLMAR_VERSION);
    try {
        const qm::DatabaseCredentials c = qm::ProtectedSettings().databaseCredentials();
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
    try {
        auto conn = qm::db::createOfficeDatabase(o);
        conn->detach();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("Created the office database %s\n", qPrintable(database));
    return 0;
}
