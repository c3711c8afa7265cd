#pragma once
// TFileSearch: walks a folder for the files matching a mask (without regard
// to case), reporting each folder and file as it goes. Events are pumped
// after every entry so the window that started it stays usable and can ask
// it to stop. Folder links are never followed, so a link back up the tree
// cannot make the walk endless.
#include <QFileInfo>
#include <QString>

#include <functional>

namespace qm {

class TFileSearch {
public:
    // Start folder and mask in one text ("/templates/*.dot"); several masks
    // are separated by ";" ("/templates/*.dot;*.docx").
    QString SearchFile;
    bool RecurseSubFolders = true;
    bool Stop = false;

    // `folder` ends in "/"; `entry` is the folder's or the file's entry.
    std::function<void(const QString& folder, const QFileInfo& entry)> OnFileFind;
    std::function<void(const QString& folder, const QFileInfo& entry)> OnChangeFolder;
    std::function<void(TFileSearch& sender)> OnFinish;

    void Execute();

private:
    void walk(const QString& folder, const QFileInfo& reachedThrough, const QString& mask);
    void list(const QString& folder, const QFileInfo& reachedThrough, const QString& mask);
};

} // namespace qm
