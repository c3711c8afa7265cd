#pragma once
// "Document Tracking Register": the documents held for the office's files,
// received, sent or all, found by typing into the search over the column
// whose header was clicked last, added and edited through
// Tfrm_DocRegEdit, deleted, and printed through the register's two reports.
#include "office/report_launchers.h"

#include <QWidget>

class QGroupBox;
class QPushButton;

namespace qm::db {
class DataSet;
}
namespace qm::ui {
class DataGrid;
class DataSetModel;
class TSearchEdit;
} // namespace qm::ui

namespace qm::trust {

inline const QString kDeleteDocument = QStringLiteral("Delete selected Document, are you sure ?");
inline const QString kReceiptNotPrinted =
    QStringLiteral("The document receipt could not be printed, please check the printer.");

class Tfrm_DocumentRegister : public QWidget {
    Q_OBJECT
public:
    // Works on the data module's register query and document types; the
    // reports open through `reports`.
    explicit Tfrm_DocumentRegister(ReportContext reports, QWidget* parent = nullptr);
    ~Tfrm_DocumentRegister() override;

    QGroupBox* gb_Search;
    ui::TSearchEdit* srch_Document;
    ui::DataGrid* dbg_Documents;
    ui::DataSetModel* gridModel;
    QPushButton* btn_Add;
    QPushButton* btn_Edit;
    QPushButton* btn_Delete;
    QPushButton* btn_ShowReceived;
    QPushButton* btn_ShowSent;
    QPushButton* btn_ShowAll;
    QPushButton* btn_PrintReceived;
    QPushButton* btn_PrintSent;
    QPushButton* btn_Exit;
    QPushButton* btn_Help;

    // Handlers.
    void btn_AddClick();
    void btn_EditClick();
    void btn_DeleteClick();
    void dbg_DocumentsColumnClick(int column);
    void srch_DocumentChange(const QString& text);

private:
    void runEditDialog();
    void printReceipt();
    void filter(int which);
    void print(StandardReport report);

    db::DataSet* m_docs;
    ReportContext m_reports;
};

} // namespace qm::trust
