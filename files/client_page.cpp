/*
 * Builds and runs the clients page of a file window: one tab per client linked to the file, boxes
 * bound to the shown client's row, and commands to create, link, remove and edit clients. The
 * boxes are bound through one data binding to the client dataset. Showing a tab locates and
 * refreshes that client, editing locks its row, and posting followed by a commit through the file
 * window's relock gives the row back. Each change of the file's links rewrites the file's summary
 * of its clients and rebuilds the tabs from the window's list of client numbers. The file window
 * drives the page through its hooks, and the address and contact tabs rebind their boxes to the
 * current or the forwarding columns.
 */
#include "files/client_page.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/file_numbering.h"
#include "core/next_client_number.h"
#include "core/open_mail_to.h"
#include "core/search_client_dialog.h"
#include "core/transaction_state.h"
#include "files/edit_form.h"
#include "files/notes_protocol.h"
#include "platform/db/dataset.h"
#include "platform/ui/rtf/rtf_reader.h"
#include "platform/text/format.h"
#include "platform/ui/data_binding.h"
#include "platform/ui/modal_result.h"
#include "platform/seams/prompter.h"
#include "engine/client_links.h"
#include "files/file_window.h"
#include "files/lock_images.h"
#include "engine/mailing_name.h"
#include "platform/ui/date_edit.h"

#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm::trust {

using db::DataSet;
using db::editing;
using transaction::CurrentClientNo;
using transaction::CurrentFileNo;
using transaction::CurrentSideA;

