/*
 * A modal supervisor window that edits the single CONTROL settings row across several tabs
 * (company, bank account, system controls, printers, directories), manages users through an
 * embedded panel, and deletes a file by its number. Three read-committed transactions on one
 * connection divide the work. m_tx holds the CONTROL row from construction until the window is
 * left and is shared with the users panel. m_readTx reloads site options after a save. m_fileTx
 * serves the file lookup and deletion. Save writes the edited columns and then takes the hold
 * again. Exit, the title-bar close and Escape all pass through one exit path, which saves first
 * and keeps the window open only when a value is refused.
 */
#include "admin/supervisor_form.h"

#include "platform/ui/screen_fit.h"

#include "admin/control_fields.h"
#include "admin/user_accounts_panel.h"
#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/site_options.h"
#include "engine/file_deletion.h"
#include "engine/template_opening.h"
#include "engine/user_accounts.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/shell_opener.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

const QString kT = QStringLiteral("T");
const QString kF = QStringLiteral("F");

// Auto-default is turned off so that Enter in a line edit does not press whichever page button
// happens to be the dialog's default; Enter in the file-number edit must only start the lookup.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Red bold caption for the warnings at the top of the pages that affect every user or delete data.
QLabel* warningLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    return l;
}

} // namespace

// All three transactions use the same connection, so the CONTROL hold in m_tx and the reads in
// m_readTx or m_fileTx are separate transactions that can commit or roll back independently.
Tfrm_Supervisor::Tfrm_Supervisor(db::ConnectionPtr conn, const QString& page, QWidget* parent)
    : QDialog(parent), m_conn(conn), m_tx(conn, db::TxKind::ReadCommitted),
      m_readTx(conn, db::TxKind::ReadCommitted), m_fileTx(conn, db::TxKind::ReadCommitted)
{
    setObjectName(QStringLiteral("frm_Supervisor"));
    setWindowTitle(QStringLiteral("Supervisor Options"));
    setModal(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    ui::keepEveryTabInSight(PageControl1);
    buildCompanyPage();
    buildBankPage();
    buildSystemControlsPage();
    buildPrintersPage();
    buildUserPage();
    buildFileDeletionPage();
    buildDirectoriesPage();
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);

    // FormCreate: the users, then CONTROL taken and kept until the window is left.
    m_users->fillUsers(0);
    // An empty row means CONTROL could not be taken. The constructor then throws, so no window is
    // shown without the hold, and the caller must be ready to catch db::DbError.
    const QVariantMap row = trust::holdControlRow(m_tx);
    if (row.isEmpty())
        throw db::DbError(trust::kControlBusyText);
    showControlRow(row);

    // Selects the tab whose object name equals `page`. An empty or unmatched name leaves the first
    // tab, Company Details, selected.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (!page.isEmpty() && PageControl1->widget(i)->objectName() == page)
            PageControl1->setCurrentIndex(i);
    // The connection is made only after the starting tab is chosen, so the explicit call below is
    // the one that labels the first page shown.
    connect(PageControl1, &QTabWidget::currentChanged, this, &Tfrm_Supervisor::PageControl1Change);
    PageControl1Change();
}

// Rolls back whatever is still open, which also gives up the CONTROL hold if the window is
// destroyed without a save.
Tfrm_Supervisor::~Tfrm_Supervisor()
{
    m_tx.rollbackQuietly();
    m_readTx.rollbackQuietly();
    m_fileTx.rollbackQuietly();
}

// ---------------------------------------------------------------- building

QWidget* Tfrm_Supervisor::addPage(QWidget* page, const QString& caption)
{
    PageControl1->addTab(page, caption);
    return page;
}

// Each CONTROL widget is made by m_fields, which keeps the mapping from column to widget and
// records which columns the user has edited.
QLineEdit* Tfrm_Supervisor::textField(const QString& column, Kind kind) { return m_fields.text(column, kind); }

QCheckBox* Tfrm_Supervisor::flagField(const QString& column, const QString& caption)
{
    return m_fields.flag(column, caption);
}

