#pragma once
// "Backup Quillmar Database" and "Restore the Fenwold Database": the two
// windows gather the files, protocol and options, run one backup or restore
// (maintenance/backup_jobs.h) and show its log, which is kept in
// "backuplog.txt" of the upgrade folder.
#include "maintenance/backup_jobs.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace qm::maint {

class TextEditLogView;


// Shared frame of the two windows: note, two file names, protocol, seven
// options, the BEGIN and Exit buttons, progress line and log.
class JobWindow : public QDialog {
    Q_OBJECT
public:
    ~JobWindow() override;
    QLabel* lblProgress = nullptr;
    QTextEdit* Log = nullptr;
    QPushButton* btn_Exit = nullptr;
    void reject() override; // Escape does not leave; Exit does

protected:
    JobWindow(const JobWindowContext& context, QWidget* parent);
    // A file name field; a double click offers the files of `filter`.
    QLineEdit* addName(const QString& objectName, const QString& caption, const QString& filter);
    QComboBox* addProtocol(const QString& objectName);
    QCheckBox* addCheck(const QString& objectName, const QString& caption, bool ticked);
    QPushButton* addButtons(const QString& objectName, const QString& caption);
    // Runs `job` with this window's log, saves the log and shows the outcome.
    void runWithLog(const std::function<JobOutcome()>& job);
    // Widens the file names to show their whole text (a connection string
    // names the server before the path).
    void fitNames();
    bool eventFilter(QObject* watched, QEvent* event) override;

    JobWindowContext m_context;
    std::unique_ptr<TextEditLogView> m_logView;
    QWidget* m_fields = nullptr;
    QList<QLineEdit*> m_names;
    bool m_exiting = false;
};

class Tfrm_Backup : public JobWindow {
    Q_OBJECT
public:
    Tfrm_Backup(const JobWindowContext& context, QWidget* parent = nullptr);
    QLineEdit* DBName;
    QLineEdit* BackupName;
    QCheckBox* bkShutDown;
    QComboBox* bProtocol;
    QCheckBox* chkBK[7];
    QPushButton* btnBackup;
    void btnBackupClick();
};

class Tfrm_Restore : public JobWindow {
    Q_OBJECT
public:
    Tfrm_Restore(const JobWindowContext& context, QWidget* parent = nullptr);
    QLineEdit* rRestoreName;
    QLineEdit* rDBName;
    QCheckBox* rstCopy;
    QComboBox* rProtocol;
    QCheckBox* chkRS[7];
    QPushButton* btnRestore;
    void btnRestoreClick();
};

// The question a backup asks before shutting out the others.
QString shutdownQuestion(int others);

// Writes the lines to "backuplog.txt" of the upgrade folder (a stored path);
// throws std::runtime_error when the folder is not reachable or the file not written.
void saveBackupLog(const QString& upgradeDir, const QStringList& lines);

} // namespace qm::maint