namespace {

// The name under which registerClientPage adds this page to FileWindowPages.
const QString kPageName = QStringLiteral("clients");
const QString kNumber = QStringLiteral("NUMBER");
const QString kCType = QStringLiteral("CTYPE");

// True when a client row is shown: the dataset exists and is open, and its current row is not -1.
bool hasRow(const DataSet* ds) { return ds && ds->isOpen() && ds->currentRow() >= 0; }

// Text that is empty is stored as a null value rather than as an empty string.
QVariant nullIfEmpty(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Every comparison of client numbers here passes both sides through this, so the set of open notes
// and the notes callback agree on one form.
QString clientKey(const QString& number) { return text::clientNumber(number); }

// Current and forwarding columns of the address and contact boxes.
const QHash<QString, QString>& forwardColumns()
{
    // Built once. The keys are the current columns that bindAddress and bindContact bind.
    static const QHash<QString, QString> pairs = {
        {QStringLiteral("ADDRESS1"), QStringLiteral("FWDADDRESS1")},
        {QStringLiteral("ADDRESS2"), QStringLiteral("FWDADDRESS2")},
        {QStringLiteral("SUBURB"), QStringLiteral("FWDSUBURB")},
        {QStringLiteral("STATE"), QStringLiteral("FWDSTATE")},
        {QStringLiteral("POSTCODE"), QStringLiteral("FWDPOSTCODE")},
        {QStringLiteral("COUNTRY"), QStringLiteral("FWDCOUNTRY")},
        {QStringLiteral("PHONEWORK"), QStringLiteral("FWDWORK")},
        {QStringLiteral("PHONEHOME"), QStringLiteral("FWDHOME")},
        {QStringLiteral("FAX"), QStringLiteral("FWDFAX")},
        {QStringLiteral("MOBILE"), QStringLiteral("FWDMOBILE")},
        {QStringLiteral("EMAIL"), QStringLiteral("FWDEMAIL")},
    };
    return pairs;
}

QString columnFor(const QString& current, bool forward)
{
    // A column with no forwarding pair keeps its own name: columnFor("SUBURB", true) gives
    // "FWDSUBURB", and columnFor("LASTNAME", true) gives "LASTNAME".
    return forward ? forwardColumns().value(current, current) : current;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLength = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // A maxLength of 0 leaves QLineEdit's own limit in place.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, QWidget* buddy)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    // The buddy lets the mnemonic of the caption move the focus to its box.
    l->setBuddy(buddy);
    return l;
}

// A focus change within the window (not the window losing the focus to a
// message box or a menu): the old OnExit.
bool isExit(QEvent* e)
{
    if (e->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
    // Every other reason (tab, click, shortcut and the like) counts as an exit.
    return why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason;
}

} // namespace

// ---------------------------------------------------------------- construction

ClientPage::ClientPage(Tfrm_Transaction& window, QWidget* area) : FileWindowPart(window, area)
{
    setObjectName(QStringLiteral("ClientPage"));
    buildUi();
}

ClientPage::~ClientPage() = default;

// The first of the window's client-page parts that is a ClientPage, or nullptr when the window has
// none.
ClientPage* ClientPage::of(const Tfrm_Transaction& window)
{
    for (FileWindowPart* p : window.parts(FilePage::Client))
        if (auto* page = qobject_cast<ClientPage*>(p))
            return page;
    return nullptr;
}

void ClientPage::buildUi()
{
    auto* root = new QWidget(area());
    root->setObjectName(QStringLiteral("pnl_Clients"));
    // The root joins the area's layout only when the area already has one.
    if (area()->layout())
        area()->layout()->addWidget(root);

    // Tabs of the file's clients and the commands.
    btn_EditVendor = new QToolButton(root);
    btn_EditVendor->setObjectName(QStringLiteral("btn_EditVendor"));
    btn_EditVendor->setToolTip(QStringLiteral("Edit Selected Client"));
    btn_EditVendor->setAutoRaise(true);
    // The lock starts closed, matching the disabled boxes that setBoxesEnabled(false) leaves at
    // the end of buildUi.
    btn_EditVendor->setIcon(lockImage(kLockClosed));
    tabVClient = new QTabBar(root);
    tabVClient->setObjectName(QStringLiteral("tabVClient"));
    tabVClient->setToolTip(QStringLiteral("Client/s associated with this file"));
    tabVClient->setExpanding(false);
    btn_VendorLink = new QPushButton(QStringLiteral("&Link Existing"), root);
    btn_VendorLink->setObjectName(QStringLiteral("btn_VendorLink"));
    btn_VendorNew = new QPushButton(QStringLiteral("&Create New"), root);
    btn_VendorNew->setObjectName(QStringLiteral("btn_VendorNew"));
    btn_VendorRemove = new QPushButton(QStringLiteral("&Remove"), root);
    btn_VendorRemove->setObjectName(QStringLiteral("btn_VendorRemove"));
    // Remove starts disabled; applyCommandStates enables it once there is a tab.
    btn_VendorRemove->setEnabled(false);
    auto* top = new QHBoxLayout;
    top->addWidget(btn_EditVendor);
    top->addWidget(tabVClient, 1);
    top->addWidget(btn_VendorLink);
    top->addWidget(btn_VendorNew);
    top->addWidget(btn_VendorRemove);

    // Name, type, mailing name and salutation.
    auto* names = new QGroupBox(root);
    names->setObjectName(QStringLiteral("grp_VName"));
    dbed_VSurname = makeEdit(names, "dbed_VSurname", 40);
    dbed_VGNames = makeEdit(names, "dbed_VGNames", 40);
    dbed_VTitle = makeEdit(names, "dbed_VTitle", 20);
    lbl_VSurname = makeLabel(names, "lbl_VSurname", QStringLiteral("Surname"), dbed_VSurname);
    lbl_VGNames = makeLabel(names, "lbl_VGNames", QStringLiteral("Given Names"), dbed_VGNames);
    lbl_VTitle = makeLabel(names, "lbl_VTitle", QStringLiteral("Title"), dbed_VTitle);
    rbt_VCompany = new QRadioButton(QStringLiteral("Company"), names);
    rbt_VCompany->setObjectName(QStringLiteral("rbt_VCompany"));
    rbt_VIndividual = new QRadioButton(QStringLiteral("Individual"), names);
    rbt_VIndividual->setObjectName(QStringLiteral("rbt_VIndividual"));
    dbed_Vendor = makeEdit(names, "dbed_Vendor", kMailingNameLength);
    dbed_Vendor->setToolTip(QStringLiteral("The salutation to appear on envelopes"));
    dbed_VSalutation = makeEdit(names, "dbed_VSalutation", 60);
    dbed_VSalutation->setToolTip(QStringLiteral("This is the salutation that will appear in all letters to the Vendor"));
    auto* nameGrid = new QGridLayout(names);
    nameGrid->addWidget(lbl_VSurname, 0, 0);
    nameGrid->addWidget(dbed_VSurname, 0, 1);
    nameGrid->addWidget(lbl_VGNames, 0, 2);
    nameGrid->addWidget(dbed_VGNames, 0, 3);
    nameGrid->addWidget(lbl_VTitle, 1, 0);
    nameGrid->addWidget(dbed_VTitle, 1, 1);
    auto* types = new QHBoxLayout;
    types->addWidget(rbt_VCompany);
    types->addWidget(rbt_VIndividual);
    types->addStretch();
    nameGrid->addLayout(types, 1, 3);
    nameGrid->addWidget(makeLabel(names, "lbl_VMailingName", QStringLiteral("Mailing Name"), dbed_Vendor), 2, 0);
    nameGrid->addWidget(dbed_Vendor, 2, 1);
    nameGrid->addWidget(makeLabel(names, "lbl_VSalutation", QStringLiteral("Salutation "), dbed_VSalutation), 2, 2);
    nameGrid->addWidget(dbed_VSalutation, 2, 3);

    // Address: current or forwarding columns.
    auto* address = new QGroupBox(root);
    address->setObjectName(QStringLiteral("grp_VAddress"));
    tabCtl_VAddress = new QTabBar(address);
    tabCtl_VAddress->setObjectName(QStringLiteral("tabCtl_VAddress"));
    tabCtl_VAddress->addTab(QStringLiteral("Current Mailing Address"));
    tabCtl_VAddress->addTab(QStringLiteral("Forward Mailing Address"));
    dbed_VAddr1 = makeEdit(address, "dbed_VAddr1", 40);
    dbed_VAddr2 = makeEdit(address, "dbed_VAddr2", 40);
    dbed_VSuburb = makeEdit(address, "dbed_VSuburb", 40);
    dbed_VState = makeEdit(address, "dbed_VState", 30);
    dbed_VPCode = makeEdit(address, "dbed_VPCode", 10);
    dbed_VCountry = makeEdit(address, "dbed_VCountry", 40);
    dbdte_VForwardDate = new ui::DateEdit(address);
    dbdte_VForwardDate->setObjectName(QStringLiteral("dbdte_VForwardDate"));
    dbdte_VForwardDate->setCalendarPopup(true);
    // With the minimum date set and a blank special text, the minimum date shows as a blank, which
    // stands for no forwarding date.
    dbdte_VForwardDate->setMinimumDate(QDate(1900, 1, 1));
    dbdte_VForwardDate->setSpecialValueText(QStringLiteral(" ")); // no date
    lbl_Address1 = makeLabel(address, "lbl_Address1", QStringLiteral("Address 1"), dbed_VAddr1);
    lbl_Address2 = makeLabel(address, "lbl_Address2", QStringLiteral("Address 2"), dbed_VAddr2);
    lbl_Suburb = makeLabel(address, "lbl_Suburb", QStringLiteral("Suburb"), dbed_VSuburb);
    lbl_State = makeLabel(address, "lbl_State", QStringLiteral("State"), dbed_VState);
    lbl_Postcode = makeLabel(address, "lbl_Postcode", QStringLiteral("Postcode"), dbed_VPCode);
    auto* addressForm = new QFormLayout;
    addressForm->addRow(lbl_Address1, dbed_VAddr1);
    addressForm->addRow(lbl_Address2, dbed_VAddr2);
    addressForm->addRow(lbl_Suburb, dbed_VSuburb);
    addressForm->addRow(lbl_State, dbed_VState);
    addressForm->addRow(lbl_Postcode, dbed_VPCode);
    addressForm->addRow(makeLabel(address, "lbl_Country", QStringLiteral("Country "), dbed_VCountry), dbed_VCountry);
    addressForm->addRow(makeLabel(address, "lbl_ForwardDate", QStringLiteral("Fowarding Date"), dbdte_VForwardDate),
                        dbdte_VForwardDate);
    auto* addressBox = new QVBoxLayout(address);
    addressBox->addWidget(tabCtl_VAddress);
    addressBox->addLayout(addressForm);

    // Contact details: current or forwarding columns.
    auto* contact = new QGroupBox(root);
    contact->setObjectName(QStringLiteral("grp_VContact"));
    tabCtl_VContact = new QTabBar(contact);
    tabCtl_VContact->setObjectName(QStringLiteral("tabCtl_VContact"));
    tabCtl_VContact->addTab(QStringLiteral("Current Contact Details"));
    tabCtl_VContact->addTab(QStringLiteral("Forward Contact Details"));
    dbed_VPhoneWork = makeEdit(contact, "dbed_VPhoneWork", 20);
    dbed_VPhoneHome = makeEdit(contact, "dbed_VPhoneHome", 20);
    dbed_VFax = makeEdit(contact, "dbed_VFax", 20);
    dbed_VMobile = makeEdit(contact, "dbed_VMobile", 20);
    dbed_VEmail = makeEdit(contact, "dbed_VEmail", 60);
    btn_EmailVendor = new QPushButton(QStringLiteral("Email"), contact);
    btn_EmailVendor->setObjectName(QStringLiteral("btn_EmailVendor"));
    btn_EmailVendor->setToolTip(QStringLiteral("Send an email to this Client"));
    auto* contactForm = new QFormLayout;
    contactForm->addRow(QStringLiteral("Phone Work"), dbed_VPhoneWork);
    contactForm->addRow(QStringLiteral("Phone Home"), dbed_VPhoneHome);
    contactForm->addRow(QStringLiteral("Fax"), dbed_VFax);
    contactForm->addRow(QStringLiteral("Mobile "), dbed_VMobile);
    auto* email = new QHBoxLayout;
    email->addWidget(dbed_VEmail, 1);
    email->addWidget(btn_EmailVendor);
    contactForm->addRow(QStringLiteral("Email "), email);
    auto* contactBox = new QVBoxLayout(contact);
    contactBox->addWidget(tabCtl_VContact);
    contactBox->addLayout(contactForm);

    // Notes, shown here read-only; a double-click opens the full editor.
    dbred_Vendor = new QTextEdit(root);
    dbred_Vendor->setObjectName(QStringLiteral("dbred_Vendor"));
    dbred_Vendor->setReadOnly(true);
    dbred_Vendor->setToolTip(QStringLiteral("Notes - Double click to view in full editor"));
    // A QTextEdit receives its mouse events on its viewport, so the filter goes there; eventFilter
    // turns a double-click on it into opening the notes editor.
    dbred_Vendor->viewport()->installEventFilter(this);
    auto* notesLabel = new QLabel(QStringLiteral("Notes - Double click to view in full editor"), root);
    notesLabel->setObjectName(QStringLiteral("lbl_VNotes"));

    edtVClientNumber = new QLineEdit(root);
    edtVClientNumber->setObjectName(QStringLiteral("edtVClientNumber"));
    // Hidden; holds the shown client's number, trimmed, or nothing when no client is shown.
    edtVClientNumber->setVisible(false);

    // The boxes keep their height; the notes take what is left.
    for (QGroupBox* box : {names, address, contact})
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    dbred_Vendor->setMinimumHeight(60);
    auto* middle = new QHBoxLayout;
    middle->addWidget(address, 1);
    middle->addWidget(contact, 1);
    auto* v = new QVBoxLayout(root);
    v->setContentsMargins(0, 0, 0, 0);
    v->addLayout(top);
    v->addWidget(names);
    v->addLayout(middle);
    v->addWidget(notesLabel);
    v->addWidget(dbred_Vendor, 1);
    v->addWidget(edtVClientNumber);

    // The shown client's columns.
    DataSet* clients = dm->tblVClient;
    m_binding = new ui::DataBinding(clients, this);
    m_binding->bind(dbed_VSurname, QStringLiteral("LASTNAME"));
    m_binding->bind(dbed_VGNames, QStringLiteral("FIRSTNAME"));
    m_binding->bind(dbed_VTitle, QStringLiteral("TITLE"));
    m_binding->bind(dbed_Vendor, QStringLiteral("MAILINGNAME"));
    m_binding->bind(dbed_VSalutation, QStringLiteral("SALUTATION"));
    m_binding->bind(dbdte_VForwardDate, QStringLiteral("FWDADDRDATE"));
    // The boxes start on the current columns; a change of tab rebinds them.
    bindAddress(false);
    bindContact(false);
    // A lock conflict gets the standard "being modified" message; any other failure of an edit
    // shows the binding's own text.
    connect(m_binding, &ui::DataBinding::editFailed, this, [this](const QString& message, bool lockConflict) {
        if (lockConflict)
            reportBeingModified();
        else
            Prompter::instance().error(message);
    });
    // After a move to another row, a reload or a change in the current row, the notes and the
    // client type are shown again; showNotes skips parsing notes that have not changed.
    auto shown = [this] {
        showNotes();
        DisplayVCompanyOrIndividual();
    };
    connect(clients, &DataSet::currentChanged, this, shown);
    connect(clients, &DataSet::reloaded, this, shown);
    // A change in any row other than the current one is ignored.
    connect(clients, &DataSet::dataChanged, this, [this, clients, shown](int row) {
        if (row == clients->currentRow())
            shown();
    });

    connect(tabVClient, &QTabBar::currentChanged, this, &ClientPage::tabVClientChange);
    connect(btn_VendorNew, &QPushButton::clicked, this, &ClientPage::btn_VendorNewClick);
    connect(btn_VendorLink, &QPushButton::clicked, this, &ClientPage::btn_VendorLinkClick);
    connect(btn_VendorRemove, &QPushButton::clicked, this, &ClientPage::btn_VendorRemoveClick);
    connect(btn_EditVendor, &QToolButton::clicked, this, &ClientPage::btn_EditVendorClick);
    connect(rbt_VCompany, &QRadioButton::clicked, this, &ClientPage::rbt_VCompanyClick);
    connect(rbt_VIndividual, &QRadioButton::clicked, this, &ClientPage::rbt_VIndividualClick);
    connect(tabCtl_VAddress, &QTabBar::currentChanged, this, &ClientPage::tabCtl_VAddressChange);
    connect(tabCtl_VContact, &QTabBar::currentChanged, this, &ClientPage::tabCtl_VContactChange);
    // textEdited fires only when the user types, not when the binding sets the text, so these
    // flags mark the user's own changes to the postcode and the suburb.
    connect(dbed_VPCode, &QLineEdit::textEdited, this, &ClientPage::dbed_VPCodeChange);
    connect(dbed_VSuburb, &QLineEdit::textEdited, this, &ClientPage::dbed_VSuburbChange);
    connect(btn_EmailVendor, &QPushButton::clicked, this, &ClientPage::btn_EmailVendorClick);
    // The focus-out of these three boxes runs their exit handlers through eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(dbed_VTitle), static_cast<QWidget*>(dbed_VPCode),
                       static_cast<QWidget*>(dbed_VSuburb)})
        w->installEventFilter(this);

