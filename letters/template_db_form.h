#pragma once
// Tfrm_TemplateDB, "Template Maintenance": the letter wizard that finds Word
// templates and links them as precedents, the letter groups, the precedents
// of a group, and the list of fields a template author may use. An MDI child
// of the main window. It keeps its own queries: the letter sets the file
// window reads stay as they are.
#include "engine/file_search.h"
#include "engine/letter_groups.h"
#include "engine/template_wizard_steps.h"
#include "platform/db/firebird.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace qm::office {
class OfficeService;
} // namespace qm::office

namespace qm::print {
class PrintJobSink;
} // namespace qm::print

namespace qm::trust {

class Tfrm_TemplateDB : public QWidget {
    Q_OBJECT
public:
    Tfrm_TemplateDB(db::ConnectionPtr conn, office::OfficeService& office, print::PrintJobSink& sink,
                    QWidget* parent = nullptr);
    ~Tfrm_TemplateDB() override;

    // The window opens at most 485 by 415 pixels with its frame, as small as
    // its content allows: the workspace sizes a new window to this hint.
    QSize sizeHint() const override;

    // Shows the tab of that name ("TemplateWizard", "TemplateGroups",
    // "Templates", "PrintTemplateFields"); the wizard for any other.
    void showPage(const QString& page);
    letters::WizardPage wizardPage() const;
    // The precedent the Templates tab shows; 0 when its group has none.
    int currentLetterNumber() const { return m_letterNumber; }

    QTabWidget* PageControl1 = nullptr;

    // Wizard
    QStackedWidget* notebook1 = nullptr;
    QLabel* lbl_Header = nullptr;
    QPushButton* btn_Exit = nullptr;
    QPushButton* btn_Back = nullptr;
    QPushButton* btn_Next = nullptr;
    QPushButton* btn_Again = nullptr;
    QPushButton* btn_WizardHelp = nullptr;
    QPushButton* btn_SelectDirectory = nullptr;
    QPushButton* btn_SelectTemplate = nullptr;
    QLineEdit* DirectoryListBox1 = nullptr; // the highlighted folder
    QPushButton* btn_BrowseFolder = nullptr;
    QPushButton* btn_SelectAll = nullptr;
    QListWidget* GFXListBox3 = nullptr;     // full paths, checked to link
    QPushButton* btn_SelectTemplate2 = nullptr;
    QComboBox* cbo_WizardGroup = nullptr;
    QPushButton* btn_BeginImport = nullptr;
    QPushButton* btn_StopImport = nullptr;
    QProgressBar* Gauge1 = nullptr;

    // Template Groups
    QListWidget* dblLGroup = nullptr;
    QLineEdit* DBEdit2 = nullptr;
    QLineEdit* dbedGroupSubDir = nullptr;
    QCheckBox* dbcbx_LetterInvisible = nullptr;
    QPushButton* btn_GroupAdd = nullptr;
    QPushButton* btn_GroupEdit = nullptr;
    QPushButton* btn_GroupDelete = nullptr;
    QPushButton* btn_GroupSave = nullptr;
    QPushButton* btn_GroupCancel = nullptr;

    // Templates
    QComboBox* dbcbo_TemplateGroups = nullptr;
    QListWidget* DBLookupList1 = nullptr;
    QLineEdit* DBEdit3 = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QPushButton* btn_TemplEdit = nullptr;
    QPushButton* btn_TemplDelete = nullptr;
    QPushButton* btn_TemplSave = nullptr;
    QPushButton* btn_TemplCancel = nullptr;

    // Print Template Fields
    QComboBox* cbo_PrintTable = nullptr;
    QPushButton* btn_PrintFields = nullptr;

private:
    QWidget* buildWizard();
    QWidget* buildGroups();
    QWidget* buildTemplates();
    QWidget* buildPrintFields();
    QPushButton* exitButton(QWidget* parent, const char* name, const QString& caption);
    QPushButton* helpButton(QWidget* parent, const char* name, const QString& topic);

    void moveTo(letters::WizardPage page);
    void selectDirectory();
    void selectTemplate();
    void selectAllInFolder();
    void beginLinking();
    bool askStop(const QString& question);
    void addTemplate(const QString& path);

    // Runs one maintenance write: committed when done, rolled back with its
    // warning when refused, rolled back with the error when it fails.
    bool write(const std::function<Decision()>& body);

    void reloadGroups();
    void showGroup(int row);
    void setGroupEditing(bool on);
    void addGroup();
    void editGroup();
    void deleteGroup();
    void saveGroup();
    void cancelGroup();

    void chooseGroup(const QString& group);
    void showPrecedent(int row);
    void setPrecedentEditing(bool on);
    void saveTemplateNames();
    void cancelTemplateNames();
    void deleteTemplate();

    void printFields();

    db::ConnectionPtr m_conn;
    office::OfficeService& m_office;
    print::PrintJobSink& m_sink;
    std::unique_ptr<db::Transaction> m_tx; // reads and the maintenance writes, committed each time
    letters::WizardPage m_page = letters::WizardPage::TheProcess;
    bool m_stopRequest = false;
    TFileSearch m_search;
    QList<letters::LetterGroupRow> m_groups;
    QString m_editedGroup;  // the name being edited; empty when adding
    bool m_addingGroup = false;
    QList<letters::GroupPrecedent> m_precedents;
    int m_letterNumber = 0;
};

} // namespace qm::trust
