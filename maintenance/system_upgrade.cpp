/*
 * Brings the office database's schema and its CONTROL version columns up to the running program.
 * It takes a backup first, then does all the work in one snapshot transaction. If the commit's
 * answer is lost, it settles the outcome by rereading CURRENTDBVERSION. UpgradeEvents reacts to an
 * UpdateSource's callbacks, keeps the download flags and informs the user through the Prompter.
 * The source on this platform reports nothing newer and does not download. Two helpers read and
 * write LASTVERSIONDOWNLOADED for the events' hooks.
 */
#include "maintenance/system_upgrade.h"
#include "platform/db/lost_commits.h"

#include "platform/db/control_lock.h"
#include "platform/seams/prompter.h"
#include "platform/text/program_version.h"

#include <QVersionNumber>

namespace qm::maint {

const std::vector<DatabaseChange>& shippedDatabaseChanges()
{
    // The schema of this version is the first: no change to apply yet.
    static const std::vector<DatabaseChange> changes;
    return changes;
}

namespace {

// QVersionNumber compares segment by segment as numbers, so "1.10" ranks above "1.9".
QVersionNumber versionOf(const QString& text) { return QVersionNumber::fromString(normalizedVersion(text)); }

class NoUpdateSource : public UpdateSource {
public:
    // The check answers at once, within this call, through the no-update handler. That handler
    // clears DownloadInProgress and either reports being up to date or offers to download again.
    void checkForUpdate(UpgradeEvents& events) override { events.WebUpgradeNoUpdateAvailable(); }
    // Nothing went wrong: there is nothing to download here, and the user
    // is told where updates come from instead.
    void download(UpgradeEvents& events, const QString&) override
    {
        // Clearing the flag stops Timer1Timer from showing the download progress window.
        events.DownloadInProgress = false;
        Prompter::instance().information(QStringLiteral("No update server is set up for this system: updates are "
                                                        "installed with the system's own package tools"));
    }
};

} // namespace

std::unique_ptr<UpdateSource> noUpdateSource() { return std::make_unique<NoUpdateSource>(); }

namespace {

// An upgrade whose commit lost its answer: CONTROL's database version tells
// whether it went in.
db::LostCommit lostUpgrade(const QString& programVersion)
{
    // whether, wentIn, didNot and untold are the texts used to report each outcome of a lost
    // commit. committed decides which outcome actually happened.
    db::LostCommit c;
    c.whether = QStringLiteral("whether the upgrade to Version: ") + programVersion + QStringLiteral(" was made");
    c.wentIn = QStringLiteral("Quillmar and its database have been upgraded to Version: ") + programVersion +
               QStringLiteral(" (the connection to the database server was lost after the upgrade was saved)");
    c.didNot = QStringLiteral("The upgrade failed, nothing was changed: the connection to the database server was "
                              "lost before it was saved");
    c.untold = QStringLiteral("The connection to the database server was lost before it answered whether the "
                              "upgrade to Version: ") +
               programVersion +
               QStringLiteral(" was made. Run Upgrade again once the server is back: it says so when the database "
                              "is at that version already");
    // programVersion is captured by value because the predicate may run after this function
    // returns. The upgrade counts as committed exactly when CURRENTDBVERSION, read in the given
    // transaction, equals programVersion.
    c.committed = [programVersion](db::Transaction& read, const db::TransactionIdentity&) {
        return sameVersion(db::readControlRow(read).value(QStringLiteral("CURRENTDBVERSION")).toString().trimmed(),
                           programVersion);
    };
    return c;
}

} // namespace

JobOutcome upgradeDatabase(const db::ConnectionPtr& office, const QString& programVersion,
                           const std::vector<DatabaseChange>& changes, const UpgradeBackup& backup)
{
    // The read is scoped so its transaction is committed and gone before the backup runs and the
    // write transaction starts.
    QVariantMap control;
    {
        db::Transaction read(office, db::TxKind::ReadCommitted);
        control = db::readControlRow(read);
        read.commit();
    }
    const QString exeVersion = control.value(QStringLiteral("CURRENTEXEVERSION")).toString().trimmed();
    const QString dbVersion = control.value(QStringLiteral("CURRENTDBVERSION")).toString().trimmed();
    // When both columns already match the program, nothing is done and success is reported without
    // taking a backup.
    if (sameVersion(exeVersion, programVersion) && sameVersion(dbVersion, programVersion))
        return {true, QStringLiteral("Quillmar and its database are already at Version: ") + programVersion};
    // A database newer than the program is refused before any backup or change.
    if (versionOf(dbVersion) > versionOf(programVersion))
        return {false, QStringLiteral("The database is at Version: ") + dbVersion +
                           QStringLiteral(", later than this program; please install the later program")};

    // The backup runs only after both checks pass. If it fails, the function returns before any
    // transaction is opened.
    const JobOutcome saved = backup();
    if (!saved.ok)
        return {false, QStringLiteral("The backup before the upgrade failed, nothing was changed: ") + saved.text};

    // A single snapshot transaction, so the schema changes and the CONTROL update commit or fail
    // together.
    db::Transaction tx(office, db::TxKind::Snapshot);
    try {
        for (const DatabaseChange& c : changes) {
            const QVersionNumber v = versionOf(c.version);
            // Only changes newer than the database and no newer than the program are run. For
            // example, with the database at 1.2 and the program at 1.4, changes tagged 1.2, 1.3,
            // 1.4 and 1.5 run only 1.3 and 1.4, in list order.
            if (v <= versionOf(dbVersion) || v > versionOf(programVersion))
                continue;
            for (const QString& s : c.statements)
                db::exec(tx, s);
        }
        // PREVIOUSVERSION receives the old executable version, not the old database version.
        db::exec(tx,
                 QStringLiteral("UPDATE CONTROL SET PREVIOUSVERSION = ?, CURRENTEXEVERSION = ?, "
                                "CURRENTDBVERSION = ?"),
                 {exeVersion, programVersion, programVersion});
        const db::LostCommit lost = lostUpgrade(programVersion);
        // When the commit's answer is lost, the outcome is asked again on a new attachment. The
        // result is successful only if the settled text is wentIn. If nothing was settled, the
        // untold text is returned as a failure.
        if (!db::commitTracked(tx, lost)) {
            // Asked at once on a new attachment.
            const QStringList told = db::settleLostCommitsAgain(office);
            const QString text = told.isEmpty() ? lost.untold : told.first();
            return {text == lost.wentIn, text};
        }
    } catch (const std::exception& e) {
        // Any exception from the changes or the CONTROL update rolls the transaction back. The
        // database error text is appended to the failure message.
        tx.rollbackQuietly();
        return {false, QStringLiteral("The upgrade failed, nothing was changed: ") + db::errorText(e)};
    }
    return {true, QStringLiteral("Quillmar and its database have been upgraded to Version: ") + programVersion};
}

void UpgradeEvents::WebUpgradeUpdateAvailable(const QString& version)
{
    // Clears the download flag, so Timer1Timer stops showing progress.
    DownloadInProgress = false;
    AvailableVersion = version;
    // After the user asked to download again, no message is shown here.
    if (DownloadAgain)
        return;
    const QString last = lastVersionDownloaded ? lastVersionDownloaded() : QString();
    // Without a hook, last is empty. So the "now available" message is shown unless
    // AvailableVersion is empty too.
    if (last != AvailableVersion)
        Prompter::instance().information(QStringLiteral("Quillmar Version: [") + AvailableVersion +
                                         QStringLiteral("] is now available!, please click on the (Download Latest "
                                                        "Version of Quillmar Icon)!"));
    else
        Prompter::instance().information(QStringLiteral("You have already downloaded Version: [") + AvailableVersion +
                                         QStringLiteral("], please click on the (Upgrade Quillmar and Database Icon)!"));
}

void UpgradeEvents::WebUpgradeNoUpdateAvailable()
{
    DownloadInProgress = false;
    // DownloadAgain is reset here and set only by a Yes answer below.
    DownloadAgain = false;
    if (!UpdateAlreadyDownloaded) {
        Prompter::instance().information(
            QStringLiteral("You are on the lastest version of Quillmar available, no need to upgrade"));
        return;
    }
    if (Prompter::instance().message(QStringLiteral("You have already downloaded the lastest version of Quillmar "
                                                    "available, Download again?"),
                                     MsgType::Confirmation, BtnYes | BtnNo) == BtnYes)
        DownloadAgain = true;
}

void UpgradeEvents::WebUpgradeDownloadProgress(int percent, const QString& status)
{
    // Only status texts containing "Transferred" move the gauge. Other statuses, and a missing
    // gauge hook, are ignored.
    if (status.contains(QStringLiteral("Transferred")) && setGauge)
        setGauge(percent);
}

void UpgradeEvents::WebUpgradeDownloadComplete(const QString& updateName)
{
    DownloadInProgress = false;
    // Records AvailableVersion, which was set by an earlier WebUpgradeUpdateAvailable. If there
    // was none, it is empty.
    if (recordDownloadedVersion)
        recordDownloadedVersion(AvailableVersion);
    Prompter::instance().information(QStringLiteral("The Quillmar Update (") + updateName +
                                     QStringLiteral(") has been successfully downloaded!, please click on (Upgrade "
                                                    "Quillmar and Database) Icon!"));
}

void UpgradeEvents::WebUpgradeError(const QString& text)
{
    DownloadInProgress = false;
    Prompter::instance().message(text, MsgType::Error, BtnOk);
}

void UpgradeEvents::Timer1Timer()
{
    // Does nothing unless a download is flagged and a progress hook is set.
    if (!DownloadInProgress || !showProgressWindow)
        return;
    try {
        showProgressWindow();
    } catch (...) {
        // Showing the progress is no reason to stop the download.
    }
}

QString readLastVersionDownloaded(const db::ConnectionPtr& office)
{
    db::Transaction tx(office, db::TxKind::ReadCommitted);
    // Trimmed so that padding in the column does not affect the comparison with AvailableVersion.
    const QString v =
        db::queryValue(tx, QStringLiteral("SELECT LASTVERSIONDOWNLOADED FROM CONTROL")).toString().trimmed();
    tx.commit();
    return v;
}

void writeLastVersionDownloaded(const db::ConnectionPtr& office, const QString& version)
{
    db::Transaction tx(office, db::TxKind::Snapshot);
    // The statement has no WHERE clause, so it sets the column in every CONTROL row.
    db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTVERSIONDOWNLOADED = ?"), {version});
    tx.commit();
}

} // namespace qm::maint
