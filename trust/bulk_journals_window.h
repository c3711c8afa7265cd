#pragma once
// Tfrm_BulkJournals, "Bulk Journals": journals between any two files or
// holding accounts. The accounts come only from the four search buttons;
// the From buttons also list that account's journals in the grid. The
// checks and the posting are the engine's BulkJournal.
#include "platform/ui/data_grid.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

class Tfrm_BulkJournals : public QWidget {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected.
    explicit Tfrm_BulkJournals(QWidget* parent = nullptr);
    ~Tfrm_BulkJournals() override;

    static const QString kHelpTopic; // "Quillmar.chm::/chap05_1.htm"

    QDateEdit* dte_JournalDate = nullptr;
    QTimeEdit* tme_JournalTime = nullptr;
    QLineEdit* ed_FromAccount = nullptr;
    QLabel* Label1 = nullptr;          // the From account's name
    QLabel* lbl_FromBalance = nullptr;
    QLineEdit* ed_ToAccount = nullptr;
    QLabel* Label2 = nullptr;          // the To account's name
    QLabel* lbl_ToBalance = nullptr;
    QLineEdit* ed_JnlDescription = nullptr;
    ui::MoneyEdit* ced_JnlAmount = nullptr;
    QPushButton* btn_JFAFileSearch = nullptr;
    QPushButton* btn_JFAHoldAccSearch = nullptr;
    QPushButton* btn_JTAFileSearch = nullptr;
    QPushButton* btn_JTAHoldAccSearch = nullptr;
    QPushButton* btn_JournalNew = nullptr;    // "Add"
    QPushButton* btn_JournalCancel = nullptr; // "Cancel"
    QPushButton* btn_JournalSave = nullptr;   // "Save"
    QPushButton* btn_JournalExit = nullptr;   // "Exit"
    QPushButton* HelpBtn = nullptr;
    ui::DataGrid* dxDBGrid12 = nullptr;
    ui::DataSetModel* journalModel = nullptr;

    void btn_JFAFileSearchClick();
    void btn_JFAHoldAccSearchClick();
    void btn_JTAFileSearchClick();
    void btn_JTAHoldAccSearchClick();
    void btn_JournalNewClick();
    void btn_JournalCancelClick();
    void btn_JournalSaveClick();
    void btn_JournalExitClick();
    void HelpBtnClick();

    bool entering() const { return m_entering; }

private:
    void searchAccount(bool holdingAccount, bool from);
    void idle();
    bool m_entering = false;
    bool m_busy = false;
};

} // namespace qm::trust