    // The page starts with its boxes locked and its commands set for the read-only mode it holds.
    setBoxesEnabled(false);
    applyCommandStates();
}

// Rebinds the six address boxes: forward true (the Forward Mailing Address tab) binds the FWD
// columns, false binds the current ones.
void ClientPage::bindAddress(bool forward)
{
    m_binding->bind(dbed_VAddr1, columnFor(QStringLiteral("ADDRESS1"), forward));
    m_binding->bind(dbed_VAddr2, columnFor(QStringLiteral("ADDRESS2"), forward));
    m_binding->bind(dbed_VSuburb, columnFor(QStringLiteral("SUBURB"), forward));
    m_binding->bind(dbed_VState, columnFor(QStringLiteral("STATE"), forward));
    m_binding->bind(dbed_VPCode, columnFor(QStringLiteral("POSTCODE"), forward));
    m_binding->bind(dbed_VCountry, columnFor(QStringLiteral("COUNTRY"), forward));
}

// Rebinds the five contact boxes in the same way as bindAddress.
void ClientPage::bindContact(bool forward)
{
    m_binding->bind(dbed_VPhoneWork, columnFor(QStringLiteral("PHONEWORK"), forward));
    m_binding->bind(dbed_VPhoneHome, columnFor(QStringLiteral("PHONEHOME"), forward));
    m_binding->bind(dbed_VFax, columnFor(QStringLiteral("FAX"), forward));
    m_binding->bind(dbed_VMobile, columnFor(QStringLiteral("MOBILE"), forward));
    m_binding->bind(dbed_VEmail, columnFor(QStringLiteral("EMAIL"), forward));
}

