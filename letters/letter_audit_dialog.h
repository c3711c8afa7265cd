#pragma once
// TDlg_LetterAudit, "Letter Generation Audit": what the merge put in each
// field of a new letter, which fields found no value, and the choice to save
// the letter or throw it away. Save closes with ui::mrYes.
#include "engine/letter_merge.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace qm::trust {

// What the audit shows besides its lines.
struct LetterAuditHeader {
    QString letterName;    // SelectedLetterName
    QString templateFile;  // SelectedTemplateFile
    QString templatePath;  // SelectedTemplatePath
    int varCount = 0;      // SelectedLetterVarCount (NOVARS)
};

class TDlg_LetterAudit : public QDialog {
    Q_OBJECT
public:
    TDlg_LetterAudit(const LetterAuditHeader& header, const QList<letters::AuditLine>& lines,
                     QWidget* parent = nullptr);

    QTableWidget* sg_Audit = nullptr;
    QPlainTextEdit* mem_Errors = nullptr;
    QLabel* lbl_DocumentName = nullptr;
    QLabel* lbl_TemplateName = nullptr;
    QLabel* lbl_TemplatePath = nullptr;
    QLabel* lbl_FieldsInDatabase = nullptr;
    QLabel* lbl_FieldsFound = nullptr;
    QPushButton* btn_Save = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QPushButton* btn_Help = nullptr;
};

} // namespace qm::trust
