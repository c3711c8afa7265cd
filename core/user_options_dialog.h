#pragma once
// "Local User Options": this workstation's settings in QUILLMAR.INI. Escape
// saves (the dialog stays open); "&Exit" closes.
#include "platform/db/firebird.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace qm {

namespace settings {
struct UserOptions;
}

class TDlg_UserOptions : public QDialog {
    Q_OBJECT
public:
    // Opens on the page named (object name or caption: "ts_AgendaOptions",
    // "Agenda Options" ...; empty or unknown: "Local Printers"). The agenda
    // user list is read from `conn` when there is one.
    TDlg_UserOptions(db::ConnectionPtr conn, const QString& page = {}, QWidget* parent = nullptr);

    QTabWidget* ts_UserOptions;
    QWidget* ts_DisplayOptions;
    QWidget* ts_LocalPrinters;
    QWidget* ts_ControlOptions;
    QWidget* ts_AgendaOptions;

    QSpinBox* se_WordZoomFactor;
    QRadioButton* rb_DisplayFileSearch;
    QRadioButton* rb_DisplayDailyAgenda;
    QCheckBox* cb_ShowFileOpenTime;
    QLineEdit* ed_LetterPrinter;
    QLineEdit* ed_ChequePrinter;
    QLineEdit* ed_ReceiptPrinter;
    QLineEdit* ed_FaxPrinter;
    QLineEdit* ed_ReportPrinter;
    QComboBox* prtcbo_Letter;
    QComboBox* prtcbo_Cheque;
    QComboBox* prtcbo_Receipt;
    QComboBox* prtcbo_Fax;
    QComboBox* prtcbo_Report;
    QCheckBox* cb_DisableChequePrinting;
    QLineEdit* ed_TemplateDir;
    QLineEdit* ed_ReportsDir;
    QRadioButton* rb_AgendaNotComplete;
    QRadioButton* rb_AgendaRegardless;
    QRadioButton* rb_AllAgendaUsers;
    QRadioButton* rb_SpecificAgendaUser;
    QComboBox* cbo_AgendaUser;
    QCheckBox* cb_ApplyAgendaFilter;
    QPushButton* btn_Save;
    QPushButton* btn_Cancel;
    QPushButton* btn_Help;

    void btn_SaveClick();
    void btn_HelpClick();

    static const QString kHelpTopic;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showOptions(const settings::UserOptions& o);
    settings::UserOptions gathered() const;
};

} // namespace qm
