#pragma once
// A database held by a process of the system's default engine (isql started
// without the office's engine settings): its mode takes the file for itself.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qm::test {

class OtherEngineHolder {
public:
    // Attaches isql to `database`; `why` says why it could not.
    OtherEngineHolder(const QString& database, QString* why);
    ~OtherEngineHolder();
    bool holds() const { return m_holds; }

private:
    QTemporaryDir m_lock;
    QProcess m_isql;
    bool m_holds = false;
};

} // namespace qm::test
