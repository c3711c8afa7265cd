#pragma once
// "Fix Database": checks or repairs one database file with a repair job,
// optionally copying the file first and shutting the database down around
// the job. The job's log shows as it runs and is kept in "backuplog.txt" of
// the upgrade folder, where the maintenance window's viewer reads it.
#include "maintenance/job_runner.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qm::maint {

class TextEditLogView;

class Tfrm_DatabaseFix : public QDialog {
    Q_OBJECT
public:
    // Takes its defaults from the current server profile of QUILLMAR.INI.
    explicit Tfrm_DatabaseFix(QWidget* parent);
    ~Tfrm_DatabaseFix() override;

    // The server profile the database and its protocol default to: the
    // profile's alias (for its credentials), Server, ServerPath and
    // ServerProtocol ("cpLocal", "cpTCP_IP", ...).
    void setServerProfile(const QString& alias, const QString& server, const QString& serverPath,
                          const QString& serverProtocol);
    // The folder "backuplog.txt" is written to (a stored path, mapped).
    void setUpgradeDir(const QString& upgradeDir);
    QString upgradeDir() const { return m_upgradeDir; }
    // Runs the job; the job's own RunJob unless a test sets another.
    using Runner = std::function<bool(TSchedule&)>;
    void setRunner(Runner runner);

    QLabel* lblProgress;
    QLabel* Label16;
    QTextEdit* Log;
    QPushButton* btnRepair;
    QPushButton* btn_Exit;
    QLineEdit* fDBName;
    QComboBox* fProtocol;
    QCheckBox* repCopy;
    QCheckBox* repShutDown;
    QCheckBox* chkRP[8];

    // Escape does not leave the dialog; Exit does.
    void reject() override;

public slots:
    void btnRepairClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a limbo listing: the transactions in limbo between the database
    // and the profile's archive database, each offered for the commit or
    // rollback its other side calls for; what was done goes into the log.
    void offerLimboResolution(const QString& dbName, unsigned char protocol, const QString& user,
                              const QString& password);
    // Copies the database to a name the user chose; false when the user
    // then chose to stop.
    bool copyDatabase(const QString& source, const QString& destination);
    std::unique_ptr<TextEditLogView> m_logView;
    Runner m_runner;
    QString m_alias;
    QString m_upgradeDir;
    bool m_exiting = false;
};

} // namespace qm::maint
