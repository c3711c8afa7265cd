#pragma once
// The "Forms && Letters" page of the file window: the precedents library
// (TV: letter groups and their precedents) and the letters made for the open
// file (TV2), with the commands that create a letter from a precedent and
// open, preview, print, e-mail, fax and delete a stored one.
//
// Registered as a part of the file window's Letters page
// (file_window_pages.h) by registerTrustWindows(). Every query is an engine
// function (engine/file_letters.h, letter_creation.h, letter_merge.h) run in
// the data module's default transaction, and every change is committed
// through the window's RelockFile before the trees show it. Documents go
// through the program's office service (printing/print_services.h).
//
// Each tree item keeps what it stands for: a precedent its LETTERNUMBER, a
// letter node and each of its detail lines the letter's key (date and time
// created), so no command reads a label to find its row.
#include "engine/letter_creation.h"
#include "files/file_window_pages.h"

#include <QPointer>

#include <optional>

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qm::office {
class OfficeService;
class WordDocument;
} // namespace qm::office

namespace qm::trust {

class LettersPage : public FileWindowPart {
    Q_OBJECT
public:
    LettersPage(Tfrm_Transaction& window, QWidget* area);
    ~LettersPage() override;

    static const QString kPartName; // "forms-letters"
    static void registerPart();
    static LettersPage* of(const Tfrm_Transaction& window);

    // ------------------------------------------------------------ hooks
    void load() override; // LoadLetterTrees
    void setReadOnly(FileReadOnly mode) override;

    // ------------------------------------------------------------ handlers
    void LoadLetterTrees();
    void btn_CreateLetterClick();
    void btnLetterViewClick();   // "Modify"
    void btnLetterPrevClick();
    void btnLetterPrintClick();
    void btnLetterEmailClick();
    void btnLetterFaxClick();
    void btnLetterDeleteClick();
    // The commands of TV's menu.
    void NewLetterGroup();
    void NewPrecedent();
    void ModifyPrecedent();
    void DeletePrecedent();
    void RenamePrecedent();
    void CheckPrecedent();
    // The selected precedent as stored; nothing (its message shown) when it is gone.
    std::optional<letters::Precedent> chosenPrecedent();
    // Reads the template's fields in and offers to save them as the precedent `letterName` of `group`.
    void checkTemplate(const QString& path, const QString& letterName, const QString& group);
    // TV's menu for the current selection (TVMouseDown pops it up).
    QMenu* precedentMenu();

    // Absolute index in TV2 of the next letter's node: 1 after the root, plus 8 per letter.
    int LetterNodeIndex = 1;
    // Number of items in a tree, every level counted.
    static int nodeCount(const QTreeWidget* tree);
    // The item at an absolute (depth-first) index; nullptr past the end.
    static QTreeWidgetItem* nodeAt(const QTreeWidget* tree, int index);

    // ------------------------------------------------------------ controls
    QTreeWidget* TV = nullptr;  // "Precedents Library"
    QTreeWidget* TV2 = nullptr; // "Letters Created For This File"
    QPushButton* btn_CreateLetter = nullptr;
    QPushButton* btn_LetterAuto = nullptr; // shown, without an action: no set of automatic letters exists
    QPushButton* btnLetterFax = nullptr;
    QPushButton* btnLetterEmail = nullptr;
    QPushButton* btnLetterPrint = nullptr;
    QPushButton* btnLetterPrev = nullptr;
    QPushButton* btnLetterDelete = nullptr;
    QPushButton* btnLetterView = nullptr; // "Modify"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SelectedLetter {
        letters::StoredLetter key;
        QTreeWidgetItem* node = nullptr; // the letter's node (never a detail line)
        QString name;
    };
    enum class StoredAction { Modify, Preview, Print, Email, Fax };

    void buildUi();
    std::optional<SelectedLetter> selectedLetter();
    QTreeWidgetItem* letterNode(const letters::StoredLetter& key) const;
    QTreeWidgetItem* addLetterNode(const QString& text, const letters::StoredLetter& key, const QStringList& details);
    void runStoredAction(StoredAction action);
    void recordDate(const SelectedLetter& letter, int which);
    bool commit();
    QTreeWidgetItem* selectedPrecedent() const;
    QTreeWidgetItem* selectedGroup() const;
    QString localTemplateFolder(const QString& stored) const;

    bool m_readOnly = false;
    QPointer<QMenu> m_menu;
    // Kept for the messages of a stored letter that cannot be opened.
    QString m_selectedTemplateFile;
};

} // namespace qm::trust
