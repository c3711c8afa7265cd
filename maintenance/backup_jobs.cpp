#include "maintenance/backup_jobs.h"

#include "platform/db/connection_string.h"
#include "platform/db/restore_leftovers.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/stop_at_step.h"
#include "platform/security/folder_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::maint {

JobRunner defaultJobRunner()
{
    return [](TSchedule& job) { return job.RunJob(); };
}

QString reachableFile(const QString& entry)
{
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    if (p.server != GetLocalComputerName() && !serverIsThisComputer(p.server))
        return {};
    const QString local = localPath(p.path);
    if (local.isEmpty() || !QFileInfo(QFileInfo(local).absolutePath()).isDir())
        return {};
    return local;
}

QString entryOnServer(const QString& typed, unsigned char protocol, const QString& server)
{
    const QString text = typed.trimmed();
    if (protocol != ProtocolTCP || server.trimmed().isEmpty() || text.isEmpty())
        return text;
    if (!parseJobPath(text, QString()).server.isEmpty())
        return text; // names its server already
    return server.trimmed() + QLatin1Char(':') + text;
}

bool databaseThere(const QString& entry, unsigned char protocol, const QString& user, const QString& password)
{
    if (const QString file = reachableFile(entry); !file.isEmpty())
        return QFileInfo(file).isFile();
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    try {
        return databaseExists(serviceLocation(p.server, p.path, user, protocol, password));
    } catch (const std::exception&) {
        return false;
    }
}

QString archiveBackupEntry(const QString& backupEntry) { return siblingEntry(backupEntry, QStringLiteral("ARCHIVE")); }

unsigned backupFileMode(const QString& databaseFile)
{
    unsigned mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (!databaseFile.isEmpty() && ::stat(QFile::encodeName(databaseFile).constData(), &st) == 0)
        mode &= static_cast<unsigned>(st.st_mode);
    return mode;
}

bool restrictBackupFile(const QString& file, const QString& databaseFile, QString* error)
{
    if (::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(backupFileMode(databaseFile))) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool createPrivateFile(const QString& file) { return !security::createNewFile(file, {}); }

namespace {

// A new file at the name, made where nothing stands (a link there is never
// followed), readable as `mode` allows.
int openPrivateFile(const QString& file, unsigned mode)
{
    return ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

std::function<void(const char*)>& stepHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}

void crashPoint(const char* step)
{
    if (stepHook())
        stepHook()(step);
    stopAtStep(kBackupCrashVariable, step);
}

} // namespace

void setBackupStepHook(std::function<void(const char*)> hook) { stepHook() = std::move(hook); }

namespace {

// Anything at the name, a link (dangling or not) included.
bool standsAt(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isPlainFile(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString linkRefusal(const QString& path)
{
    return QStringLiteral("Something other than a file (a link) stands at %1, where Quillmar would write: nothing was "
                          "written through it and nothing was restored. Remove it (it is not Quillmar's) and begin "
                          "the restore again.")
        .arg(path);
}

// Keeps the lines a job writes to its log, passing them on to the window's view.
class LogTee : public JobLogView {
public:
    LogTee() : m_inner(LogView) { LogView = this; }
    ~LogTee() override { LogView = m_inner; }
    void clear() override
    {
        if (m_inner)
            m_inner->clear();
    }
    void addLine(const QString& line) override
    {
        m_lines << line;
        if (m_inner)
            m_inner->addLine(line);
    }
    QStringList lines() const override { return m_inner ? m_inner->lines() : m_lines; }
    QStringList m_lines;

private:
    JobLogView* m_inner;
};

// The folder of a local path (empty for a path out of this computer's reach).
QString folderOf(const QString& localFile) { return localFile.isEmpty() ? QString() : QFileInfo(localFile).absolutePath(); }

QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral(". ") + reason;
}

// The tag of a run's new file beside the one it replaces: "new." and
// eight letters or digits, fresh for each run, so that nothing another user
// put at a fixed name stops the backups.
constexpr int kFreshLetters = 8;

QString freshNewEntry(const QString& entry)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag = QStringLiteral("new.");
    for (int i = 0; i < kFreshLetters; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
    return siblingEntry(entry, tag);
}

// The new files earlier runs left beside the local `file` (cut off before
// their swap): plain files of this user, named as freshNewEntry names them.
QStringList leftNewFiles(const QString& file)
{
    const QString marker = QStringLiteral("@@fresh@@");
    const QString name = siblingEntry(QFileInfo(file).fileName(), QStringLiteral("new.") + marker);
    const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(name).replace(
            QRegularExpression::escape(marker), QStringLiteral("[a-z0-9]{%1}").arg(kFreshLetters))));
    QStringList found;
    const QDir folder = QFileInfo(file).absoluteDir();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st {};
        const QString path = folder.filePath(entry);
        if (pattern.match(entry).hasMatch() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            found << path;
    }
    return found;
}

// Once a run has put its files in place, what cut-off runs before it left
// beside them goes (a run still writing beside them has touched its file since).
void removeLeftNewFiles(const QString& file, const QDateTime& runStarted)
{
    if (file.isEmpty())
        return;
    for (const QString& left : leftNewFiles(file))
        if (QFileInfo(left).lastModified() < runStarted)
            QFile::remove(left);
}

using security::putFileInPlace;

QString stampNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")); }

db::ConnectParams entryParams(const QString& entry, unsigned char protocol, const QString& user, const QString& password)
{
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    const ServiceLocation loc = serviceLocation(p.server, p.path, user, protocol, password);
    db::ConnectParams params;
    params.database = loc.target.server.isEmpty() ? loc.database : loc.target.server + QLatin1Char(':') + loc.database;
    params.user = user;
    params.password = password;
    return params;
}

} // namespace