// Every box that setBoxesEnabled turns on and off together; the notes box is among them, so it is
// disabled while the client is not edited.
QList<QWidget*> ClientPage::clientBoxes() const
{
    return {dbed_VSurname, dbed_VGNames,   dbed_VTitle,        rbt_VCompany,    rbt_VIndividual,
            dbed_Vendor,   dbed_VAddr1,    dbed_VAddr2,        dbed_VSuburb,    dbed_VState,
            dbed_VPCode,   dbed_VCountry,  dbdte_VForwardDate, dbed_VPhoneWork, dbed_VPhoneHome,
            dbed_VFax,     dbed_VMobile,   dbed_VEmail,        dbed_VSalutation, dbred_Vendor};
}

// The tab captions, which rebuildTabs sets to the numbers 1 to n.
QStringList ClientPage::tabCaptions() const
{
    QStringList captions;
    for (int i = 0; i < tabVClient->count(); ++i)
        captions << tabVClient->tabText(i);
    return captions;
}

// The five contact columns follow the contact tab and every other column follows the address tab;
// "STATE" with the Forward Mailing Address tab selected gives "FWDSTATE".
QString ClientPage::shownColumn(const QString& current) const
{
    const bool contactColumn = current == QLatin1String("PHONEWORK") || current == QLatin1String("PHONEHOME") ||
                               current == QLatin1String("FAX") || current == QLatin1String("MOBILE") ||
                               current == QLatin1String("EMAIL");
    return columnFor(current, contactColumn ? m_contactForward : m_addressForward);
}

void ClientPage::reportBeingModified() { Prompter::instance().showMessage(kClientBeingModifiedText); }

// ---------------------------------------------------------------- state of the page

void ClientPage::setBoxesEnabled(bool on)
{
    // m_editing follows the boxes: true exactly while they are enabled.
    m_editing = on;
    for (QWidget* w : clientBoxes())
        w->setEnabled(on);
    // In any read-only mode but None, the type choices stay disabled even while the other boxes
    // are editable.
    if (m_readOnly != FileReadOnly::None) {
        rbt_VCompany->setEnabled(false);
        rbt_VIndividual->setEnabled(false);
    }
    // The lock shows open while editing and closed otherwise.
    m_lockImage = on ? kLockOpen : kLockClosed;
    btn_EditVendor->setIcon(lockImage(m_lockImage));
}

void ClientPage::applyCommandStates()
{
    // Links may change only when the file is not read-only, and Remove also needs a tab; Edit is
    // disabled only in the Unlocked mode.
    const bool linksAllowed = m_readOnly == FileReadOnly::None;
    btn_VendorLink->setEnabled(linksAllowed);
    btn_VendorNew->setEnabled(linksAllowed);
    btn_VendorRemove->setEnabled(linksAllowed && tabVClient->count() > 0);
    btn_EditVendor->setEnabled(m_readOnly != FileReadOnly::Unlocked);
    if (!linksAllowed) {
        rbt_VCompany->setEnabled(false);
        rbt_VIndividual->setEnabled(false);
    }
}

// Posts the shown client's pending edit and brings the file's summary of
// its clients up to date (the first client's surname may have changed).
// The row lock stays until the next commit.
void ClientPage::postClient()
{
    DataSet* clients = dm->tblVClient;
    // With no pending edit, nothing is posted and the file's summary is left as it is.
    if (!editing(clients))
        return;
    clients->post();
    updateFileSummary();
}

// Commits the page's work and keeps the file locked; when the file's lock is
// gone the work is committed all the same.
void ClientPage::commitPageWork()
{
    if (!window().RelockFile())
        dm->refreshDefault();
}

// TFILE.MAINVCLIENT, MAINVLASTNAME and NOOFCLIENTS as the file's links now
// are, written through the file window's own row (committed by the next
// RelockFile).
void ClientPage::updateFileSummary()
{
    DataSet* file = window().fileData();
    // No file row: nothing to write.
    if (!file || !file->isOpen() || file->currentRow() < 0)
        return;
    // A file row that is not in edit is left alone in the Unlocked mode; otherwise RelockFile is
    // asked to put it in edit, and if it still is not, nothing is written.
    if (!editing(file)) {
        if (window().readOnlyMode() == FileReadOnly::Unlocked)
            return;
        window().RelockFile();
        if (!editing(file))
            return;
    }
    // Read in the same transaction that wrote the links, so a link just added or removed is
    // counted.
    storeFileClientSummary(*file, readFileClientSummary(*dm->defaultTx, CurrentFileNo));
}

