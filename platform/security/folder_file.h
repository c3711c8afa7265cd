#pragma once
// Files this system writes into folders that other users can write to (the
// office's shared folders, a temporary folder typed by the user): nothing is
// ever written through a symbolic link that stands at the file's name. A new
// file is made only where nothing stands; a log is appended to only when the
// name holds a plain file; a file is replaced by a new one written beside it
// and renamed over the name, which replaces a link instead of following it.
#include <QByteArray>
#include <QString>

#include <optional>

namespace qm::security {

// Who may read a file made here: its owner only, or as the user's umask
// leaves it (the office's shared reports and logs).
enum class FileAccess { OwnerOnly, Usual };

class FolderFile {
public:
    enum class Mode {
        CreateNew, // a new file at the name; refused when anything stands there
        Append,    // appended to, made when missing; refused when a link or other non-file stands there
        Replace,   // written beside, then renamed over the name at commit()
    };
    FolderFile(QString path, Mode mode, FileAccess access = FileAccess::OwnerOnly);
    // Unless committed: a new file is removed, a replacement is dropped.
    ~FolderFile();
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;

    bool open();
    bool write(const QByteArray& bytes);
    // Flushes the bytes to the disk and, for a replacement, renames it over
    // the name.
    bool commit();
    // What went wrong, naming the file.
    const QString& error() const { return m_error; }

private:
    bool fail(const QString& what, int err);
    QString m_path;
    QString m_written; // the file the bytes go to (a temporary name when replacing)
    Mode m_mode;
    FileAccess m_access;
    int m_fd = -1;
    bool m_committed = false;
    QString m_error;
};

// One call each for the usual cases; the error text, else nothing.
std::optional<QString> createNewFile(const QString& path, const QByteArray& bytes,
                                     FileAccess access = FileAccess::OwnerOnly);
std::optional<QString> appendToFile(const QString& path, const QByteArray& bytes,
                                    FileAccess access = FileAccess::Usual);
// The bytes written beside the name, then put in its place as
// putFileInPlace does.
std::optional<QString> writeFileInPlace(const QString& path, const QByteArray& bytes,
                                        FileAccess access = FileAccess::Usual);

// Copies `source` into a file made at `destination` in the given mode; a
// copy cut short leaves nothing at the name. The error text, else nothing.
std::optional<QString> copyIntoFile(const QString& source, const QString& destination, FolderFile::Mode mode,
                                    FileAccess access);

// True when a symbolic link (dangling or not) stands at the name.
bool isLink(const QString& path);

// A file this system left for itself in a folder others may write (a note,
// a set file), opened for reading only when it can be trusted: a plain file
// (opened without following a link or waiting on a pipe, then checked on
// what was opened), owned by this user or root, writable by nobody else, of
// at most `maxSize` bytes. The descriptor (the caller closes it), else -1.
int openTrustedFile(const QString& path, qint64 maxSize);
// Its bytes, else nothing.
std::optional<QByteArray> readTrustedFile(const QString& path, qint64 maxSize);

// Puts the whole file `from` in the place of `to` in one step, so that `to`
// names the old file or the new one and never nothing, and so that a power
// cut soon after finds the new file whole under its name: the file's bytes
// are flushed before the rename, and the folder after it. Links at either
// name are neither followed nor written through. False with `error` set
// (and `to` as it was) when it cannot.
bool putFileInPlace(const QString& from, const QString& to, QString* error = nullptr);
// Removes the name and flushes its folder, so the removal lasts.
bool removeFileDurably(const QString& path);

} // namespace qm::security
