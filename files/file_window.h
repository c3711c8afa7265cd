#pragma once
// Tfrm_Transaction: the window of one file (matter), an MDI child of the main
// window. Four pages: "Client" (the file's own fields and its clients),
// "Notes - Agenda", "Forms && Letters" and "Trust Accounting"; each page's
// contents beyond the file's own fields are parts registered in
// FileWindowPages (file_window_pages.h).
//
// The file's lock. While the window is open it holds the file's TFILE row
// locked in a read-committed transaction of its own (lockTransaction()),
// through a data set of its own on that one row (fileData()). Every write to
// the row goes through that data set; no commit of another window or of the
// data module's transactions can release the lock. RelockFile commits that
// transaction (and the data module's default one, where the pages' work is),
// starts it again and locks the row again. Closing commits and releases.
//
// Use: the main window sets globals::SelectedNumber ("%10s"),
// FileOpenStartTime, FileWindowReady false and FileWindowLoading true,
// creates the window and calls FormCreate(). A build that fails closes the
// window (which frees itself).
#include "files/file_window_pages.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace qm::db {
class DataSet;
class Transaction;
} // namespace qm::db
namespace qm::ui {
class DataBinding;
}

namespace qm::trust {

// The office's own words for the address boxes (CONTROL), read when the
// window opens.
struct AddressCaptions {
    QString address1; // ADDR1NAME  -> lbl_Address1
    QString address2; // ADDR2NAME  -> lbl_Address2
    QString suburb;   // SUBURBNAME -> lbl_Suburb
    QString state;    // STATENAME  -> lbl_State
    QString postcode; // POSTCODENAME -> lbl_Postcode
    QString bsb;      // BSBNAME    -> lbl_BSB (Receipts page)
};

class Tfrm_Transaction : public QWidget {
    Q_OBJECT
public:
    // Needs qm::dm connected. The page parts are built here.
    explicit Tfrm_Transaction(QWidget* parent = nullptr);
    ~Tfrm_Transaction() override;

    // The open file window (the old frm_Transaction), or nullptr.
    static Tfrm_Transaction* current();

    // ------------------------------------------------------------ build
    // Builds the window for globals::SelectedNumber: an existing file is
    // locked and shown, a missing one is created. True when the window is
    // ready. False: another build was running (nothing done), or the build
    // stopped (user missing, client reference cancelled, an error, which is
    // reported) and the window has closed itself, leaving no lock and no new
    // row. FileWindowBusy and the cursor are restored on every way out.
    bool FormCreate();
    bool isReady() const { return m_state == State::Ready; }

    // Activation: the file in the status bar, the MDI frame maximised.
    void FormActivate();

    // ------------------------------------------------------------ offered to pages
    // Posts the file's pending fields, commits the default transaction and
    // the file's own, and locks the row again. False when the row could not
    // be locked again (another workstation took it in between): the window
    // has said so and is read-only (FileReadOnly::Unlocked).
    bool RelockFile();
    // Loaders of the trust and notes pages: restrict tbl_Trust (LEDGER),
    // tbl_Receipt and tbl_Cheque to the file, and qry_Journal to its GENJNL
    // rows; restrict tbl_FileNote to the file. Each (re)opens its data sets.
    void OpenTrustTables();
    void FilterFileNotes();
    // Read-only mode of a closed or archived file (by its STATUS).
    void SetFileReadOnly();
    FileReadOnly readOnlyMode() const { return m_readOnly; }
    // The postcode lookup (postcode_lookup.h) with this window as parent.
    void LookupPostcode(QString& Postcode, QString& Suburb, QString& State, db::DataSet& Query, bool& NotFound);

    // The file's row (TFILE, this file only) in the window's own transaction:
    // bind to it and write through it (also behind dm->dsFile while open).
    db::DataSet* fileData() const { return m_file; }
    db::Transaction& lockTransaction() const { return *m_lockTx; }
    // Whether the row is held in edit (and so locked).
    bool isFileLocked() const;

