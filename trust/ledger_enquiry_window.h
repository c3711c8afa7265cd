#pragma once
// Tfrm_LedgerEnquiry, "Ledger Enquiry": the trust ledger of any file or
// holding account with its running balance, printed through the report
// window; a holding account's settled rows can be moved to the archive.
#include "platform/ui/data_grid.h"
#include "office/report_window.h"

#include <QPointer>

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::trust {

class LedgerBalanceModel;

class Tfrm_LedgerEnquiry : public QWidget {
    Q_OBJECT
public:
    // Needs the data module (qm::dm) connected.
    explicit Tfrm_LedgerEnquiry(QWidget* parent = nullptr);
    ~Tfrm_LedgerEnquiry() override;

    static const QString kHelpTopic; // "Quillmar.chm::/chap05_5.htm"

    QLineEdit* ed_LENQNumber = nullptr;
    QLabel* lbl_LedgerEnqTitle = nullptr;
    QPushButton* TB97Search = nullptr;          // "Search for a File"
    QPushButton* btn_TRHoldAccSearch = nullptr; // "Search for a Holding Account to Debit"
    QPushButton* btn_PrintLedger = nullptr;
    QPushButton* btn_ArchiveTrans = nullptr;    // enabled while a holding account is shown
    QPushButton* btn_Exit = nullptr;
    QPushButton* HelpBtn = nullptr;
    ui::DataGrid* dxDBGrid10 = nullptr;
    LedgerBalanceModel* ledgerModel = nullptr;

    // Enter in the number field: lists the account typed there.
    void ed_LENQNumberEnter();
    void TB97SearchClick();
    void btn_TRHoldAccSearchClick();
    void btn_PrintLedgerClick();
    void btn_ArchiveTransClick();
    void btn_ExitClick();
    void HelpBtnClick();

    // The ledger account listed now (as stored); empty when none.
    const QString& shownAccount() const { return m_account; }
    Tfrm_Report* lastReport() const { return m_lastReport.data(); }

private:
    QString m_account;
    QPointer<Tfrm_Report> m_lastReport;
};

} // namespace qm::trust
