/*
 * Builds one seeded office database per test program, lazily and under a mutex. Each TempDatabase
 * copies that file into its own temporary folder, attaches on construction and detaches on
 * destruction. Connection parameters come from the optional server, user and password.
 */
#include "support/temp_database.h"

#include "platform/db/schema.h"

#include <QFile>
#include <QMutex>

namespace qm::test {

namespace {
// One seeded database per test program; each test gets a copy of its file.
QString templatePath()
{
    static QTemporaryDir dir;
    static QString path;
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (path.isEmpty()) {
        const QString p = dir.filePath(QStringLiteral("template.fdb"));
        db::NewOfficeOptions o;
        o.path = p;
        o.adminPassword = kAdminPassword;
        o.version = QStringLiteral(QUILLMAR_VERSION);
        // The creating connection is detached so the template is closed before any copy of it is
        // taken.
        db::createOfficeDatabase(o)->detach();
        path = p;
    }
    return path;
}
} // namespace

TempDatabase::TempDatabase() : TempDatabase(QString(), QString(), QString()) {}

TempDatabase::TempDatabase(const QString& server, const QString& user, const QString& password)
    : m_server(server), m_user(user), m_password(password)
{
    m_path = m_dir.filePath(QStringLiteral("office.fdb"));
    QFile::copy(templatePath(), m_path);
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    m_conn = db::Connection::attach(params());
}

TempDatabase::~TempDatabase()
{
    if (m_conn)
        m_conn->detach();
}

db::ConnectParams TempDatabase::params() const
{
    db::ConnectParams p;
    p.database = databaseName();
    // An empty user leaves the ConnectParams default in place, while the password is set even when
    // empty.
    if (!m_user.isEmpty())
        p.user = m_user;
    p.password = m_password;
    return p;
}

QString TempDatabase::databaseName() const
{
    return m_server.isEmpty() ? m_path : m_server + QLatin1Char(':') + m_path;
}

db::ConnectionPtr TempDatabase::attachAnother() const { return db::Connection::attach(params()); }

} // namespace qm::test