    // Client links read by the build (VFXREF of the file, by NUMBER): tab
    // captions "1", "2", ... and the client numbers behind them.
    QStringList clientTabs() const;
    const QStringList& clientNumbers() const { return m_clientNumbers; }
    // Whether TFILE.MAINVCLIENT was found in CLIENT (tblVClient stands on it).
    bool mainClientFound() const { return m_mainClientFound; }
    // Reads the file's VFXREF rows again into clientNumbers() and restricts
    // tblVClient to those clients and the main client (reopening it when it
    // was open). For parts that link or create clients.
    void reloadClientLinks();

    const AddressCaptions& addressCaptions() const { return m_captions; }
    // The main window's caption as the build set it.
    const QString& mainCaption() const { return m_mainCaption; }

    // Shows a page (as the user's choice of its tab would).
    void showPage(FilePage page);
    FilePage currentPage() const;
    // The content area of a page and the parts built on it.
    QWidget* pageArea(FilePage page) const;
    std::vector<FileWindowPart*> parts(FilePage page) const;
    // Closes the window (its MDI frame when it has one).
    void closeWindow();

    // Help topic of each help button of the window and its pages
    // ("BitBtn4", "btn_HelpReceipts", ...); empty for other names.
    static QString helpTopic(const QString& button);

    // For tests: runs between the commit and the new lock of RelockFile.
    void setRelockGapHook(std::function<void()> hook) { m_relockGap = std::move(hook); }

    // ------------------------------------------------------------ controls
    QTabWidget* PageControl1 = nullptr;
    QWidget* Vendor = nullptr;   // "Client"
    QWidget* Notes = nullptr;    // "Notes - Agenda"
    QWidget* Letters = nullptr;  // "Forms && Letters"
    QWidget* ts_Trust = nullptr; // "Trust Accounting"
    QLineEdit* dbeVFileNo = nullptr;
    QLineEdit* dbedVPrefix = nullptr;
    QLineEdit* dbed_VReference = nullptr;
    QComboBox* dbcbo_Status = nullptr;
    QComboBox* dbcbo_ApplyToFile = nullptr;
    QLineEdit* ced_LedgerBalance = nullptr;
    QPushButton* BitBtn4 = nullptr;          // help, Client
    QPushButton* btnFileNotesHelp = nullptr; // help, Notes - Agenda
    QPushButton* btn_FormsHelp = nullptr;    // help, Forms && Letters

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class State { Unbuilt, Building, Ready, Abandoned, Closed };

    void buildUi();
    void buildParts();
    bool buildSteps();
    void openExisting();
    bool createNew();
    bool findUser(QString& lastName, QString& contactInitials);
    void readControl();
    void fillFileTypes();
    void showStoredStatus();
    void abandon();
    void tidyAfterAbandon();
    void closeFile();
    void recomputeMainClient();
    void releaseDataSets();
    void afterClose();
    void PageControl1Change(int index);
    void lostLock(const QString& why);
    void callParts(const std::function<void(FileWindowPart&)>& fn, FilePage only, bool allPages);
    double ledgerBalance() const;
    bool handleKey(QWidget* target, QKeyEvent* key);

    State m_state = State::Unbuilt;
    std::shared_ptr<db::Transaction> m_lockTx;
    db::DataSet* m_file = nullptr;
    ui::DataBinding* m_binding = nullptr;
    FileReadOnly m_readOnly = FileReadOnly::None;
    QStringList m_clientNumbers;
    bool m_mainClientFound = false;
    AddressCaptions m_captions;
    QString m_prefixLabel;
    QString m_billingFlag;
    QString m_mainCaption;
    std::function<void()> m_relockGap;
    bool m_pageChanging = false;
    struct PartSlot {
        FilePage page;
        QPointer<FileWindowPart> part;
    };
    std::vector<PartSlot> m_parts;
    QVBoxLayout* m_areas[4] = {};
    QWidget* m_areaWidgets[4] = {};

    static QPointer<Tfrm_Transaction> s_current;
};

} // namespace qm::trust
