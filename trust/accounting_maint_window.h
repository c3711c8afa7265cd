#pragma once
// Tfrm_AccountingMaint, "Holding Accounts": browses the holding accounts by
// short name and adds, edits and deletes them. New accounts are numbered by
// the engine, so the number field is never typed in.
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace qm::trust {

class Tfrm_AccountingMaint : public QWidget {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected. `page` names the page to show ("ts_HoldingAccounts").
    explicit Tfrm_AccountingMaint(QWidget* parent = nullptr, const QString& page = {});
    ~Tfrm_AccountingMaint() override;

    static const QString kHelpTopic; // "Quillmar.chm::/chap03_7.htm"

    QTabWidget* PageControl1 = nullptr;
    QWidget* ts_HoldingAccounts = nullptr;
    QComboBox* dbcboPractitioner = nullptr; // the accounts by short name
    QLineEdit* dbed_AccountNo = nullptr;    // read-only
    QLineEdit* dbed_ShortName = nullptr;
    QPlainTextEdit* dbme_Description = nullptr;
    QPushButton* btn_Add = nullptr;
    QPushButton* btn_Edit = nullptr;
    QPushButton* btn_Delete = nullptr;
    QPushButton* btn_Save = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QPushButton* btn_Exit = nullptr;
    QPushButton* btn_Help = nullptr;

    void dbcboPractitionerChange(int index);
    void btn_AddClick();
    void btn_EditClick();
    void btn_DeleteClick();
    void btn_SaveClick();
    void btn_CancelClick();
    void btn_ExitClick();
    void btn_HelpClick();

    bool editing() const { return m_editing; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Reads the accounts again and makes `number` current (the first when empty or gone).
    void reload(const QString& number = {});
    void showCurrent();
    void browse();
    void edit(bool adding);

    bool m_editing = false;
    bool m_adding = false;
    bool m_filling = false;
};

} // namespace qm::trust