bool copyToPrivateFile(const QString& source, const QString& destination, QString* error)
{
    // Only its owner may read the copy: it holds every client and password hash.
    const auto failed = security::copyIntoFile(source, destination, security::FolderFile::Mode::CreateNew,
                                               security::FileAccess::OwnerOnly);
    if (failed && error)
        *error = *failed;
    return !failed;
}

QString plainFailureReason(const QStringList& log, const QString& folder)
{
    const QString text = log.join(QLatin1Char('\n'));
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return QStringLiteral("The folder %1 does not exist.").arg(folder);
    if (text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("disk full"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("disk space exhausted"), Qt::CaseInsensitive))
        return QStringLiteral("There is no room left on the disk that holds %1.").arg(folder);
    if (text.contains(QString::fromLocal8Bit(std::strerror(EACCES)), Qt::CaseInsensitive) ||
        text.contains(QString::fromLocal8Bit(std::strerror(EROFS)), Qt::CaseInsensitive) ||
        (!folder.isEmpty() && ::access(QFile::encodeName(folder).constData(), W_OK) != 0))
        return QStringLiteral("There is no permission to write in %1.").arg(folder);
    return {};
}

namespace {

// A backup written beside its old one, not yet in its place.
struct WrittenBackup {
    JobOutcome outcome;
    QString newFile;   // local file of the new backup; empty when written in place
    QString finalFile; // local file it replaces; empty when out of reach
    // Whether a backup stood at its name before: yes, no, or unknown (a
    // server's folder out of this computer's reach).
    std::optional<bool> hadPrevious;
};

QString backupFailed(std::optional<bool> hadPrevious)
{
    if (!hadPrevious)
        return QStringLiteral("The backup failed, any previous backup is unchanged");
    return *hadPrevious ? QStringLiteral("The backup failed, the previous backup is unchanged")
                        : QStringLiteral("The backup failed, no backup was made");
}

WrittenBackup writeBackup(const BackupRequest& r, const JobRunner& runner)
{
    WrittenBackup w;
    w.finalFile = reachableFile(r.backupFile);
    // Where this computer reaches the backup's folder the service writes a
    // new file, which replaces the old one only once it is whole.
    if (w.finalFile.isEmpty()) {
        // A local folder that is not there is said plainly.
        if (r.protocol == ProtocolLocal) {
            const QString local = localPath(parseJobPath(r.backupFile, GetLocalComputerName()).path);
            if (!local.isEmpty() && !QFileInfo(QFileInfo(local).absolutePath()).isDir()) {
                w.hadPrevious = false;
                w.outcome = {false, withReason(backupFailed(false), plainFailureReason({}, folderOf(local)))};
                return w;
            }
        }
    } else {
        w.hadPrevious = isPlainFile(w.finalFile);
    }
    const QString failed = backupFailed(w.hadPrevious);
    const QString folder = folderOf(w.finalFile);
    const QString entry = w.finalFile.isEmpty() ? r.backupFile : freshNewEntry(r.backupFile);
    w.newFile = w.finalFile.isEmpty() ? QString() : reachableFile(entry);
    // The embedded engine writes the backup in this process: the file is made
    // readable by its owner only before a byte of the books goes into it.
    if (!w.newFile.isEmpty() && r.protocol == ProtocolLocal && !createPrivateFile(w.newFile)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        w.outcome = {false, withReason(failed, plainFailureReason({why}, folder).isEmpty()
                                                   ? QStringLiteral("The backup %1 could not be created: %2.").arg(w.newFile, why)
                                                   : plainFailureReason({why}, folder))};
        return w;
    }

    TSchedule job;
    job.JobType = TSchedule::Backup;
    job.setJobName(r.jobName);
    if (!job.setFileName(1, r.database) || !job.setFileName(2, entry)) {
        if (!w.newFile.isEmpty())
            QFile::remove(w.newFile);
        w.outcome = {false, QStringLiteral("The file name is longer than %1 characters.").arg(TSchedule::kFileNameLength)};
        return w;
    }
    job.setDbUserName(r.user);
    job.setDbPassword(r.password);
    job.setJobProtocol(r.protocol);
    for (int i = 1; i <= 7; ++i)
        job.setJobOption(i, r.options[static_cast<size_t>(i - 1)]);
    job.ShutdownAroundJob = r.shutdown;
    job.WriteLogFile = true;
    LogTee log;
    const bool ran = runner(job);
    if (!ran || (!w.newFile.isEmpty() && QFileInfo(w.newFile).size() == 0)) {
        // The reason is read before the unfinished file gives its room back.
        const QString reason = plainFailureReason(log.m_lines, folder);
        if (!w.newFile.isEmpty())
            QFile::remove(w.newFile);
        w.outcome = {false, withReason(failed, reason)};
        return w;
    }
    if (!w.newFile.isEmpty()) {
        QString error;
        if (!restrictBackupFile(w.newFile, reachableFile(r.database), &error)) {
            // A server's backup belongs to the server's account: say so rather
            // than leave it readable unnoticed.
            LogLine(QStringLiteral("The backup %1 could not be made readable by its owner only: %2")
                        .arg(w.finalFile, error));
        }
    }
    w.outcome = {true, QStringLiteral("The backup has completed successfully"), 1};
    return w;
}

JobOutcome putInPlace(const WrittenBackup& w)
{
    if (!w.newFile.isEmpty() && !putFileInPlace(w.newFile, w.finalFile))
        return {false, QStringLiteral("The backup was written to %1 but could not replace %2").arg(w.newFile, w.finalFile)};
    return w.outcome;
}

// ----- the set file: "<backup>.set"
const QString kSetHeader = QStringLiteral("Quillmar backup set");

struct SetFile {
    QString mark;
    QDateTime moment;
    struct Entry {
        qint64 size = -1;
        QByteArray digest;
    };
    QHash<QString, Entry> files; // by file name
};

QByteArray digestOf(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return {};
    return h.result().toHex();
}

std::optional<SetFile> readSetFile(const QString& path)
{
    // Only the office's own: a set file another user could write would vouch
    // for backups that do not belong together.
    const std::optional<QByteArray> bytes = security::readTrustedFile(path, 1 << 16);
    if (!bytes)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(*bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty() || lines.first() != kSetHeader)
        return std::nullopt;
    SetFile set;
    for (const QString& line : lines.mid(1)) {
        if (line.startsWith(QLatin1String("mark ")))
            set.mark = line.mid(5).trimmed();
        else if (line.startsWith(QLatin1String("moment ")))
            set.moment = QDateTime::fromString(line.mid(7).trimmed(), Qt::ISODate);
        else if (line.startsWith(QLatin1String("file "))) {
            const QStringList parts = line.mid(5).split(QLatin1Char(' '));
            if (parts.size() < 3)
                continue;
            SetFile::Entry e;
            e.size = parts[0].toLongLong();
            e.digest = parts[1].toLatin1();
            set.files.insert(parts.mid(2).join(QLatin1Char(' ')), e);
        }
    }
    if (set.mark.isEmpty())
        return std::nullopt;
    return set;
}

bool writeSetFile(const QString& path, const QString& mark, const QDateTime& moment,
                  const QList<QPair<QString, QString>>& files, QString* error)
{
    // files: (final file name, local file holding its bytes now)
    QString text = kSetHeader + QStringLiteral("\nmark %1\nmoment %2\n").arg(mark, moment.toString(Qt::ISODate));
    for (const auto& [name, local] : files)
        text += QStringLiteral("file %1 %2 %3\n")
                    .arg(QFileInfo(local).size())
                    .arg(QString::fromLatin1(digestOf(local)), QFileInfo(name).fileName());
    if (isPlainFile(path))
        QFile::remove(path);
    const auto failed = security::createNewFile(path, text.toUtf8());
    if (failed && error)
        *error = *failed;
    return !failed;
}

bool matches(const SetFile& set, const QString& file, QHash<QString, QByteArray>& digests)
{
    const auto it = set.files.constFind(QFileInfo(file).fileName());
    if (it == set.files.cend() || it->size != QFileInfo(file).size())
        return false;
    if (!digests.contains(file))
        digests.insert(file, digestOf(file));
    return digests.value(file) == it->digest;
}

} // namespace

