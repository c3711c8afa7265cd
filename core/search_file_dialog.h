#pragma once
// The file search: a grid of the open files (open and on hold) or of the
// closed and archived files, with incremental search on any column. The
// caption chooses the list: exactly kOpenFilesCaption lists open files, any
// other caption lists closed and archived files.
//
// Results of exec():
//   ui::mrOk  (QDialog::Accepted)  open the file in globals::SelectedNumber
//                                  (10 characters, right-aligned; empty when
//                                  the list was empty);
//   ui::mrYes (2)                  "Create a New File"; SelectedNumber empty;
//   ui::mrCancel (QDialog::Rejected) "Exit", Escape or the close box;
//                                  SelectedNumber empty.
//
// The main window keeps one instance for the whole run. Each showing lists
// the files again (read committed: what other workstations committed is
// there, nothing of this workstation is committed), positions on the last
// SelectedNumber and, when another user has logged on since the layout was
// loaded, loads that user's grid layout ("SearchGrid-" + user in MyINI.INI).
#include "platform/ui/data_grid.h"

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qm {

class TDlg_SearchFile : public QDialog {
    Q_OBJECT
public:
    static const QString kOpenFilesCaption;   // "Search For Open Files"
    static const QString kClosedFilesCaption; // "Search For Closed or Archived Files"
    static const QString kOpenHelpTopic;
    static const QString kClosedHelpTopic;
    static const QString kLayoutFile;         // "C:\MyINI.INI", see iniPath()

    // Needs the data module (qm::dm) connected. The caption is the design
    // caption "Search for Open Files" until the caller sets its own.
    explicit TDlg_SearchFile(QWidget* parent = nullptr);
    ~TDlg_SearchFile() override;

    QGroupBox* GroupBox1;
    QLineEdit* srch_FileSearch;
    ui::DataGrid* dxDBGrid1;
    ui::DataSetModel* gridModel;
    QPushButton* btnSearchOk;        // "Open Selected File"
    QPushButton* Button1;            // "Create a New File"
    QPushButton* btn_SearchSaveGrid; // "Save Grid Options"
    QPushButton* btn_SearchExit;     // "Exit"
    QPushButton* BitBtn1;            // "Help"

    // Handlers (the buttons, keys and grid events call these).
    void FormActivate(); // on each showing
    void srch_FileSearchChange();
    bool srch_FileSearchKeyPress(int key); // true when the key was consumed (Enter)
    void dxDBGrid1Click(int record);
    void dxDBGrid1DblClick();
    void dxDBGrid1KeyPress(); // Enter in the grid
    void dxDBGrid1ColumnClick(int column);
    void btnSearchOkClick();
    void btnSearchCloseClick(); // "Create a New File"
    void btn_SearchExitClick();
    void btn_SearchSaveGridClick();
    void BitBtn1Click();

    bool listsOpenFiles() const { return windowTitle() == kOpenFilesCaption; }
    QString helpTopic() const;
    // The column the incremental search looks in, and its field name.
    int searchColumn() const { return m_searchColumn; }
    QString searchFieldName() const { return m_searchField; }
    int fileNumberColumn() const { return m_fileNumberColumn; }
    int identityColumn() const { return m_identityColumn; } // -1 without one
    // The file number of the focused row; empty when the list is empty.
    QString chosenFileNumber() const;
    // The user whose layout the grid shows now.
    QString layoutUser() const { return m_layoutUser; }

    void reject() override; // Escape and the close box: as "Exit"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadUserLayout();
    void setSearchColumn(int column);
    void setEditText(const QString& text);

    int m_fileNumberColumn = -1;
    int m_identityColumn = -1;
    int m_searchColumn = -1;
    QString m_searchField;
    ui::GridLayout m_defaultLayout;
    QList<ui::SortKey> m_layoutSort;
    QString m_layoutUser;
    bool m_layoutLoaded = false;
};

} // namespace qm
