/*
 * Starts isql-fb against a database under the system Firebird root, with a lock folder of its own,
 * and keeps it attached until the object is destroyed. The constructor sends a query and waits for
 * its marker line to know the attachment took. The destructor asks isql to quit and kills it if it
 * does not end.
 */
#include "support/other_engine.h"

#include <QFileInfo>

namespace qm::test {

OtherEngineHolder::OtherEngineHolder(const QString& database, QString* why)
{
    const QString systemRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
    if (!QFileInfo::exists(systemRoot + QStringLiteral("/firebird.conf"))) {
        *why = QStringLiteral("the system's Firebird root is not installed");
        return;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), systemRoot);
    // FIREBIRD_LOCK points at a temporary folder owned by this object, so isql does not share the
    // test program's lock table.
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_lock.path());
    env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
    m_isql.setProcessEnvironment(env);
    m_isql.setProcessChannelMode(QProcess::MergedChannels);
    m_isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), database});
    if (!m_isql.waitForStarted()) {
        *why = QStringLiteral("isql-fb did not start");
        return;
    }
    m_isql.write("SELECT 'HELD' FROM RDB$DATABASE;\n");
    QByteArray out;
    // Makes at most 100 waits of up to 100 ms each, stopping early once the marker line appears or
    // isql exits.
    for (int i = 0; i < 100 && !out.contains("\nHELD") && m_isql.state() == QProcess::Running; ++i) {
        m_isql.waitForReadyRead(100);
        out += m_isql.readAll();
    }
    m_holds = out.contains("\nHELD");
    if (!m_holds)
        *why = QStringLiteral("isql did not attach: ") + QString::fromLocal8Bit(out);
}

OtherEngineHolder::~OtherEngineHolder()
{
    if (m_isql.state() == QProcess::NotRunning)
        return;
    m_isql.write("QUIT;\n");
    m_isql.closeWriteChannel();
    if (!m_isql.waitForFinished(10000)) {
        m_isql.kill();
        m_isql.waitForFinished();
    }
}

} // namespace qm::test