JobOutcome runBackup(const BackupRequest& r, const JobRunner& runner)
{
    const QDateTime started = QDateTime::currentDateTime();
    const WrittenBackup w = writeBackup(r, runner);
    if (!w.outcome.ok)
        return w.outcome;
    const JobOutcome done = putInPlace(w);
    if (done.ok)
        removeLeftNewFiles(w.finalFile, started);
    return done;
}

QString backupSetEntry(const QString& backupEntry) { return backupEntry + QStringLiteral(".set"); }

BackupSetCheck checkBackupSet(const QString& liveBackup)
{
    BackupSetCheck check;
    const QString archiveBackup = archiveBackupEntry(liveBackup);
    QHash<QString, QByteArray> digests;
    std::optional<SetFile> liveSet;
    bool anySet = false;
    // A backup cut off between its swaps leaves the new set's file beside the old one.
    for (const QString& candidate : QStringList{backupSetEntry(liveBackup)} + leftNewFiles(backupSetEntry(liveBackup))) {
        const std::optional<SetFile> set = readSetFile(candidate);
        anySet = anySet || set.has_value();
        if (set && matches(*set, liveBackup, digests)) {
            liveSet = set;
            break;
        }
    }
    if (liveSet) {
        check.mark.mark = liveSet->mark;
        check.mark.moment = liveSet->moment;
    }
    if (!standsAt(archiveBackup)) {
        check.state = BackupSetCheck::State::NoArchiveBackup;
        return check;
    }
    if (liveSet && matches(*liveSet, archiveBackup, digests)) {
        check.state = BackupSetCheck::State::Together;
        return check;
    }
    check.state = BackupSetCheck::State::Apart;
    const QString why = !anySet ? QStringLiteral("nothing records that they were taken together")
                        : !liveSet ? QStringLiteral("the backup of the live database is not the one its set records "
                                                    "(a backup was cut off while it replaced them)")
                                   : QStringLiteral("they were taken at different moments (a backup was cut off "
                                                    "between them)");
    check.text = QStringLiteral("The backup of the archive database %1 does not belong with %2: %3. Restored together "
                                "they could bring back files marked \"Archived\" whose rows are in neither database.")
                     .arg(archiveBackup, liveBackup, why);
    return check;
}