// Starts editing the shown client: its row is locked now, or the user is
// told that another workstation holds it.
bool ClientPage::beginEdit()
{
    // A file opened in the Unlocked mode never lets a client be edited.
    if (m_readOnly == FileReadOnly::Unlocked)
        return false;
    DataSet* clients = dm->tblVClient;
    try {
        if (!clients->isOpen())
            clients->open();
        // The client is located only when no row is shown or another client is; the number is
        // compared as stored, untrimmed.
        if (clients->currentRow() < 0 || clients->asString(kNumber) != CurrentClientNo) {
            if (!clients->locate(kNumber, CurrentClientNo))
                throw db::DbError(QStringLiteral("Could not find Client:") + CurrentClientNo);
        }
        clients->edit(); // the lock; re-reads the row
    } catch (const db::DbError&) {
        reportBeingModified();
        return false;
    }
    setBoxesEnabled(true);
    dbed_VSurname->setFocus();
    return true;
}

// The shown client in edit for a change the user made.
bool ClientPage::ensureClientEdit()
{
    DataSet* clients = dm->tblVClient;
    // Without a shown row there is nothing to put in edit.
    if (!hasRow(clients))
        return false;
    if (editing(clients))
        return true;
    try {
        clients->edit();
    } catch (const db::DbError& e) {
        // A lock conflict is recognised either by the exception's type or by its own flag; any
        // other error shows its text.
        if (dynamic_cast<const db::LockConflict*>(&e) || e.isLockConflict())
            reportBeingModified();
        else
            Prompter::instance().error(e.text());
        return false;
    }
    return true;
}

void ClientPage::setClientValue(const QString& column, const QVariant& value)
{
    // When the edit could not begin (the user has already been told), the value is dropped.
    if (!ensureClientEdit())
        return;
    dm->tblVClient->setValue(column, value);
}

// ---------------------------------------------------------------- tabs of the clients

void ClientPage::rebuildTabs(int select)
{
    // m_tabsChanging stops tabVClientChange from acting on the currentChanged signals that
    // removing and adding tabs emit.
    m_tabsChanging = true;
    while (tabVClient->count() > 0)
        tabVClient->removeTab(tabVClient->count() - 1);
    const int n = static_cast<int>(window().clientNumbers().size());
    // Captions 1 to n, in the order of the window's client numbers.
    for (int i = 1; i <= n; ++i)
        tabVClient->addTab(QString::number(i));
    // The selection is clamped: -1 selects the first tab, and 5 with three clients selects index
    // 2; with no clients no tab is selected.
    if (n > 0)
        tabVClient->setCurrentIndex(std::clamp(select, 0, n - 1));
    m_tabsChanging = false;
    // Remove is enabled or disabled again to match the new tab count.
    applyCommandStates();
}

// Shows the client of tab `index`; false (after the message) when it is not
// in CLIENT, the boxes then keep the previous client.
bool ClientPage::showClient(int index)
{
    const QStringList& numbers = window().clientNumbers();
    // An index out of range returns false with no message.
    if (index < 0 || index >= numbers.size())
        return false;
    // Set before the lookup, so CurrentClientNo changes even when the client is not found.
    CurrentClientNo = numbers.at(index);
    DataSet* clients = dm->tblVClient;
    if (!clients->isOpen())
        clients->open();
    bool found = clients->locate(kNumber, CurrentClientNo);
    // Only a row in browse is refreshed, so a row in edit keeps its pending changes; a failed
    // refresh counts as not found.
    if (found && clients->state() == DataSet::State::Browse)
        found = clients->refreshRecord(); // as stored now: other workstations' changes, notes written meanwhile
    if (!found) {
        Prompter::instance().information(QStringLiteral("Could not find Client:") + CurrentClientNo +
                                         QStringLiteral(", try Index Rebuild"));
        return false;
    }
    // The tab shown, to which tabVClientChange returns the tab bar after a failure.
    m_shownTab = index;
    edtVClientNumber->setText(CurrentClientNo.trimmed());
    DisplayVCompanyOrIndividual();
    // The flags are cleared so that no lookup runs on values the previous client was given.
    m_postcodeEdited = false;
    m_suburbEdited = false;
    return true;
}

void ClientPage::showNoClient()
{
    // No client shown: the number is cleared and m_shownTab is -1.
    CurrentClientNo.clear();
    edtVClientNumber->clear();
    m_shownTab = -1;
}

void ClientPage::tabVClientChange(int index)
{
    // Ignored during a rebuild and for the -1 that the tab bar emits when its last tab goes.
    if (m_tabsChanging || index < 0)
        return;
    try {
        // The client shown until now is saved and its row given back.
        if (editing(dm->tblVClient)) {
            postClient();
            commitPageWork();
        }
        showClient(index);
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
        // After a failure the tab bar returns to the tab still shown, with its signals blocked so
        // that this handler does not run again.
        if (m_shownTab >= 0 && m_shownTab < tabVClient->count()) {
            const QSignalBlocker block(tabVClient);
            tabVClient->setCurrentIndex(m_shownTab);
        }
    }
}

void ClientPage::DisplayVCompanyOrIndividual()
{
    DataSet* clients = dm->tblVClient;
    // A null CTYPE, or any value but 0 or 1, leaves the choices and captions as they are.
    if (!hasRow(clients) || clients->isNull(kCType))
        return;
    const double type = clients->asDouble(kCType);
    bool company;
    if (type == 0)
        company = false;
    else if (type == 1)
        company = true;
    else
        return;
    // Only shown: the choice's click handler (which writes) is not run.
    (company ? rbt_VCompany : rbt_VIndividual)->setChecked(true);
    // A company's boxes are captioned Company, Contact and ABN; an individual's are captioned
    // Surname, Given Names and Title.
    lbl_VSurname->setText(company ? QStringLiteral("Company") : QStringLiteral("Surname"));
    lbl_VGNames->setText(company ? QStringLiteral("Contact") : QStringLiteral("Given Names"));
    lbl_VTitle->setText(company ? QStringLiteral("ABN") : QStringLiteral("Title"));
}

