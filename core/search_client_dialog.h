#pragma once
// "Search for existing clients": a grid of every client with an
// incremental search on the last name (or on the column whose header was
// clicked). Results of exec():
//   ui::mrOk (QDialog::Accepted)  globals::SelectedNumber holds the chosen
//                                 client NUMBER (empty when there is none);
//   ui::mrAbort                   "Cancel", Escape or the close box;
//                                 SelectedNumber empty.
#include "platform/ui/data_grid.h"
#include "platform/ui/search_edit.h"

#include <QDialog>

class QGroupBox;
class QPushButton;

namespace qm {

class Tfrm_SearchClient : public QDialog {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected; opens and refreshes tblNewClient.
    explicit Tfrm_SearchClient(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    ui::TSearchEdit* srch_FileSearch;
    ui::DataGrid* dxDBGrid1;
    ui::DataSetModel* gridModel;
    QPushButton* btnSearchOk; // "Open"
    QPushButton* btn_Cancel;  // "Cancel"

    void btnSearchOkClick();
    void btn_CancelClick();
    void dxDBGrid1Click(int record);
    void dxDBGrid1DblClick();
    void dxDBGrid1KeyPress();
    void dxDBGrid1ColumnClick(int column);
    bool srch_FileSearchKeyPress(int key); // true when consumed (Enter)

    // The client NUMBER of the focused row; empty when there is none.
    QString chosenClientNumber() const;

    void reject() override; // Escape and the close box: as "Cancel"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace qm
