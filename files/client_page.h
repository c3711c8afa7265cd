#pragma once
// The clients of a file on the "Client" page of the file window: one tab per
// link ("1", "2", ...), the shown client's boxes with their address and
// contact tabs (current and forwarding columns), creating, linking and
// removing clients, the edit lock toggle, postcode and suburb lookups, the
// e-mail button and the client's notes in the rich-text editor.
//
// The shown client is the current row of the data module's tblVClient
// (CLIENT rows of the file's clients, read-committed default transaction).
// A client is "shown" (boxes disabled, lock picture 0) or "edited" (boxes
// enabled, lock picture 1). Editing starts with the edit button, a new or a
// newly linked client, and takes the client's row lock at once; another
// client shown while editing is locked by the user's first change to it.
// Merely showing a client never locks or writes it.
//
// Every create, link and remove is committed at once (RelockFile) and
// brings TFILE.MAINVCLIENT, MAINVLASTNAME and NOOFCLIENTS up to date.
//
// Notes: a double-click on the notes box (while editing) posts and commits
// the client, so that this page no longer holds its row, and opens the
// client's notes in an editor that locks and writes the row itself
// (files/notes_protocol.h). The page never writes NOTES. Closing the
// file window first closes the notes editors of its clients, keeping the
// notes; a failure keeps the window open.
#include "platform/db/firebird.h"
#include "files/file_window_pages.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTextEdit;
class QToolButton;

namespace qm::ui {
class DataBinding;
}

namespace qm::trust {

class ClientPage : public FileWindowPart {
    Q_OBJECT
public:
    ClientPage(Tfrm_Transaction& window, QWidget* area);
    ~ClientPage() override;

    // The page of the open file window, or nullptr.
    static ClientPage* of(const Tfrm_Transaction& window);

    // ------------------------------------------------------------ hooks
    void fileOpened() override;
    void ready() override;
    void endEdits() override;
    void setReadOnly(FileReadOnly mode) override;
    void closing() override;
    void closed() override;

    // ------------------------------------------------------------ handlers
    void tabVClientChange(int index);
    void btn_VendorNewClick();
    void btn_VendorLinkClick();
    void btn_VendorRemoveClick();
    void btn_EditVendorClick();
    void rbt_VCompanyClick();
    void rbt_VIndividualClick();
    void dbed_VTitleExit();
    void tabCtl_VAddressChange(int index);
    void tabCtl_VContactChange(int index);
    void dbed_VPCodeChange();
    void dbed_VPCodeExit();
    void dbed_VSuburbChange();
    void dbed_VSuburbExit();
    void btn_EmailVendorClick();
    void DBRichEditVendorblClick();
    // Selects the type choice and the name captions by the shown client's
    // CTYPE (0 individual, 1 company; other values change nothing). Shows,
    // never writes.
    void DisplayVCompanyOrIndividual();

    // ------------------------------------------------------------ state
    bool isEditing() const { return m_editing; }      // the client boxes are enabled
    int lockImageIndex() const { return m_lockImage; } // 0 shown, 1 edited
    bool postcodeEdited() const { return m_postcodeEdited; }
    bool suburbEdited() const { return m_suburbEdited; }
    QStringList tabCaptions() const;
    // The twenty client boxes, in the order of the page.
    QList<QWidget*> clientBoxes() const;

    // ------------------------------------------------------------ controls
    QTabBar* tabVClient = nullptr;
    QPushButton* btn_VendorLink = nullptr;   // "&Link Existing"
    QPushButton* btn_VendorNew = nullptr;    // "&Create New"
    QPushButton* btn_VendorRemove = nullptr; // "&Remove"
    QToolButton* btn_EditVendor = nullptr;   // "Edit Selected Client"
    QLabel* lbl_VSurname = nullptr;
    QLabel* lbl_VGNames = nullptr;
    QLabel* lbl_VTitle = nullptr;
    QLineEdit* dbed_VSurname = nullptr;
    QLineEdit* dbed_VGNames = nullptr;
    QLineEdit* dbed_VTitle = nullptr;
    QRadioButton* rbt_VCompany = nullptr;
    QRadioButton* rbt_VIndividual = nullptr;
    QLineEdit* dbed_Vendor = nullptr; // mailing name
    QTabBar* tabCtl_VAddress = nullptr;
    QLabel* lbl_Address1 = nullptr;
    QLabel* lbl_Address2 = nullptr;
    QLabel* lbl_Suburb = nullptr;
    QLabel* lbl_State = nullptr;
    QLabel* lbl_Postcode = nullptr;
    QLineEdit* dbed_VAddr1 = nullptr;
    QLineEdit* dbed_VAddr2 = nullptr;
    QLineEdit* dbed_VSuburb = nullptr;
    QLineEdit* dbed_VState = nullptr;
    QLineEdit* dbed_VPCode = nullptr;
    QLineEdit* dbed_VCountry = nullptr;
    QDateEdit* dbdte_VForwardDate = nullptr;
    QTabBar* tabCtl_VContact = nullptr;
    QLineEdit* dbed_VPhoneWork = nullptr;
    QLineEdit* dbed_VPhoneHome = nullptr;
    QLineEdit* dbed_VFax = nullptr;
    QLineEdit* dbed_VMobile = nullptr;
    QLineEdit* dbed_VEmail = nullptr;
    QPushButton* btn_EmailVendor = nullptr;
    QLineEdit* dbed_VSalutation = nullptr;
    QTextEdit* dbred_Vendor = nullptr; // notes, read-only here
    QLineEdit* edtVClientNumber = nullptr; // hidden

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void bindAddress(bool forward);
    void bindContact(bool forward);
    void showNotes();
    void rebuildTabs(int select);
    bool showClient(int index);
    void showNoClient();
    void setBoxesEnabled(bool on);
    void applyCommandStates();
    bool beginEdit();
    void postClient();
    void commitPageWork();
    void updateFileSummary();
    void linkAsLast(db::Transaction& tx, const QString& number);
    bool ensureClientEdit();
    void setClientValue(const QString& column, const QVariant& value);
    void typeClicked(bool company);
    void notesStored(const QString& clientNo);
    QString shownColumn(const QString& current) const;
    void reportBeingModified();

    ui::DataBinding* m_binding = nullptr;
    bool m_editing = false;
    int m_lockImage = 0;
    bool m_postcodeEdited = false;
    bool m_suburbEdited = false;
    bool m_addressForward = false;
    bool m_contactForward = false;
    bool m_tabsChanging = false;
    int m_shownTab = -1;
    FileReadOnly m_readOnly = FileReadOnly::None;
    QSet<QString> m_notesClients; // clients whose notes this page opened
    QByteArray m_shownNotes;      // the NOTES bytes in dbred_Vendor
    bool m_notesShown = false;
};

// Adds the page to the file window's "Client" page (FileWindowPages).
void registerClientPage();

} // namespace qm::trust