void ClientPage::showNotes()
{
    DataSet* clients = dm->tblVClient;
    // With no row shown, the notes are empty and the box is cleared.
    const QByteArray notes = hasRow(clients) ? clients->value(QStringLiteral("NOTES")).toByteArray() : QByteArray();
    // Once notes have been shown, the same bytes are not parsed again; the first call reads them
    // whatever they hold.
    if (m_notesShown && notes == m_shownNotes)
        return; // read once, not at every change of another column
    rtf::readRtf(notes, *dbred_Vendor->document());
    m_shownNotes = notes;
    m_notesShown = true;
}

// ---------------------------------------------------------------- hooks

void ClientPage::fileOpened()
{
    const QStringList& numbers = window().clientNumbers();
    int select = 0;
    // When the window found the main client, its tab is selected; otherwise the first tab is.
    if (window().mainClientFound()) {
        const int main = static_cast<int>(numbers.indexOf(transaction::MainClientNo));
        if (main >= 0)
            select = main;
    }
    rebuildTabs(select);
    setBoxesEnabled(false);
    if (numbers.isEmpty()) {
        showNoClient();
        return;
    }
    // With the main client found, the page takes CurrentClientNo and the dataset's row as they
    // stand, without locating anything.
    if (window().mainClientFound()) {
        m_shownTab = select;
        edtVClientNumber->setText(CurrentClientNo.trimmed());
        DisplayVCompanyOrIndividual();
    } else if (transaction::MainClientNo.trimmed().isEmpty()) {
        showClient(select); // no main client named: the first link's client
    }
    showNotes();
}

void ClientPage::ready()
{
    const AddressCaptions& c = window().addressCaptions();
    // A caption from the window replaces the default only when it is not blank.
    auto caption = [](QLabel* label, const QString& word) {
        if (!word.trimmed().isEmpty())
            label->setText(word);
    };
    caption(lbl_Address1, c.address1);
    caption(lbl_Address2, c.address2);
    caption(lbl_Suburb, c.suburb);
    caption(lbl_State, c.state);
    caption(lbl_Postcode, c.postcode);
    // The flags are cleared so that values loaded before this hook run no lookup.
    m_postcodeEdited = false;
    m_suburbEdited = false;
}

void ClientPage::endEdits()
{
    // The pending edit is posted and the boxes locked; the commit is left to the caller.
    postClient();
    if (m_editing)
        setBoxesEnabled(false);
}

void ClientPage::setReadOnly(FileReadOnly mode)
{
    m_readOnly = mode;
    // A switch to the Unlocked mode while editing locks the boxes; the pending edit is not posted
    // here.
    if (mode == FileReadOnly::Unlocked && m_editing)
        setBoxesEnabled(false);
    applyCommandStates();
}

void ClientPage::closing()
{
    // The notes editors of the file's clients are closed first, so that
    // their notes are kept; the window stays open when one cannot write.
    QSet<QString> clients = m_notesClients;
    for (const QString& n : window().clientNumbers())
        clients.insert(clientKey(n));
    QStringList failed;
    for (const QString& n : std::as_const(clients)) {
        // A client whose editor closed leaves the set; one that could not write stays in it, and
        // the throw below keeps the window open.
        if (notes::closeClientNotes(n))
            m_notesClients.remove(n);
        else
            failed << n.trimmed();
    }
    if (!failed.isEmpty())
        throw db::DbError(QStringLiteral("The notes of client ") + failed.join(QStringLiteral(", ")) +
                          QStringLiteral(" could not be saved; the file stays open."));
}

void ClientPage::closed()
{
    // The page is reset to show no client: boxes locked, no tabs, no number, notes cleared.
    m_notesClients.clear();
    setBoxesEnabled(false);
    rebuildTabs(-1);
    showNoClient();
    showNotes();
}

// ---------------------------------------------------------------- creating, linking, removing

// Links the client as the file's last client, commits, and shows it for editing.
void ClientPage::linkAsLast(db::Transaction& tx, const QString& number)
{
    // The link is written in tx, and CurrentClientNo is set before the summary is rewritten.
    linkClientAsLast(*dm->tblVFXref, tx, CurrentFileNo, number);
    CurrentClientNo = number;

    updateFileSummary();
    // The link and the summary are committed together before the window reloads its links, so the
    // reload sees the new client.
    commitPageWork();
    window().reloadClientLinks();
    // The new link is the last, so its tab is the last; when the client cannot be shown, no edit
    // begins.
    const int last = static_cast<int>(window().clientNumbers().size()) - 1;
    rebuildTabs(last);
    if (showClient(last))
        beginEdit();
}

