#pragma once
// TDlg_TemplateAudit, "Template Import Audit": what the scan of one template
// found, field by field, and Save, which stores it as a precedent of the
// chosen group (closing with ui::mrYes). Cancel leaves everything as it was.
#include "engine/template_field_scan.h"
#include "platform/db/firebird.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qm::trust {

class TDlg_TemplateAudit : public QDialog {
    Q_OBJECT
public:
    // `templateFile` is the scanned file's full local path; `group` the group
    // chosen beforehand (empty: none).
    TDlg_TemplateAudit(db::ConnectionPtr conn, const letters::TemplateScan& scan, const QString& templateFile,
                       const QString& group, QWidget* parent = nullptr);

    QTableWidget* sg_Audit = nullptr;
    QPlainTextEdit* mem_Errors = nullptr;
    QLineEdit* edt_LetterName = nullptr;
    QLineEdit* edt_TemplateName = nullptr;
    QLineEdit* edt_TemplatePath = nullptr;
    QLineEdit* edt_FieldsFound = nullptr;
    QLineEdit* edt_FieldsSkipped = nullptr;
    QComboBox* dbl_Group = nullptr;
    QPushButton* btn_AcceptSave = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QPushButton* btn_Help = nullptr;

    // The LETTERNUMBER Save wrote; 0 before.
    int savedLetterNumber() const { return m_saved; }

private:
    void save();
    bool placeInGroupFolder(const QString& group, const QString& templateName);

    db::ConnectionPtr m_conn;
    letters::TemplateScan m_scan;
    QString m_templateFile;
    int m_saved = 0;
};

} // namespace qm::trust