namespace {

// Why a restore stops when the users cannot be counted: a connection to the
// server that was lost says so.
QString usersNotCounted(const std::exception& e)
{
    const auto* dbe = dynamic_cast<const db::DbError*>(&e);
    if (dbe && db::isConnectionLoss(*dbe))
        return dbe->text() + QStringLiteral(", nothing was restored");
    return QStringLiteral("The number of users in Quillmar cannot be counted, nothing was restored");
}

int othersAttachedTo(const LiveDatabase& live)
{
    if (!live.isTarget || !live.attachedUsers)
        return 0;
    return live.attachedUsers() - 1;
}

// A restore's new database, made and checked beside its target and not yet
// in its place.
struct PreparedRestore {
    RestoreRequest r;
    QString target;  // local file of the target; empty when out of reach
    QString entry;   // job path of the new database
    QString newFile; // its local file; empty when out of reach
    QString copyEntry;
    QString copy; // the dated name the old file gets
    QString unchanged;
    bool existed = false; // a database stood at the target before the restore
    bool needsSwap = false;

    // What this restore made goes again when it is not put in place: the
    // file beside the target, or the database it made on a server.
    void discard() const
    {
        if (!newFile.isEmpty()) {
            if (isPlainFile(newFile))
                QFile::remove(newFile);
            return;
        }
        try {
            db::Connection::attach(entryParams(entry, r.protocol, r.user, r.password))->dropDatabase();
        } catch (const std::exception&) {
            // Nothing was made, or it cannot be reached: nothing to take back.
        }
    }
    // The caller shows the outcome; "Schedule.log" keeps it beside the job's summary.
    JobOutcome fail(const QString& text) const
    {
        appendToScheduleLog({text});
        return {false, text};
    }
};

// Makes and checks the new database; `p.needsSwap` says whether it still has
// to take the target's place (putRestoreInPlace).
JobOutcome prepareRestore(const RestoreRequest& r, const LiveDatabase& live, const JobRunner& runner,
                          PreparedRestore& p)
{
    const QString unchanged = r.kind == db::DatabaseKind::Archive ? QStringLiteral("the archive database is unchanged")
                                                                   : QStringLiteral("the database is unchanged");
    auto othersAttached = [&] { return othersAttachedTo(live); };

    const QString target = reachableFile(r.database);
    // The live path must name the database file itself: a link there would
    // have the restore write wherever it points.
    if (!target.isEmpty() && standsAt(target) && !isPlainFile(target))
        return {false, QStringLiteral("%1 is not a database file (a link or a folder stands at its name): nothing "
                                      "was restored. Name the database file itself.")
                           .arg(target)};
    const bool exists = target.isEmpty() ? databaseThere(r.database, r.protocol, r.user, r.password) : standsAt(target);
    // "Replace" unticked: a database standing at the target is never overwritten.
    if (exists && !r.options[4])
        return {false, kReplaceUnticked.arg(target.isEmpty() ? r.database : target)};
    if (!target.isEmpty() && r.protocol == ProtocolLocal) {
        const QString backup = reachableFile(r.backupFile);
        if (!backup.isEmpty() && !QFileInfo(backup).isFile())
            return {false, QStringLiteral("The backup file %1 does not exist, nothing was restored").arg(backup)};
    }
    // No database there yet means nobody is attached to it: counting would
    // only fail to attach.
    try {
        if (const int others = exists ? othersAttached() : 0; others > 0)
            return {false, kRestoreOthersAttached.arg(others)};
    } catch (const std::exception& e) {
        return {false, usersNotCounted(e)};
    }

    const QString stamp = stampNow();
    // Beside a file this computer reaches, the new database gets a name of its
    // own; on a server out of reach it is made where it was asked for when no
    // database is there yet, else beside the one that is.
    QString entry;
    QString copyEntry;
    QString copy;
    if (!target.isEmpty()) {
        // A restore cut off earlier left its file: it stays, this one takes the next name.
        int n = 1;
        for (;; ++n) {
            const QString side = reachableFile(db::restoringEntry(r.database, n));
            if (!standsAt(side))
                break;
            if (!isPlainFile(side))
                return {false, linkRefusal(side)};
        }
        entry = db::restoringEntry(r.database, n);
        // The dated copy of the old file: a name nothing stands at.
        copyEntry = siblingEntry(r.database, QStringLiteral("before-restore-") + stamp);
        for (int k = 2; standsAt(reachableFile(copyEntry)); ++k) {
            if (!isPlainFile(reachableFile(copyEntry)))
                return {false, linkRefusal(reachableFile(copyEntry))};
            copyEntry = siblingEntry(r.database, QStringLiteral("before-restore-%1-%2").arg(stamp).arg(k));
        }
        copy = reachableFile(copyEntry);
    }
    else if (!exists)
        entry = r.database;
    else
        entry = siblingEntry(r.database, QStringLiteral("restored") + stamp);
    const QString newFile = target.isEmpty() ? QString() : reachableFile(entry);
    const QString folder = folderOf(target);
    p.r = r;
    p.target = target;
    p.existed = exists;
    p.entry = entry;
    p.newFile = newFile;
    p.copyEntry = copyEntry;
    p.copy = copy;
    p.unchanged = unchanged;

    TSchedule job;
    job.JobType = TSchedule::Restore;
    job.setJobName(QStringLiteral("RESTORE OPERATION"));
    if (!job.setFileName(1, r.backupFile) || !job.setFileName(2, entry))
        return {false, QStringLiteral("The file name is longer than %1 characters.").arg(TSchedule::kFileNameLength)};
    job.setDbUserName(r.user);
    job.setDbPassword(r.password);
    job.setJobProtocol(r.protocol);
    for (int i = 1; i <= 7; ++i)
        job.setJobOption(i, r.options[static_cast<size_t>(i - 1)]);
    // The new file's name is free: nothing there may be replaced (were a
    // database there after all, the service refuses instead of overwriting it).
    job.setJobOption(5, false);
    // The embedded engine makes the new file in this process: it is made here
    // first, afresh and never through a link, with the mode of the file it
    // replaces, and the service writes over that empty file.
    if (!newFile.isEmpty() && r.protocol == ProtocolLocal) {
        struct stat st {};
        const unsigned mode = exists && ::stat(QFile::encodeName(target).constData(), &st) == 0
                                  ? static_cast<unsigned>(st.st_mode & 0660) | S_IRUSR | S_IWUSR
                                  : S_IRUSR | S_IWUSR;
        const int fd = openPrivateFile(newFile, mode);
        if (fd < 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            const QString reason = plainFailureReason({why}, folder);
            return {false, withReason(QStringLiteral("The restore failed, ") + unchanged,
                                      reason.isEmpty() ? QStringLiteral("%1 could not be made: %2.").arg(newFile, why)
                                                       : reason)};
        }
        ::fchmod(fd, static_cast<mode_t>(mode));
        ::close(fd);
        job.setJobOption(5, true);
    }
    job.ShutdownAroundJob = false; // nobody uses the new file yet
    auto discard = [&] { p.discard(); };
    auto fail = [&](const QString& text) { return p.fail(text); };
    {
        LogTee log;
        if (!runner(job) || (!newFile.isEmpty() && !isPlainFile(newFile)) ||
            (!newFile.isEmpty() && QFileInfo(newFile).size() == 0)) {
            const QString reason = plainFailureReason(log.m_lines, folder);
            discard();
            return fail(withReason(QStringLiteral("The restore failed, ") + unchanged, reason));
        }
    }

    // The new database takes the place of nothing until it is known whole.
    QStringList counts;
    try {
        db::ConnectParams p = entryParams(entry, r.protocol, r.user, r.password);
        counts = db::checkDatabaseFile(p, r.kind);
        // The mark of this restore goes in with it: a start can then tell
        // whether the live and archive databases were put in place together.
        db::SetMark mark = r.mark;
        if (mark.mark.isEmpty())
            mark.mark = db::newRestoreMark();
        if (mark.source.isEmpty())
            mark.source = r.backupFile;
        p.dialect = r.kind == db::DatabaseKind::Office ? 1 : 3;
        const db::ConnectionPtr c = db::Connection::attach(p);
        try {
            db::writeSetMark(c, mark);
        } catch (...) {
            c->detach();
            throw;
        }
        c->detach();
    } catch (const std::exception& e) {
        discard();
        return fail(QStringLiteral("The restored database is not whole (%1), it was not put in place: ")
                        .arg(db::errorText(e)) +
                    unchanged);
    }
    QStringList checked{QStringLiteral("Restored database checked: %1").arg(parseJobPath(entry, {}).displayName)};
    checked << counts;
    for (const QString& line : checked)
        LogLine(line);
    if (job.WriteLogFile)
        appendToScheduleLog(checked);

    if (target.isEmpty()) {
        if (!exists)
            return {true, QStringLiteral("The restore has completed successfully, the database %1 was made on its "
                                         "server")
                              .arg(r.database)};
        return {true, QStringLiteral("The database file cannot be reached from this computer: the backup was "
                                     "restored to %1. Ask your server's administrator to put it in place of %2.")
                          .arg(entry, r.database)};
    }

    p.needsSwap = true;
    return {true, QString()};
}

// Puts a prepared restore's new database in the target's place.
JobOutcome putRestoreInPlace(const PreparedRestore& p, const LiveDatabase& live)
{
    const RestoreRequest& r = p.r;
    const QString& target = p.target;
    const QString& newFile = p.newFile;
    const QString& copy = p.copy;
    const QString& copyEntry = p.copyEntry;
    const QString& unchanged = p.unchanged;
    auto othersAttached = [&] { return othersAttachedTo(live); };
    auto discard = [&] { p.discard(); };
    auto fail = [&](const QString& text) { return p.fail(text); };
    // Someone may have come in while the restore ran.
    try {
        if (const int others = p.existed ? othersAttached() : 0; others > 0) {
            discard();
            return fail(kRestoreOthersAttached.arg(others));
        }
    } catch (const std::exception& e) {
        discard();
        return fail(usersNotCounted(e));
    }
    const JobPath where = parseJobPath(r.database, GetLocalComputerName());
    const bool present = standsAt(target);
    if (present && !isPlainFile(target)) {
        discard();
        return fail(QStringLiteral("%1 is no longer a database file (a link or a folder stands at its name): it was "
                                   "not replaced")
                        .arg(target));
    }
    // This program's own connection goes first: the shutdown then cuts
    // nobody off but a late comer.
    if (live.isTarget && live.closeConnection)
        live.closeConnection();
    // A note beside the database says it is shut down for this restore, so
    // that a restore killed from here on leaves it for the next start to
    // bring online.
    std::unique_ptr<db::ShutdownNote> note;
    if (present) {
        QString error;
        note = db::noteRestoreShutdown(target, {target, copy}, &error);
        if (!note) {
            discard();
            return fail(QStringLiteral("The note %1 could not be written (%2), the database was not shut down: ")
                            .arg(db::restoreShutdownNote(target), error) +
                        unchanged);
        }
    }
    if (present && !StopDatabase(where.server, where.path, r.user, r.protocol, r.password)) {
        note->clear();
        discard();
        return fail(QStringLiteral("The database could not be shut down, it is unchanged"));
    }
    // The note stays unless the database is known online again.
    auto restart = [&] {
        if (present && StartDatabase(where.server, where.path, r.user, r.protocol, r.password))
            note->clear();
    };
    // Single-user shutdown still lets one attachment in: this restore takes
    // that place itself until the swap, so nobody attaches to the old file
    // and works there for nothing. Should somebody have come in first, the
    // place is theirs, and nothing is restored.
    db::ConnectionPtr singlePlace;
    auto letGo = [&] {
        if (singlePlace)
            try {
                singlePlace->detach();
            } catch (const std::exception&) {
            }
        singlePlace.reset();
    };
    if (present) {
        try {
            db::ConnectParams own = entryParams(r.database, r.protocol, r.user, r.password);
            own.dialect = r.kind == db::DatabaseKind::Office ? 1 : 3;
            singlePlace = db::Connection::attach(own);
        } catch (const std::exception& e) {
            restart();
            discard();
            return fail(QStringLiteral("Someone started Quillmar while the database was being shut down for the "
                                       "restore (%1): nothing was restored, the database is unchanged. Ask everyone "
                                       "to leave Quillmar and begin the restore again.")
                            .arg(db::errorText(e)));
        }
    }
    crashPoint("restore-after-shutdown");
    // The old file gets its dated name beside the one it has (a second link
    // to it, or a private copy where links cannot be made): the target's path
    // keeps naming it until the new file is renamed over it in one step.
    if (present) {
        QString error;
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(copy).constData()) != 0 &&
            (errno == EEXIST || !copyToPrivateFile(target, copy, &error))) {
            if (error.isEmpty())
                error = linkRefusal(copy);
            letGo();
            restart();
            discard();
            return fail(QStringLiteral("The copy of the database could not be made (%1), it is unchanged").arg(error));
        }
    }
    crashPoint("restore-before-swap");
    if (!isPlainFile(newFile) || !putFileInPlace(newFile, target)) {
        if (present)
            QFile::remove(copy);
        letGo();
        restart();
        discard();
        return fail(QStringLiteral("The database could not be replaced, it is unchanged"));
    }
    // The old file (the copy now) is let go: its place is free once more.
    letGo();
    if (!isPlainFile(target)) {
        // Only another program can have put something there since the rename.
        if (note)
            note->clear();
        return fail(QStringLiteral("After the restore something other than the restored database (a link) stands at "
                                   "%1: the restored database is not in use. Call your support before going on.")
                        .arg(target));
    }
    if (present) {
        bool online = true;
        if (r.keepCopy) {
            const JobPath old = parseJobPath(copyEntry, GetLocalComputerName());
            online = StartDatabase(old.server, old.path, r.user, r.protocol, r.password);
        } else {
            security::removeFileDurably(copy);
        }
        // A kept copy still shut down is left for the next start to bring online.
        if (online)
            note->clear();
    }
    QString text = QStringLiteral("The restore has completed successfully");
    if (present && r.keepCopy)
        text += QStringLiteral(", the previous database was kept as ") + copy;
    return {true, text};
}

} // namespace

