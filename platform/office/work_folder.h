#pragma once
// A private folder (mode 0700, owned by this user) for work files that hold
// client data. The folder and everything in it are removed when the object
// ends; files in it are deleted after use by ScopedWorkFile.
#include <QString>

namespace qm::office {

class WorkFolder {
public:
    // Makes a new private folder under `parent` (the system's temporary folder when empty).
    explicit WorkFolder(const QString& parent = {});
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    // A path in the folder that no file has yet, ending in `suffix` (".docx").
    QString uniqueFilePath(const QString& stem, const QString& suffix) const;
    // A new private sub-folder; empty on failure.
    QString makeSubFolder(const QString& stem) const;

    // The program's folder, made on first use and removed at exit.
    static WorkFolder& instance();

private:
    QString m_path;
};

// Deletes a file (or a folder with its contents) when it goes out of scope.
class ScopedWorkFile {
public:
    explicit ScopedWorkFile(QString path = {}) : m_path(std::move(path)) {}
    ~ScopedWorkFile();
    ScopedWorkFile(const ScopedWorkFile&) = delete;
    ScopedWorkFile& operator=(const ScopedWorkFile&) = delete;
    const QString& path() const { return m_path; }
    // Keeps the file: the caller takes over its deletion.
    QString release();

private:
    QString m_path;
};

} // namespace qm::office