void ClientPage::btn_VendorNewClick()
{
    // Only a file that is not read-only may gain a client.
    if (m_readOnly != FileReadOnly::None)
        return;
    // A file whose transaction type names no side (a new office has no
    // types yet) asks for a client.
    const QString side = CurrentSideA.trimmed().isEmpty() ? QStringLiteral("Client") : CurrentSideA.trimmed();
    if (!Prompter::instance().confirm(QStringLiteral("Do you wish to create a new ") + side + QStringLiteral("? ")))
        return;
    try {
        // The shown client's pending edit is posted first, so the commit in linkAsLast commits it
        // with the new client.
        postClient();
        const QString next = NextClientNumber(true);
        if (next.isEmpty())
            return; // reported by NextClientNumber
        const QString number = text::clientNumber(next);
        CurrentClientNo = number;

        db::Transaction& tx = *dm->defaultTx;
        // The new client row and its link are written in the one default transaction and committed
        // together by linkAsLast.
        insertNewClient(tx, number);
        linkAsLast(tx, number);
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
}

void ClientPage::btn_VendorLinkClick()
{
    if (m_readOnly != FileReadOnly::None)
        return;
    // SelectedNumber is preset to "V"; after the dialog, a value left unchanged, a blank one, or
    // any result but OK links nothing.
    globals::SelectedNumber = QStringLiteral("V");
    int result = ui::mrCancel;
    {
        // The wait cursor covers only the dialog's construction and is restored before the dialog
        // runs.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Tfrm_SearchClient dialog(&window());
        QApplication::restoreOverrideCursor();
        result = Prompter::instance().execDialog(dialog);
    }
    const QString chosen = globals::SelectedNumber;
    if (result != ui::mrOk || chosen.trimmed().isEmpty() || chosen == QLatin1String("V"))
        return;

    try {
        postClient();
        db::Transaction& tx = *dm->defaultTx;
        const ClientToLink client = lockClientToLink(tx, chosen);
        // A refusal shows its text and links nothing.
        if (client.decision.kind == Decision::Kind::Refused) {
            Prompter::instance().showMessage(client.decision.text);
            return;
        }
        // An empty number means no such client: the posted edit is committed and nothing is
        // linked.
        if (client.number.isEmpty()) {
            commitPageWork(); // no such client: nothing linked
            return;
        }
        linkAsLast(tx, client.number);
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
}

void ClientPage::btn_VendorRemoveClick()
{
    if (m_readOnly != FileReadOnly::None)
        return;
    Prompter& prompter = Prompter::instance();
    // Read from the boxes, so the question names the shown client.
    const QString name = dbed_VSurname->text().trimmed() + QStringLiteral(", ") + dbed_VGNames->text().trimmed();
    const QStringList numbers = window().clientNumbers();
    if (numbers.isEmpty()) {
        prompter.message(QStringLiteral("There are no clients to remove"), MsgType::Confirmation, BtnOk);
        return;
    }
    if (!prompter.confirm(QStringLiteral("About to remove ") + CurrentSideA + QStringLiteral(": ") + name +
                          QStringLiteral(" from this file! Okay to continue")))
        return;
    // With no current tab (-1), the first one is taken.
    const int index = std::max(tabVClient->currentIndex(), 0);
    try {
        postClient();
        const bool removed = removeClientFromFile(*dm->tblVFXref, index, numbers.value(index));

        updateFileSummary();
        commitPageWork();
        window().reloadClientLinks();
        const int remaining = static_cast<int>(window().clientNumbers().size());
        // With no client left, the client dataset is closed and the boxes locked.
        if (remaining == 0) {
            rebuildTabs(-1);
            showNoClient();
            dm->tblVClient->close();
            setBoxesEnabled(false);
            return;
        }
        // Removing index 2 of four selects index 1, and removing index 0 selects 0; when nothing
        // was removed, the same tab stays selected.
        const int select = removed ? std::max(index - 1, 0) : index;
        rebuildTabs(select);
        // rebuildTabs suppresses the tab handler, so the client of the selected tab is shown here.
        showClient(tabVClient->currentIndex());
    } catch (const db::DbError& e) {
        prompter.error(e.text());
    }
}

// ---------------------------------------------------------------- editing

void ClientPage::btn_EditVendorClick()
{
    // While a lookup has the window busy, the click is ignored.
    if (transaction::FileWindowBusy)
        return;
    if (window().clientNumbers().isEmpty()) {
        Prompter::instance().showMessage(
            QStringLiteral("You must create a new client before you can edit an existing one!"));
        return;
    }
    try {
        DataSet* clients = dm->tblVClient;
        if (!clients->isOpen())
            clients->open();
        // A toggle. While editing: post, commit (which gives the row back), refresh the row to
        // show it as stored, then lock the boxes.
        if (m_editing) {
            postClient();
            commitPageWork();
            if (hasRow(clients) && clients->state() == DataSet::State::Browse)
                clients->refreshRecord();
            setBoxesEnabled(false);
        } else {
            commitPageWork(); // sees what other workstations committed
            // beginEdit reports its own failure.
            beginEdit();
        }
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
}

void ClientPage::typeClicked(bool company)
{
    // The captions change at once, even when the change of type cannot be written.
    lbl_VSurname->setText(company ? QStringLiteral("Company") : QStringLiteral("Surname"));
    lbl_VGNames->setText(company ? QStringLiteral("Contact") : QStringLiteral("Given Names"));
    lbl_VTitle->setText(company ? QStringLiteral("ABN") : QStringLiteral("Title"));
    // While the window is busy, only the captions change.
    if (transaction::FileWindowBusy)
        return;
    DataSet* clients = dm->tblVClient;
    if (!hasRow(clients))
        return;
    const int type = company ? 1 : 0;
    // Written only when the stored type is null or differs, so clicking the choice already checked
    // starts no edit.
    if (clients->isNull(kCType) || clients->asDouble(kCType) != type) {
        if (!ensureClientEdit()) {
            DisplayVCompanyOrIndividual(); // back to the stored type
            return;
        }
        clients->setValue(kCType, type);
    }
    if (dbed_VSurname->isEnabled())
        dbed_VSurname->setFocus();
}

void ClientPage::rbt_VCompanyClick() { typeClicked(true); }

void ClientPage::rbt_VIndividualClick() { typeClicked(false); }

void ClientPage::dbed_VTitleExit()
{
    DataSet* clients = dm->tblVClient;
    // Nothing is proposed unless the client is in edit.
    if (!editing(clients))
        return;
    // The letters greet the client by the salutation alone: one made here
    // gets the same as one made in the setup assistant. A company's title box
    // holds its ABN, which greets nobody.
    const QString salutation =
        rbt_VCompany->isChecked()
            ? QString()
            : proposedSalutation(dbed_VSalutation->text(), dbed_VTitle->text().trimmed(),
                                 dbed_VSurname->text().trimmed());
    // An empty proposal leaves the stored salutation unchanged.
    if (!salutation.isEmpty())
        clients->setValue(QStringLiteral("SALUTATION"), salutation);
    const QString name = proposedMailingName(rbt_VCompany->isChecked(), dbed_Vendor->text(), dbed_VTitle->text(),
                                             dbed_VGNames->text(), dbed_VSurname->text());
    // With no mailing name proposed, the focus stays where it went.
    if (name.isEmpty())
        return;
    clients->setValue(QStringLiteral("MAILINGNAME"), name);
    dbed_Vendor->setFocus();
}

// ---------------------------------------------------------------- address and contact tabs

void ClientPage::tabCtl_VAddressChange(int index)
{
    // Index 1 is the Forward tab.
    m_addressForward = index == 1;
    DataSet* clients = dm->tblVClient;
    // A row in browse is re-read, so that the values shown after the switch are as stored; a row
    // in edit keeps its pending changes.
    if (!window().clientNumbers().isEmpty() && hasRow(clients) && clients->state() == DataSet::State::Browse)
        clients->refreshRecord();
    bindAddress(m_addressForward);
}

void ClientPage::tabCtl_VContactChange(int index)
{
    m_contactForward = index == 1;
    DataSet* clients = dm->tblVClient;
    if (!window().clientNumbers().isEmpty() && hasRow(clients) && clients->state() == DataSet::State::Browse)
        clients->refreshRecord();
    bindContact(m_contactForward);
}

// ---------------------------------------------------------------- postcode and suburb

void ClientPage::dbed_VPCodeChange()
{
    // Typing counts only once the file window is ready.
    if (transaction::FileWindowReady)
        m_postcodeEdited = true;
}

void ClientPage::dbed_VSuburbChange()
{
    if (transaction::FileWindowReady)
        m_suburbEdited = true;
}

void ClientPage::dbed_VPCodeExit()
{
    // With suburb search off, no lookup runs and the flag is left as it is.
    if (!globals::SuburbSearch)
        return;
    // A blank or unedited postcode runs no lookup; the flag is cleared.
    if (dbed_VPCode->text().trimmed().isEmpty() || !m_postcodeEdited) {
        m_postcodeEdited = false;
        return;
    }
    QString postcode = dbed_VPCode->text();
    QString suburb = dbed_VSuburb->text();
    QString state;
    bool notFound = false;
    try {
        // The lookup fills in the suburb and the state; when the postcode is not found, the focus
        // returns to the postcode box if it can take it.
        window().LookupPostcode(postcode, suburb, state, *dm->qry_Postcode, notFound);
        if (!notFound) {
            // shownColumn sends the values to the forwarding columns while the Forward Mailing
            // Address tab is shown.
            setClientValue(shownColumn(QStringLiteral("SUBURB")), nullIfEmpty(suburb));
            // No state comes back after "New" or a postcode just added: the
            // state typed stays.
            if (!state.isEmpty())
                setClientValue(shownColumn(QStringLiteral("STATE")), state);
            dbed_VCountry->setFocus();
        } else if (dbed_VPCode->isEnabled()) {
            dbed_VPCode->setFocus();
        }
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }
    // Cleared on every path past the guards, a database error included.
    m_postcodeEdited = false;
}

void ClientPage::dbed_VSuburbExit()
{
    if (!globals::SuburbSearch)
        return;
    // While the window is busy, clicks on the type choices and on Edit are ignored; Restore's
    // destructor resets the flag and the cursor on every way out.
    transaction::FileWindowBusy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore()
        {
            QApplication::restoreOverrideCursor();
            transaction::FileWindowBusy = false;
        }
    } restore;
    // Only a suburb that is not blank and was typed by the user is looked up.
    if (!dbed_VSuburb->text().trimmed().isEmpty() && m_suburbEdited) {
        // Left empty, so that the lookup goes by suburb and fills in the postcode.
        QString postcode;
        QString suburb = dbed_VSuburb->text();
        QString state = dbed_VState->text();
        bool notFound = false;
        try {
            window().LookupPostcode(postcode, suburb, state, *dm->qry_Postcode, notFound);
            if (!notFound) {
                setClientValue(shownColumn(QStringLiteral("POSTCODE")), nullIfEmpty(postcode));
                if (!state.isEmpty())
                    setClientValue(shownColumn(QStringLiteral("STATE")), state);
                const ClientAddressDefaults defaults = readClientAddressDefaults(*dm->defaultTx);
                (defaults.country.isEmpty() ? static_cast<QWidget*>(dbed_VCountry) : dbed_VPhoneWork)->setFocus();
            }
        } catch (const db::DbError& e) {
            Prompter::instance().error(e.text());
        }
    }
    m_suburbEdited = false;
}

// ---------------------------------------------------------------- e-mail and notes

void ClientPage::btn_EmailVendorClick()
{
    // An empty address asks first, and only Yes goes on to open the mail.
    if (dbed_VEmail->text().trimmed().isEmpty() &&
        Prompter::instance().message(QStringLiteral("This Vendor has no email address, continue?"), MsgType::Warning,
                                     BtnYes | BtnNo) != BtnYes)
        return;
    OpenMailTo(dbed_VEmail->text(), QStringLiteral("Re: Your Trust Account"));
}

void ClientPage::DBRichEditVendorblClick()
{
    // The notes editor opens only while the client is being edited.
    if (!m_editing)
        return;
    DataSet* clients = dm->tblVClient;
    if (!hasRow(clients))
        return;
    const QString clientNo = clients->asString(kNumber);
    try {
        // The editor locks and writes the row itself: this page saves its
        // changes and gives the row back first.
        postClient();
        commitPageWork();
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
        return;
    }
    // The callback may run after the page is gone; the QPointer is then null and nothing happens.
    QPointer<ClientPage> self(this);
    Tfrm_EditForm* editor = notes::openClientNotes(dm->dbQuillMar, clientNo, &window(), [self](const QString& n) {
        if (self)
            self->notesStored(n);
    });
    // A null editor: the user has been told that another workstation holds the row.
    if (!editor)
        return; // reported: another workstation holds the row
    // Remembered so that closing closes this editor and keeps its notes.
    m_notesClients.insert(clientKey(clientNo));
    // While its notes are open the client is not edited here.
    setBoxesEnabled(false);
}

void ClientPage::notesStored(const QString& clientNo)
{
    DataSet* clients = dm->tblVClient;
    // Only a row in browse is re-read, so a row in edit keeps its pending changes.
    if (!hasRow(clients) || clients->state() != DataSet::State::Browse)
        return;
    // Refreshed only when the stored notes belong to the client shown.
    if (clientKey(clients->asString(kNumber)) == clientKey(clientNo))
        clients->refreshRecord(); // the notes box shows what the editor stored
}

// ---------------------------------------------------------------- events

bool ClientPage::eventFilter(QObject* watched, QEvent* e)
{
    // The double-click is consumed whether or not it opens the editor.
    if (watched == dbred_Vendor->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        if (m_editing && dbred_Vendor->isEnabled())
            DBRichEditVendorblClick();
        return true;
    }
    // The exit handlers run, and the event still goes on to the base filter.
    if (isExit(e)) {
        if (watched == dbed_VTitle)
            dbed_VTitleExit();
        else if (watched == dbed_VPCode)
            dbed_VPCodeExit();
        else if (watched == dbed_VSuburb)
            dbed_VSuburbExit();
    }
    return FileWindowPart::eventFilter(watched, e);
}

// ---------------------------------------------------------------- registration

void registerClientPage()
{
    // The factory creates the page with the window and the area it is placed in.
    FileWindowPages::instance().add(FilePage::Client, kPageName, [](Tfrm_Transaction& window, QWidget* area) {
        return new ClientPage(window, area);
    });
}

} // namespace qm::trust