JobOutcome runRestore(const RestoreRequest& r, const LiveDatabase& live, const JobRunner& runner)
{
    PreparedRestore p;
    const JobOutcome made = prepareRestore(r, live, runner, p);
    if (!made.ok || !p.needsSwap)
        return made;
    return putRestoreInPlace(p, live);
}

JobOutcome restoreDatabases(const RestoreRequest& live, const LiveDatabase& liveDb, const RestoreRequest* archive,
                            const LiveDatabase& archiveDb, const JobRunner& runner)
{
    if (!archive) {
        // A mark of its own: equal marks mean put in place by one restore.
        RestoreRequest alone = live;
        alone.mark.mark.clear();
        return runRestore(alone, liveDb, runner);
    }
    // Both are marked as put in place by this one restore.
    RestoreRequest office = live;
    RestoreRequest other = *archive;
    office.mark.mark = db::newRestoreMark();
    other.mark.mark = office.mark.mark;
    other.mark.moment = office.mark.moment;
    other.mark.source = office.mark.source.isEmpty() ? live.backupFile : office.mark.source;
    office.mark.source = other.mark.source;
    // Both new databases are made and checked before either takes its place:
    // a set is put back whole, or not at all.
    PreparedRestore first;
    const JobOutcome made = prepareRestore(office, liveDb, runner, first);
    if (!made.ok)
        return made;
    PreparedRestore next;
    const JobOutcome madeToo = keepingLog([&] { return prepareRestore(other, archiveDb, runner, next); });
    if (!madeToo.ok) {
        first.discard();
        return {false, QStringLiteral("The archive database could not be restored (%1): neither database was "
                                      "changed")
                           .arg(madeToo.text)};
    }
    const JobOutcome restored = first.needsSwap ? putRestoreInPlace(first, liveDb) : made;
    if (!restored.ok) {
        next.discard();
        return restored;
    }
    crashPoint("restore-between-restores");
    const JobOutcome second = next.needsSwap ? putRestoreInPlace(next, archiveDb) : madeToo;
    QString text = restored.text + QStringLiteral(". Archive database: ") + second.text;
    // A set taken while a file moved (by an earlier version) restores two
    // databases that disagree: said now, before anyone works on.
    if (second.ok)
        try {
            db::ConnectParams o = entryParams(office.database, office.protocol, office.user, office.password);
            db::ConnectParams a = entryParams(other.database, other.protocol, other.user, other.password);
            a.dialect = 3;
            const db::ConnectionPtr c = db::Connection::attach(o);
            const QString outOfStep = db::databasesOutOfStepText(c, [&] { return db::Connection::attach(a); });
            c->detach();
            if (!outOfStep.isEmpty())
                text += QStringLiteral(".\n") + outOfStep;
        } catch (const std::exception&) {
            // The start of either program looks again.
        }
    if (!second.ok)
        text += QStringLiteral(". The live database and the archive database are now from different moments: do "
                               "not archive or de-archive files until the archive database is restored from the "
                               "same backup set.");
    return {second.ok, text};
}