// Every CONTROL page gets its own Save, Exit and Help buttons under the same object names. Save
// and Exit act on the whole row whichever page they sit on; only the Help topic differs.
void Tfrm_Supervisor::addControlButtons(QWidget* page, const QString& helpTopic)
{
    auto* save = button(QStringLiteral("&Save"), QStringLiteral("btnSysOpSave"), page);
    auto* exit = button(QStringLiteral("E&xit"), QStringLiteral("btnSysOpExit"), page);
    auto* help = button(QStringLiteral("&Help"), QStringLiteral("btn_Help"), page);
    connect(save, &QPushButton::clicked, this, &Tfrm_Supervisor::btnSysOpSaveClick);
    connect(exit, &QPushButton::clicked, this, &Tfrm_Supervisor::btnSysOpExitClick);
    connect(help, &QPushButton::clicked, this, [helpTopic] { ShowHelpTopic(helpTopic); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(save);
    row->addWidget(exit);
    row->addWidget(help);
    // The cast requires that the page's layout is a QVBoxLayout, as every build function here
    // creates.
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
}

QPushButton* Tfrm_Supervisor::saveButton(QWidget* page)
{
    // The button names repeat on each page, so the search is limited to the given page's children.
    return page->findChild<QPushButton*>(QStringLiteral("btnSysOpSave"));
}

QPushButton* Tfrm_Supervisor::exitButton(QWidget* page)
{
    return page->findChild<QPushButton*>(QStringLiteral("btnSysOpExit"));
}

void Tfrm_Supervisor::buildCompanyPage()
{
    ts_CompanyDetails = new QWidget;
    ts_CompanyDetails->setObjectName(QStringLiteral("ts_CompanyDetails"));
    auto* v = new QVBoxLayout(ts_CompanyDetails);
    auto* form = new QFormLayout;
    const struct {
        const char* caption;
        const char* column;
        // Five of these entries feed lbl_Address (indices 0 to 4), which PageControl1Change
        // renames from the address naming standards.
        int address; // index into lbl_Address, -1 for none
    } fields[] = {{"Company Name", "COMPANYNAME", -1}, {"Office Name", "OFFICENAME", -1},
                  {"Address 1", "ADDRESS1", 0},        {"Address 2", "ADDRESS2", 1},
                  {"Suburb", "SUBURB", 2},             {"State", "STATE", 3},
                  {"Postcode", "POSTCODE", 4},         {"Country", "COUNTRY", -1},
                  {"Phone", "VOICE", -1},              {"Fax", "FAX", -1},
                  {"DX", "DX", -1},                    {"DX Suburb", "DXSUBURB", -1},
                  {"Company Email", "MAINEMAIL", -1},  {"ABN", "ABN", -1}};
    for (const auto& f : fields) {
        auto* label = new QLabel(QLatin1String(f.caption), ts_CompanyDetails);
        // Only the five address rows keep their label; the other labels are fixed captions.
        if (f.address >= 0)
            lbl_Address[f.address] = label;
        form->addRow(label, textField(QLatin1String(f.column)));
    }
    v->addLayout(form);
    addControlButtons(ts_CompanyDetails, QStringLiteral("Quillmar.chm::/Chap03_2_1.htm"));
    addPage(ts_CompanyDetails, QStringLiteral("Company Details"));
}

void Tfrm_Supervisor::buildBankPage()
{
    ts_BankAccounts = new QWidget;
    ts_BankAccounts->setObjectName(QStringLiteral("ts_BankAccounts"));
    auto* v = new QVBoxLayout(ts_BankAccounts);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Trust Bank"), textField(QStringLiteral("TRUSTBANK1")));
    QLineEdit* bsb = textField(QStringLiteral("TRUSTBANK1BSB"));
    // A BSB is entered as six characters with no separator, and the edit allows no more.
    bsb->setMaxLength(6);
    form->addRow(QStringLiteral("BSB"), bsb);
    form->addRow(QStringLiteral("Account No."), textField(QStringLiteral("TRUSTBANK1ACCOUNTNO")));
    form->addRow(QStringLiteral("Account Title"), textField(QStringLiteral("TRUSTBANK1TITLE")));
    v->addLayout(form);
    addControlButtons(ts_BankAccounts, QStringLiteral("Quillmar.chm::/Chap03_2_2.htm"));
    addPage(ts_BankAccounts, QStringLiteral("Accounts"));
}

void Tfrm_Supervisor::buildSystemControlsPage()
{
    ts_SystemControls = new QWidget;
    ts_SystemControls->setObjectName(QStringLiteral("ts_SystemControls"));
    auto* v = new QVBoxLayout(ts_SystemControls);
    v->addWidget(warningLabel(QStringLiteral("WARNING! Changes made on this screen will affect all users"),
                              ts_SystemControls));
    auto* form = new QFormLayout;
    // Ticking or unticking calls dbcbo_AutoFileNumberingClick, which enables the last-file-number
    // edit or clears its column.
    dbcbo_AutoFileNumbering = flagField(QStringLiteral("AUTOFILENUMBER"), QStringLiteral("Auto File Numbering"));
    dbcbo_AutoFileNumbering->setObjectName(QStringLiteral("dbcbo_AutoFileNumbering"));
    connect(dbcbo_AutoFileNumbering, &QCheckBox::clicked, this, &Tfrm_Supervisor::dbcbo_AutoFileNumberingClick);
    form->addRow(dbcbo_AutoFileNumbering);
    dbed_StartAutoNumberingAt = textField(QStringLiteral("LASTFILENO"), Kind::Integer);
    dbed_StartAutoNumberingAt->setObjectName(QStringLiteral("dbed_StartAutoNumberingAt"));
    // The edit starts disabled; only a click on the auto-numbering box enables it.
    dbed_StartAutoNumberingAt->setEnabled(false);
    form->addRow(QStringLiteral("Last File Number used:"), dbed_StartAutoNumberingAt);
    form->addRow(flagField(QStringLiteral("SUBURBSEARCH"), QStringLiteral("Postcode - Suburb Search")));
    form->addRow(QStringLiteral("Country Default"), textField(QStringLiteral("COUNTRYDEFAULT")));
    lbl_StateDefault = new QLabel(QStringLiteral("State Default"), ts_SystemControls);
    form->addRow(lbl_StateDefault, textField(QStringLiteral("STATEDEFAULT")));
    form->addRow(flagField(QStringLiteral("PREFIXCOMPULSORY"), QStringLiteral("Prefix Compulsory")));
    form->addRow(flagField(QStringLiteral("EXTREFCOMPULSORY"), QStringLiteral("Client Ref Compulsory")));
    form->addRow(flagField(QStringLiteral("ALLOWOVERDRAW"), QStringLiteral("Allow overdrawn ledgers")));
    form->addRow(QStringLiteral("Last Cheque Number Printed"),
                 textField(QStringLiteral("LASTCHEQUENUMBER"), Kind::Integer));
    form->addRow(QStringLiteral("Last Receipt Number Printed"),
                 textField(QStringLiteral("LASTRECEIPTNO"), Kind::Integer));
    form->addRow(QStringLiteral("User Id:"), textField(QStringLiteral("USERID")));
    form->addRow(QStringLiteral("Last Closing Balance"),
                 textField(QStringLiteral("LASTSTATEMENTBALANCE"), Kind::Number));
    form->addRow(QStringLiteral("Identity No Name:"), textField(QStringLiteral("IDENTITYNONAME")));
    // The reconciliation period is a drop-down made and tracked by m_fields, like the text and
    // flag fields.
    cbo_ReconciliationPeriod = m_fields.period(QStringLiteral("RECONCILIATIONPERIOD"));
    cbo_ReconciliationPeriod->setObjectName(QStringLiteral("cbo_ReconciliationPeriod"));
    form->addRow(QStringLiteral("Reconciliation Period"), cbo_ReconciliationPeriod);
    form->addRow(QStringLiteral("Prefix Label"), textField(QStringLiteral("PREFIXLABEL")));
    form->addRow(QStringLiteral("Client Reference Label"), textField(QStringLiteral("EXTREFLABEL")));
    auto* naming = new QGroupBox(QStringLiteral("Address Naming Standards"), ts_SystemControls);
    auto* nf = new QFormLayout(naming);
    nf->addRow(QStringLiteral("Address 1"), textField(QStringLiteral("ADDR1NAME")));
    nf->addRow(QStringLiteral("Address 2"), textField(QStringLiteral("ADDR2NAME")));
    nf->addRow(QStringLiteral("Suburb"), textField(QStringLiteral("SUBURBNAME")));
    nf->addRow(QStringLiteral("State"), textField(QStringLiteral("STATENAME")));
    nf->addRow(QStringLiteral("Postcode"), textField(QStringLiteral("POSTCODENAME")));
    // The naming standards beside the controls: one column of both would
    // make the window taller than a laptop's screen below the menu bar.
    auto* columns = new QHBoxLayout;
    // Stretch factors 3 and 2 give the controls three fifths of the width and the naming standards
    // two fifths.
    columns->addLayout(form, 3);
    columns->addWidget(naming, 2, Qt::AlignTop);
    v->addLayout(columns);
    addControlButtons(ts_SystemControls, QStringLiteral("Quillmar.chm::/Chap03_2_3.htm"));
    addPage(ts_SystemControls, QStringLiteral("System Controls"));
}

void Tfrm_Supervisor::buildPrintersPage()
{
    ts_Printers = new QWidget;
    ts_Printers->setObjectName(QStringLiteral("ts_Printers"));
    auto* v = new QVBoxLayout(ts_Printers);
    v->addWidget(warningLabel(QStringLiteral("WARNING! Changes made on this screen affect all users"), ts_Printers));
    auto* grid = new QGridLayout;
    const struct {
        const char* caption;
        const char* column;
        QComboBox** combo;
        const char* name;
    } printers[] = {
        {"Letter Printer", "LETTERPRINTER", &prtcbo_LetterPrinter, "prtcbo_LetterPrinter"},
        {"Cheque Printer", "CHEQUEPRINTER", &prtcbo_ChequePrinter, "prtcbo_ChequePrinter"},
        {"Receipt Printer", "RECEIPTPRINTER", &prtcbo_ReceiptPrinter, "prtcbo_ReceiptPrinter"},
        {"Fax Printer", "FAXPRINTER", &prtcbo_FaxPrinter, "prtcbo_FaxPrinter"},
        {"Report Printer", "REPORTPRINTER", &prtcbo_ReportPrinter, "prtcbo_ReportPrinter"},
    };
    // The system printer list is read once while the page is built. Each drop-down starts with
    // nothing selected, and showControlRow selects the name stored in CONTROL.
    const QStringList available = report::availablePrinters();
    int r = 0;
    for (const auto& p : printers) {
        const QString column = QLatin1String(p.column);
        auto* combo = new QComboBox(ts_Printers);
        combo->setObjectName(QLatin1String(p.name));
        combo->addItems(available);
        combo->setCurrentIndex(-1);
        // `activated` fires only on a user's choice, not on setCurrentIndex, so showing the row
        // records no edit. A choice writes the printer name into the column whose text field sits
        // beside the drop-down.
        connect(combo, &QComboBox::activated, this, [this, combo, column] { setField(column, combo->currentText()); });
        *p.combo = combo;
        grid->addWidget(new QLabel(QLatin1String(p.caption), ts_Printers), r, 0);
        grid->addWidget(textField(column), r, 1);
        grid->addWidget(combo, r, 2);
        ++r;
    }
    v->addLayout(grid);

    // Builds one printing group. The picker indices choose both the btn_PickTemplate slot and the
    // edit's name, so index 0 gives LMDFileOpenEdit1 and btn_PickTemplate1.
    const auto group = [&](const QString& title, const QString& prefix, QCheckBox*& text, QCheckBox*& laser,
                           QLineEdit*& textTemplate, int textPicker, QLineEdit*& wordTemplate, int wordPicker,
                           QPushButton*& modify, const QString& modifyName) {
        auto* box = new QGroupBox(title, ts_Printers);
        auto* g = new QGridLayout(box);
        text = flagField(prefix + QStringLiteral("PRTTEXT"), QStringLiteral("Dot Matrix Printer"));
        laser = flagField(prefix + QStringLiteral("PRTLASERINK"), QStringLiteral("Laser or Inkjet Printer"));
        textTemplate = textField(prefix + QStringLiteral("TEMPLATETEXT"));
        wordTemplate = textField(prefix + QStringLiteral("TEMPLATELASERINK"));
        // The edit names follow the picker indices, which keeps pickTemplate's index-to-edit table
        // in step: 1 is cheque dot-matrix, 2 receipt dot-matrix, 3 cheque laser, 4 receipt laser.
        textTemplate->setObjectName(QStringLiteral("LMDFileOpenEdit%1").arg(textPicker + 1));
        wordTemplate->setObjectName(QStringLiteral("LMDFileOpenEdit%1").arg(wordPicker + 1));
        for (int i : {textPicker, wordPicker}) {
            btn_PickTemplate[i] = button(QStringLiteral("..."), QStringLiteral("btn_PickTemplate%1").arg(i + 1), box);
            // `i` is captured by value, so each picker opens the dialog for its own slot.
            connect(btn_PickTemplate[i], &QPushButton::clicked, this, [this, i] { pickTemplate(i); });
        }
        modify = button(QStringLiteral("Modify Template"), modifyName, box);
        g->addWidget(text, 0, 0);
        g->addWidget(textTemplate, 0, 1);
        g->addWidget(btn_PickTemplate[textPicker], 0, 2);
        g->addWidget(modify, 0, 3);
        g->addWidget(laser, 1, 0);
        g->addWidget(wordTemplate, 1, 1);
        g->addWidget(btn_PickTemplate[wordPicker], 1, 2);
        v->addWidget(box);
    };
    // Cheque group: dot-matrix template in LMDFileOpenEdit1 with picker 0, laser template in
    // LMDFileOpenEdit3 with picker 2, columns CHEQUEPRTTEXT, CHEQUEPRTLASERINK, CHEQUETEMPLATETEXT
    // and CHEQUETEMPLATELASERINK.
    group(QStringLiteral(" Cheque Printing "), QStringLiteral("CHEQUE"), dbcbx_ChequeTxt, dbcbx_ChequeLaser,
          LMDFileOpenEdit1, 0, LMDFileOpenEdit3, 2, btn_ModifyChequeTemplate,
          QStringLiteral("btn_ModifyChequeTemplate"));
    // Receipt group: dot-matrix in LMDFileOpenEdit2 with picker 1, laser in LMDFileOpenEdit4 with
    // picker 3, columns prefixed RECEIPT.
    group(QStringLiteral(" Receipt Printing "), QStringLiteral("RECEIPT"), dbcbx_ReceiptTxt, dbcbx_ReceiptLaser,
          LMDFileOpenEdit2, 1, LMDFileOpenEdit4, 3, btn_ModifyReceiptTemplate,
          QStringLiteral("btn_ModifyReceiptTemplate"));
    dbcbx_ChequeTxt->setObjectName(QStringLiteral("dbcbx_ChequeTxt"));
    dbcbx_ChequeLaser->setObjectName(QStringLiteral("dbcbx_ChequeLaser"));
    dbcbx_ReceiptTxt->setObjectName(QStringLiteral("dbcbx_ReceiptTxt"));
    dbcbx_ReceiptLaser->setObjectName(QStringLiteral("dbcbx_ReceiptLaser"));
    // `clicked` comes from the mouse and the space bar alike, so the pair
    // holds whichever way a box is ticked.
    connect(dbcbx_ChequeTxt, &QCheckBox::clicked, this, [this] {
        // Each lambda passes the clicked box first and its partner second, with the edit and
        // picker that belong to the clicked box before the partner's.
        pairTicked(dbcbx_ChequeTxt, dbcbx_ChequeLaser, LMDFileOpenEdit1, btn_PickTemplate[0], LMDFileOpenEdit3,
                   btn_PickTemplate[2]);
    });
    connect(dbcbx_ChequeLaser, &QCheckBox::clicked, this, [this] {
        pairTicked(dbcbx_ChequeLaser, dbcbx_ChequeTxt, LMDFileOpenEdit3, btn_PickTemplate[2], LMDFileOpenEdit1,
                   btn_PickTemplate[0]);
    });
    connect(dbcbx_ReceiptTxt, &QCheckBox::clicked, this, [this] {
        pairTicked(dbcbx_ReceiptTxt, dbcbx_ReceiptLaser, LMDFileOpenEdit2, btn_PickTemplate[1], LMDFileOpenEdit4,
                   btn_PickTemplate[3]);
    });
    connect(dbcbx_ReceiptLaser, &QCheckBox::clicked, this, [this] {
        pairTicked(dbcbx_ReceiptLaser, dbcbx_ReceiptTxt, LMDFileOpenEdit4, btn_PickTemplate[3], LMDFileOpenEdit2,
                   btn_PickTemplate[1]);
    });
    connect(btn_ModifyChequeTemplate, &QPushButton::clicked, this, &Tfrm_Supervisor::btn_ModifyChequeTemplateClick);
    connect(btn_ModifyReceiptTemplate, &QPushButton::clicked, this,
            &Tfrm_Supervisor::btn_ModifyReceiptTemplateClick);
    addControlButtons(ts_Printers, QStringLiteral("Quillmar.chm::/Chap03_2_5.htm"));
    addPage(ts_Printers, QStringLiteral("Printers"));
}

void Tfrm_Supervisor::buildUserPage()
{
    ts_UserDefinition = new QWidget;
    ts_UserDefinition->setObjectName(QStringLiteral("ts_UserDefinition"));
    auto* v = new QVBoxLayout(ts_UserDefinition);
    // Users share the window's transaction: a save commits it (see above).
    m_users = new UserAccountsPanel(
        m_tx, m_readTx, [] { return globals::CurrentUser; }, [] { return Clock::instance().now(); }, {},
        ts_UserDefinition);
    v->addWidget(m_users);
    // The panel's widgets are exposed under the form's own member names, so code that addresses
    // the form can reach them directly.
    DBLookupCombo1 = m_users->DBLookupCombo1;
    dbed_UserName = m_users->dbed_UserName;
    dbed_Password = m_users->dbed_Password;
    dbed_FirstName = m_users->dbed_FirstName;
    dbed_LastName = m_users->dbed_LastName;
    dbed_Initials = m_users->dbed_Initials;
    dbed_Prefix = m_users->dbed_Prefix;
    dbed_BusinessTitle = m_users->dbed_BusinessTitle;
    dbed_Extension = m_users->dbed_Extension;
    dbed_Fax = m_users->dbed_Fax;
    dbed_Mobile = m_users->dbed_Mobile;
    dbed_Home = m_users->dbed_Home;
    dbed_Email = m_users->dbed_Email;
    cb_Access = m_users->cb_Access;
    btnUserAdd = m_users->btnUserAdd;
    btnUserEdit = m_users->btnUserEdit;
    btnUserDelete = m_users->btnUserDelete;
    btnUserSave = m_users->btnUserSave;
    btn_UserCancel = m_users->btn_UserCancel;
    auto* help = button(QStringLiteral("&Help"), QStringLiteral("btn_Help"), ts_UserDefinition);
    // The users page has no Save/Exit row for CONTROL; the panel's own buttons save users, and
    // Help is appended to the panel's button row.
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Quillmar.chm::/Chap03_2_6.htm")); });
    m_users->buttonRow->addWidget(help);
    addPage(ts_UserDefinition, QStringLiteral("User Definition"));
}

void Tfrm_Supervisor::buildFileDeletionPage()
{
    ts_FileDeletion = new QWidget;
    ts_FileDeletion->setObjectName(QStringLiteral("ts_FileDeletion"));
    auto* v = new QVBoxLayout(ts_FileDeletion);
    v->addWidget(warningLabel(
        QStringLiteral("WARNING! Deleting a file here will permamently remove it from the database"), ts_FileDeletion));
    v->addWidget(new QLabel(QStringLiteral("Note! The Client details will remain on the database"), ts_FileDeletion));
    v->addWidget(
        new QLabel(QStringLiteral("Please be absolutely sure that you want to delete this File!!!"), ts_FileDeletion));
    v->addWidget(new QLabel(QStringLiteral("Enter the File Number and then press the ENTER key"), ts_FileDeletion));
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(ts_FileDeletion);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(ts_FileDeletion);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Read-only: it shows the client last name found by the lookup and is never typed into.
    Edit2->setReadOnly(true);
    form->addRow(QStringLiteral("File Number:"), Edit1);
    form->addRow(QStringLiteral("Client Lastname"), Edit2);
    v->addLayout(form);
    btn_FileDelete = button(QStringLiteral("&Delete"), QStringLiteral("btn_FileDelete"), ts_FileDeletion);
    // Delete stays disabled until a lookup finds the file typed in Edit1.
    btn_FileDelete->setEnabled(false);
    auto* help = button(QStringLiteral("&Help"), QStringLiteral("btn_Help"), ts_FileDeletion);
    connect(Edit1, &QLineEdit::returnPressed, this, &Tfrm_Supervisor::Edit1KeyPress);
    // Any change typed into the number disarms Delete and clears the name, so Delete can only act
    // on the number that was just looked up.
    connect(Edit1, &QLineEdit::textEdited, this, [this] {
        btn_FileDelete->setEnabled(false);
        Edit2->clear();
    });
    connect(btn_FileDelete, &QPushButton::clicked, this, &Tfrm_Supervisor::btn_FileDeleteClick);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Quillmar.chm::/Chap03_2_7.htm")); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btn_FileDelete);
    row->addWidget(help);
    v->addLayout(row);
    v->addStretch();
    addPage(ts_FileDeletion, QStringLiteral("File Deletion"));
}

void Tfrm_Supervisor::buildDirectoriesPage()
{
    ts_SystemDirectories = new QWidget;
    ts_SystemDirectories->setObjectName(QStringLiteral("ts_SystemDirectories"));
    auto* v = new QVBoxLayout(ts_SystemDirectories);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Main Template Directory"), textField(QStringLiteral("MAINTEMPLATEDIR")));
    form->addRow(QStringLiteral("Main Reports Directory"), textField(QStringLiteral("MAINREPORTSDIR")));
    v->addLayout(form);
    v->addStretch();
    addControlButtons(ts_SystemDirectories, QStringLiteral("Quillmar.chm::/Chap03_2_8.htm"));
    addPage(ts_SystemDirectories, QStringLiteral("System Directories"));
}

// ---------------------------------------------------------------- CONTROL

QWidget* Tfrm_Supervisor::controlField(const QString& column) const { return m_fields.widget(column); }

// The columns the user has changed since the row was shown or last saved, as recorded by m_fields.
QStringList Tfrm_Supervisor::editedColumns() const { return m_fields.editedColumns(); }

void Tfrm_Supervisor::showControlRow(const QVariantMap& row)
{
    // m_fields fills every tracked edit, check box and drop-down from the row. The printer
    // drop-downs are not tracked there and are set below.
    m_fields.show(row);
    // The printers' drop-downs show CONTROL's printer names.
    const std::pair<QComboBox*, const char*> printers[] = {{prtcbo_LetterPrinter, "LETTERPRINTER"},
                                                           {prtcbo_ChequePrinter, "CHEQUEPRINTER"},
                                                           {prtcbo_ReceiptPrinter, "RECEIPTPRINTER"},
                                                           {prtcbo_FaxPrinter, "FAXPRINTER"},
                                                           {prtcbo_ReportPrinter, "REPORTPRINTER"}};
    // findText returns -1 for a printer name missing from this machine's list, which leaves that
    // drop-down blank while the text field still shows the stored name.
    for (const auto& [combo, column] : printers)
        combo->setCurrentIndex(combo->findText(row.value(QLatin1String(column)).toString()));
}

// Records a value for a column as an edit, as if the user had typed it, so it is included in the
// next save.
void Tfrm_Supervisor::setField(const QString& column, const QVariant& value) { m_fields.set(column, value); }

// The archive connection is optional. A factory that throws is treated as having no archive, and
// the save then checks against the live numbers only.
Decision::Kind Tfrm_Supervisor::saveEdits()
{
    db::ConnectionPtr archive;
    if (m_archive) {
        try {
            archive = m_archive();
        } catch (const std::exception&) {
            // No archive database: only the live numbers are taken.
        }
    }
    const Decision d = trust::saveControlEdits(m_tx, m_fields.edits(), {}, archive);
    // The edited marks are cleared only when the decision is accepted, so refused or failed edits
    // are kept for another attempt.
    if (showDecision(d))
        m_fields.clearEdited();
    return d.kind;
}

void Tfrm_Supervisor::holdControl()
{
    // Another workstation may have the row for a moment; the next save takes it afresh anyway.
    trust::holdControlRow(m_tx, {1, 0, {}});
}

// On a completed save the folder settings and site options are reloaded, so the rest of the
// program sees the new values without a restart.
void Tfrm_Supervisor::btnSysOpSaveClick()
{
    if (saveEdits() == Decision::Kind::Done) {
        settings::readFolderSettings();
        try {
            m_readTx.refresh();
            LoadSiteOptions(m_readTx);
            m_readTx.commit();
        } catch (const std::exception& e) {
            // A failed reload is reported but does not undo the save, which has already completed.
            m_readTx.rollbackQuietly();
            Prompter::instance().error(db::errorText(e));
        }
    }
    // Runs whatever the save's outcome, so the window never stays open without trying to take
    // CONTROL again.
    holdControl();
}

void Tfrm_Supervisor::btnSysOpExitClick()
{
    // A refused value can be put right; after a database error the window
    // cannot save anyway and must still be left.
    if (saveEdits() == Decision::Kind::Refused) {
        holdControl();
        return;
    }
    // Set before the dialog ends, so that closeEvent and reject, if reached during the close, pass
    // straight through instead of saving again.
    m_closing = true;
    // Gives up anything m_tx still holds, including the CONTROL row, before the window goes.
    m_tx.rollbackQuietly();
    QDialog::done(QDialog::Accepted);
}

// The title-bar close is refused here and sent through the Exit path, which saves first and may
// keep the window open on a refused value.
void Tfrm_Supervisor::closeEvent(QCloseEvent* e)
{
    if (m_closing) {
        QDialog::closeEvent(e);
        return;
    }
    e->ignore();
    btnSysOpExitClick();
}

// Escape reaches reject, and it is sent through the same Exit path as the Exit button.
void Tfrm_Supervisor::reject()
{
    if (m_closing)
        QDialog::reject();
    else
        btnSysOpExitClick();
}

// Renames captions from the address naming standards each time a tab is shown. Example: with
// SUBURBNAME set to "Town", the Company Details "Suburb" label reads "Town"; a blank name brings
// back the default caption.
void Tfrm_Supervisor::PageControl1Change()
{
    QWidget* page = PageControl1->currentWidget();
    const auto text = [this](const char* column) {
        // Reads each edit's current text, so unsaved naming changes made on System Controls
        // already show on Company Details. The cast relies on these columns being made by
        // textField.
        return static_cast<QLineEdit*>(controlField(QLatin1String(column)))->text();
    };
    if (page == ts_CompanyDetails) {
        const char* names[] = {"ADDR1NAME", "ADDR2NAME", "SUBURBNAME", "STATENAME", "POSTCODENAME"};
        const char* defaults[] = {"Address 1", "Address 2", "Suburb", "State", "Postcode"};
        for (size_t i = 0; i < lbl_Address.size(); ++i) {
            const QString name = text(names[i]);
            lbl_Address[i]->setText(name.isEmpty() ? QLatin1String(defaults[i]) : name);
        }
    } else if (page == ts_SystemControls) {
        const QString name = text("STATENAME");
        lbl_StateDefault->setText(name.isEmpty() ? QStringLiteral("State Default") : name);
    }
}

void Tfrm_Supervisor::dbcbo_AutoFileNumberingClick(bool ticked)
{
    dbed_StartAutoNumberingAt->setEnabled(ticked);
    // Turning auto-numbering off blanks LASTFILENO in the edits, so it is written as empty on the
    // next save.
    if (!ticked)
        setField(QStringLiteral("LASTFILENO"), QString());
}

// Keeps dot-matrix and laser exclusive within a group. Example: ticking cheque Laser while Dot
// Matrix is ticked enables LMDFileOpenEdit3 and picker 2, disables LMDFileOpenEdit1 and picker 0,
// and sets CHEQUEPRTTEXT to false.
void Tfrm_Supervisor::pairTicked(QCheckBox* ticked, QCheckBox* partner, QLineEdit* own, QPushButton* ownPicker,
                                 QLineEdit* other, QPushButton* otherPicker)
{
    // Unticking changes nothing else, so both boxes of a group can end up unticked with their
    // edits left as they were.
    if (!ticked->isChecked())
        return;
    own->setEnabled(true);
    ownPicker->setEnabled(true);
    other->setEnabled(false);
    otherPicker->setEnabled(false);
    if (partner->isChecked())
        setField(m_fields.columnOf(partner), false);
}

void Tfrm_Supervisor::pickTemplate(int index)
{
    // Index 0 to 3 selects LMDFileOpenEdit1 to 4, in the order set by the group builder's picker
    // indices.
    QLineEdit* edits[] = {LMDFileOpenEdit1, LMDFileOpenEdit2, LMDFileOpenEdit3, LMDFileOpenEdit4};
    const QString chosen = Prompter::instance().openFileName(QStringLiteral("Select a template"), globals::TemplateDir,
                                                             QStringLiteral("All files (*)"));
    // A cancelled dialog returns an empty name and leaves the column unchanged.
    if (chosen.isEmpty())
        return;
    setField(m_fields.columnOf(edits[index]), chosen);
}

void Tfrm_Supervisor::modifyTemplate(QLineEdit* edit)
{
    // A bare name (as the assistant proposes under a long home folder) is in the templates folder.
    const trust::TemplateToOpen t = trust::templateToOpen(edit->text(), globals::TemplateDir);
    if (!showDecision(t.decision) || t.path.isEmpty())
        return;
    // The resolved path is handed to ShellOpener, which opens the template outside this program.
    ShellOpener::instance().open(t.path);
}

// Opens the template named in the cheque dot-matrix field (LMDFileOpenEdit1), whichever kind is
// ticked.
void Tfrm_Supervisor::btn_ModifyChequeTemplateClick() { modifyTemplate(LMDFileOpenEdit1); }

// Opens the template named in the receipt dot-matrix field (LMDFileOpenEdit2), whichever kind is
// ticked.
void Tfrm_Supervisor::btn_ModifyReceiptTemplateClick() { modifyTemplate(LMDFileOpenEdit2); }

// ---------------------------------------------------------------- users

void Tfrm_Supervisor::DBLookupCombo1Change() { m_users->DBLookupCombo1Change(); }
// These slots only forward to the users panel, which does the work in the transactions it was
// given.
void Tfrm_Supervisor::btnUserAddClick() { m_users->btnUserAddClick(); }
void Tfrm_Supervisor::btnUserEditClick() { m_users->btnUserEditClick(); }
void Tfrm_Supervisor::btnUserDeleteClick() { m_users->btnUserDeleteClick(); }
void Tfrm_Supervisor::btnUserSaveClick() { m_users->btnUserSaveClick(); }
void Tfrm_Supervisor::btn_UserCancelClick() { m_users->btn_UserCancelClick(); }

// ---------------------------------------------------------------- file deletion

void Tfrm_Supervisor::Edit1KeyPress()
{
    // State is reset first, so a failed or unsuccessful lookup leaves Delete disarmed and no file
    // remembered.
    btn_FileDelete->setEnabled(false);
    Edit2->clear();
    m_fileToDelete.clear();
    trust::FileToDelete f;
    try {
        f = trust::lookUpFileToDelete(m_fileTx, Edit1->text());
        // The lookup only reads, so its transaction is committed straight away and holds nothing
        // while the user decides.
        m_fileTx.commit();
    } catch (const std::exception& e) {
        m_fileTx.rollbackQuietly();
        Prompter::instance().error(db::errorText(e));
        return;
    }
    // The message shows the number the lookup returned, and focus goes back to the edit for
    // another try.
    if (!f.found) {
        Prompter::instance().message(trust::fileNotFoundText(f.fileNumber), MsgType::Custom, BtnOk);
        Edit1->setFocus();
        return;
    }
    // Delete later acts on the number the lookup returned, not on the raw text left in Edit1.
    m_fileToDelete = f.fileNumber;
    Edit2->setText(f.mainLastName);
    btn_FileDelete->setEnabled(true);
    btn_FileDelete->setFocus();
}

void Tfrm_Supervisor::btn_FileDeleteClick()
{
    if (m_fileToDelete.isEmpty())
        return;
    // deleteFile runs twice on m_fileTx: first with false, and only when that decision is
    // accepted, with true. A refusal at either step leaves the form as it was.
    if (!showDecision(trust::deleteFile(m_fileTx, m_fileToDelete, false)))
        return;
    if (!showDecision(trust::deleteFile(m_fileTx, m_fileToDelete, true)))
        return;
    // After a completed deletion the form returns to its empty state, ready for the next number.
    m_fileToDelete.clear();
    Edit1->clear();
    Edit2->clear();
    btn_FileDelete->setEnabled(false);
}

} // namespace qm