QString upgradeFolder(const QString& upgradeDir)
{
    const QString folder = localPath(upgradeDir);
    if (folder.isEmpty())
        throw std::runtime_error(
            QStringLiteral("The upgrade folder %1 is not mapped to a folder of this computer").arg(upgradeDir).toStdString());
    QDir().mkpath(folder);
    return folder;
}

BackupRequest liveDatabaseBackup(const JobWindowContext& c, const QString& backupFile, const QString& jobName)
{
    BackupRequest r;
    r.database = c.database;
    r.backupFile = backupFile;
    r.protocol = c.protocol;
    r.options[1] = true; // ignore limbo transactions
    r.user = c.user;
    r.password = c.password;
    r.jobName = jobName;
    return r;
}

JobOutcome keepingLog(const std::function<JobOutcome()>& job)
{
    const QStringList before = LogView ? LogView->lines() : QStringList();
    const JobOutcome outcome = job();
    if (LogView && !before.isEmpty()) {
        const QStringList after = LogView->lines();
        LogView->clear();
        for (const QString& line : before + after)
            LogView->addLine(line);
    }
    return outcome;
}

JobOutcome backupDatabases(const JobWindowContext& c, const QString& backupFile, const QString& jobName,
                           const JobRunner& runner)
{
    if (!c.settingsProblem.isEmpty())
        return {false, c.settingsProblem};
    const QDateTime moment = QDateTime::currentDateTime();
    const bool withArchive =
        !c.archiveDatabase.isEmpty() && databaseThere(c.archiveDatabase, c.protocol, c.user, c.password);
    // The two backups are of one moment: no file moves between the databases
    // from before the first until after the second.
    std::optional<db::MovesHeldOff> hold;
    db::ConnectionPtr holder;
    if (withArchive) {
        try {
            holder = db::Connection::attach(entryParams(c.database, c.protocol, c.user, c.password));
            hold.emplace(holder);
        } catch (const std::exception& e) {
            if (holder)
                holder->detach();
            return {false, backupFailed(std::nullopt) + QStringLiteral(": ") + db::errorText(e)};
        }
    }
    struct Release {
        std::optional<db::MovesHeldOff>& hold;
        db::ConnectionPtr& holder;
        ~Release()
        {
            hold.reset();
            if (holder)
                try {
                    holder->detach();
                } catch (const std::exception&) {
                }
        }
    } release{hold, holder};
    const WrittenBackup live = writeBackup(liveDatabaseBackup(c, backupFile, jobName), runner);
    if (!live.outcome.ok)
        return live.outcome;
    BackupRequest a = liveDatabaseBackup(c, archiveBackupEntry(backupFile), jobName + QStringLiteral(" ARCHIVE"));
    a.database = c.archiveDatabase;
    WrittenBackup archive;
    if (withArchive) {
        archive = [&] {
            WrittenBackup w;
            keepingLog([&] {
                w = writeBackup(a, runner);
                return w.outcome;
            });
            return w;
        }();
        // The set is replaced whole or not at all: the live database's new
        // backup goes too, and the old set stays.
        if (!archive.outcome.ok) {
            if (!live.newFile.isEmpty())
                QFile::remove(live.newFile);
            return {false, backupFailed(live.hadPrevious) +
                               QStringLiteral(": the archive database %1 could not be backed up: %2")
                                   .arg(c.archiveDatabase, archive.outcome.text)};
        }
    }
    // The set file records both new backups; it is written beside the old
    // one, and takes its place after both backups took theirs.
    const QString setFile = live.finalFile.isEmpty() ? QString() : backupSetEntry(live.finalFile);
    const QString newSetFile = setFile.isEmpty() ? QString() : freshNewEntry(setFile);
    if (!setFile.isEmpty()) {
        QList<QPair<QString, QString>> files{{live.finalFile, live.newFile.isEmpty() ? live.finalFile : live.newFile}};
        if (withArchive && !archive.finalFile.isEmpty())
            files.append({archive.finalFile, archive.newFile.isEmpty() ? archive.finalFile : archive.newFile});
        QString error;
        if (!writeSetFile(newSetFile, db::newRestoreMark(), moment, files, &error)) {
            for (const QString& f : {live.newFile, archive.newFile})
                if (!f.isEmpty())
                    QFile::remove(f);
            return {false, backupFailed(live.hadPrevious) + QStringLiteral(": ") + error};
        }
    }
    const JobOutcome liveDone = putInPlace(live);
    if (!liveDone.ok)
        return liveDone;
    crashPoint("backup-between-swaps");
    if (withArchive) {
        const JobOutcome archiveDone = putInPlace(archive);
        if (!archiveDone.ok)
            return {false, live.outcome.text + QStringLiteral(". The archive database %1 was not backed up: %2")
                                                   .arg(c.archiveDatabase, archiveDone.text),
                    live.outcome.files};
    }
    if (!setFile.isEmpty() && !putFileInPlace(newSetFile, setFile))
        LogLine(QStringLiteral("The set file %1 could not replace %2").arg(newSetFile, setFile));
    for (const QString& file : {live.finalFile, archive.finalFile, setFile})
        removeLeftNewFiles(file, moment);
    if (!withArchive)
        return live.outcome;
    const QString text = live.outcome.text + QStringLiteral(". The archive database %1 was backed up to %2")
                                                 .arg(c.archiveDatabase, a.backupFile);
    LogLine(text);
    return {true, text, live.outcome.files + archive.outcome.files};
}

} // namespace qm::maint
