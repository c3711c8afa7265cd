/*
 * A supervisor-only window that walks through the office settings, the user accounts and the first
 * transfer of trust balances, one page of a stacked widget per step. Settings pages edit the
 * single control row through m_fields: entering such a page takes the row in m_controlTx, and
 * leaving it, closing the window or changing a template kind posts the edits, keeping the user on
 * the page when the save is refused. The trust pages read and write staged cheques and file
 * balances through m_tx, reads being wrapped in `reading`. Commit turns the staged rows into
 * opening balances and shows the closing page; openSetupAssistant checks the Supervisor right and
 * opens the window.
 */
#include "admin/setup_assistant.h"

#include "admin/control_fields.h"
#include "admin/external_cheque_dialog.h"
#include "admin/file_and_balance_dialog.h"
#include "admin/user_accounts_panel.h"
#include "core/access_rights.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/cheque_template_fill.h"
#include "engine/letter_creation.h"
#include "engine/receipt_template_fill.h"
#include "engine/supervisor_options.h"
#include "engine/template_opening.h"
#include "office/report_launchers.h"
#include "platform/db/control_lock.h"
#include "platform/office/office_file_kind.h"
#include "platform/report/report_param.h"
#include "platform/seams/prompter.h"
#include "platform/text/format_float.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/grid_columns.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/shell_opener.h"
#include "printing/print_services.h"
#include "trust/cheque_print.h"
#include "trust/receipt_print.h"

#include <QCheckBox>
#include <QDir>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm::trust {

namespace {

// Flag values written into the control row for a ticked and an unticked template kind, and
// compared with the print setup's laser flag for the test cheque.
const QString kT = QStringLiteral("T");
const QString kF = QStringLiteral("F");
// The date edit's lowest date shows as a blank: no date entered.
const QDate kNoDate(1899, 12, 30);

// Every button is named and not auto-default, so Enter in a field never presses it.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// A read-only grid selecting one whole row at a time with no row numbers; selectedKey relies on
// the current row being the one selected.
QTableWidget* grid(const QString& name, const QStringList& columns, QWidget* parent)
{
    auto* g = new QTableWidget(0, int(columns.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(columns);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    ui::fitColumnsAtFirstShow(g);
    return g;
}

void setRow(QTableWidget* g, int r, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        g->setItem(r, c, new QTableWidgetItem(cells[c]));
}

// C locale with the shortest round-trip digits, so the report always gets a '.' decimal point and
// no grouping: 1234.5 gives "1234.5", not "1,234.50".
QString shortest(Money m) { return QLocale::c().toString(m.toDouble(), 'g', QLocale::FloatingPointShortest); }

// The topic the closed trust section's message leads to.
const char* const kTrustSectionClosedTopic = "Quillmar.chm::/SetupAssist_TrustAccount_Error.htm";
// Indexed by currentPage() in btn_HelpClick, so the entries follow the order of the stacked pages.
const char* const kHelpTopics[] = {
    "Quillmar.chm::/SetupAssist_Intro.htm",
    "Quillmar.chm::/SetupAssist_Standards.htm",
    "Quillmar.chm::/SetupAssist_System.htm",
    "Quillmar.chm::/SetupAssist_User.htm",
    "Quillmar.chm::/SetupAssist_Comp.htm",
    "Quillmar.chm::/SetupAssist_Bank.htm",
    "Quillmar.chm::/SetupAssist_Printers.htm",
    "Quillmar.chm::/SetupAssist_CheqTemplate.htm",
    "Quillmar.chm::/SetupAssist_ReceiptTemplate.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount2.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount3.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount4.htm",
    "Quillmar.chm::/SetupAssist_TrustAccount_Error.htm",
};

} // namespace

// Two transactions on the same connection live as long as the window: m_controlTx holds the
// control row for the settings pages, m_tx serves the users panel and the trust section; the
// destructor rolls both back.
Tfrm_SetupAssistant::Tfrm_SetupAssistant(Session session, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_controlTx(m_session.connection, db::TxKind::ReadCommitted),
      m_tx(m_session.connection, db::TxKind::ReadCommitted)
{
    setObjectName(QStringLiteral("frm_SetupAssistant"));
    setWindowTitle(QStringLiteral("Easy Setup Assistant"));

    Notebook1 = new QStackedWidget;
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    // One blank page per Page value is added first, so the build functions can fill pages by index
    // in any order.
    for (int p = 0; p < PageCount; ++p)
        Notebook1->addWidget(new QWidget);
    buildSettingsPages();
    buildUserPage();
    buildTrustPages();
    // Each page's fields sit at its top; a page with a grid gives the grid the room.
    for (int p = 0; p < PageCount; ++p) {
        QWidget* page = Notebook1->widget(p);
        // The cast relies on newPage giving each built page a vertical layout; a page with no
        // layout is skipped.
        if (page->layout() && page->findChildren<QTableWidget*>().isEmpty())
            static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    }

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("LinkPanel"));
    auto* pv = new QVBoxLayout(panel);
    const char* captions[] = {"Introduction",    "Naming Standards", "System Defaults", "User Setup",
                              "Company Details", "Bank Accounts",    "Select Printers", "Cheque Printing",
                              "Receipt Printing", "Trust Accounting"};
    // Link i moves to page i through btn_NextClick, so the captions must follow the order of the
    // first pages.
    for (int i = 0; i < int(links.size()); ++i) {
        links[i] = button(QLatin1String(captions[i]), QStringLiteral("lbl_Link%1").arg(i), panel);
        links[i]->setFlat(true);
        QFont f = links[i]->font();
        f.setUnderline(true);
        links[i]->setFont(f);
        // `i` is captured by value, so each link keeps its own page index.
        connect(links[i], &QPushButton::clicked, this, [this, i] { btn_NextClick(links[i]); });
        pv->addWidget(links[i]);
    }
    pv->addStretch();

    btn_Close = button(QStringLiteral("Close"), QStringLiteral("btn_Close"), this);
    btn_Back = button(QStringLiteral("< Back"), QStringLiteral("btn_Back"), this);
    btn_Next = button(QStringLiteral("Next >"), QStringLiteral("btn_Next"), this);
    btn_Help = button(QStringLiteral("Help ?"), QStringLiteral("btn_Help"), this);
    // Back starts disabled; from then on preparePage sets Back and Next for each page shown.
    btn_Back->setEnabled(false);
    connect(btn_Close, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_CloseClick);
    connect(btn_Back, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_BackClick);
    connect(btn_Next, &QPushButton::clicked, this, [this] { btn_NextClick(btn_Next); });
    connect(btn_Help, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_HelpClick);

    // Every page shows whole: the window takes the size of its largest page.
    auto* top = new QHBoxLayout;
    top->addWidget(panel);
    top->addWidget(Notebook1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_Close);
    buttons->addStretch();
    buttons->addWidget(btn_Back);
    buttons->addWidget(btn_Next);
    buttons->addWidget(btn_Help);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(buttons);

    // The reconciliation period is shown in words from the start.
    try {
        db::Transaction read(m_session.connection, db::TxKind::ReadCommitted);
        showControlRow(db::readControlRow(read));
        read.commit();
    } catch (const std::exception& e) {
        // A failed read is only reported; the window still opens on the introduction.
        Prompter::instance().error(db::errorText(e));
    }
    // moveTo also runs preparePage, which sets the buttons for the first page.
    moveTo(Introduction);
}

Tfrm_SetupAssistant::~Tfrm_SetupAssistant()
{
    // Quiet rollbacks release a control row still held and anything left open in m_tx without
    // showing an error.
    m_controlTx.rollbackQuietly();
    m_tx.rollbackQuietly();
}

// ---------------------------------------------------------------- building

QWidget* Tfrm_SetupAssistant::newPage(Page p, const QString& name, const QString& title)
{
    // Takes the blank page made in the constructor for `p`, names it and gives it the vertical
    // layout that the rest of the code casts to, with a bold caption at its top.
    QWidget* page = Notebook1->widget(p);
    page->setObjectName(name);
    auto* v = new QVBoxLayout(page);
    auto* caption = new QLabel(title, page);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    v->addWidget(caption);
    return page;
}

// Fields are made through m_fields, which keeps the column behind each widget, so show(), edits()
// and columnOf() know every field on the settings pages.
QLineEdit* Tfrm_SetupAssistant::textField(const QString& column, Kind kind) { return m_fields.text(column, kind); }

QCheckBox* Tfrm_SetupAssistant::flagField(const QString& column, const QString& caption)
{
    return m_fields.flag(column, caption);
}

QWidget* Tfrm_SetupAssistant::controlField(const QString& column) const { return m_fields.widget(column); }

void Tfrm_SetupAssistant::buildSettingsPages()
{
    auto* intro = newPage(Introduction, QStringLiteral("Introduction"), QStringLiteral("Welcome"));
    auto* introText = new QLabel(QStringLiteral("This assistant takes you through the settings Quillmar needs and "
                                                "the transfer of your trust account from your previous system."),
                                 intro);
    introText->setWordWrap(true);
    intro->layout()->addWidget(introText);

    // Puts a form layout under the page's caption and returns it for the rows.
    const auto form = [](QWidget* page) {
        auto* f = new QFormLayout;
        static_cast<QVBoxLayout*>(page->layout())->addLayout(f);
        return f;
    };
    auto* standards = form(newPage(AddressStandards, QStringLiteral("AddressStandards"), QStringLiteral("Naming Standards")));
    standards->addRow(QStringLiteral("Address line 1"), textField(QStringLiteral("ADDR1NAME")));
    standards->addRow(QStringLiteral("Address line 2"), textField(QStringLiteral("ADDR2NAME")));
    standards->addRow(QStringLiteral("City/Suburb/District"), textField(QStringLiteral("SUBURBNAME")));
    standards->addRow(QStringLiteral("State/Province/Region"), textField(QStringLiteral("STATENAME")));
    standards->addRow(QStringLiteral("Zip/Postal Code"), textField(QStringLiteral("POSTCODENAME")));
    standards->addRow(QStringLiteral("e.g. BSB, ABA, RTN"), textField(QStringLiteral("BSBNAME")));

    auto* defaults = form(newPage(Defaults, QStringLiteral("Defaults"), QStringLiteral("System Defaults")));
    defaults->addRow(QStringLiteral("Country"), textField(QStringLiteral("COUNTRYDEFAULT")));
    defaults->addRow(QStringLiteral("State"), textField(QStringLiteral("STATEDEFAULT")));
    dbcbo_AutoFileNumbering = flagField(QStringLiteral("AUTOFILENUMBER"), QStringLiteral("Auto File Numbering"));
    dbcbo_AutoFileNumbering->setObjectName(QStringLiteral("dbcbo_AutoFileNumbering"));
    // A click enables the last-file-number edit only while automatic numbering is ticked;
    // preparePage repeats this on entering the page, since a value shown from the row emits no
    // click.
    connect(dbcbo_AutoFileNumbering, &QCheckBox::clicked, this,
            [this](bool ticked) { dbed_LastFileNo->setEnabled(ticked); });
    defaults->addRow(dbcbo_AutoFileNumbering);
    dbed_LastFileNo = textField(QStringLiteral("LASTFILENO"), Kind::Integer);
    defaults->addRow(QStringLiteral("Last File Number used"), dbed_LastFileNo);
    defaults->addRow(QStringLiteral("Enter the last cheque number printed"),
                     textField(QStringLiteral("LASTCHEQUENUMBER"), Kind::Integer));
    defaults->addRow(QStringLiteral("Enter the last receipt number printed"),
                     textField(QStringLiteral("LASTRECEIPTNO"), Kind::Integer));
    cbo_ReconciliationPeriod = m_fields.period(QStringLiteral("RECONCILIATIONPERIOD"));
    cbo_ReconciliationPeriod->setObjectName(QStringLiteral("cbo_ReconciliationPeriod"));
    defaults->addRow(QStringLiteral("How often do you Reconcile your Trust Account"), cbo_ReconciliationPeriod);
    defaults->addRow(flagField(QStringLiteral("ALLOWOVERDRAW"), QStringLiteral("Allow ledgers to be overdrawn")));

    auto* company =
        form(newPage(CompanyInformation, QStringLiteral("CompanyInformation"), QStringLiteral("Company Details")));
    const std::pair<const char*, const char*> companyFields[] = {
        {"Company Name", "COMPANYNAME"}, {"Office Name", "OFFICENAME"}, {"Address 1", "ADDRESS1"},
        {"Address 2", "ADDRESS2"},       {"Suburb", "SUBURB"},          {"State", "STATE"},
        {"Postcode", "POSTCODE"},        {"Country", "COUNTRY"},        {"Phone", "VOICE"},
        {"Fax", "FAX"},                  {"Company Email", "MAINEMAIL"}, {"ABN", "ABN"}};
    for (const auto& [caption, column] : companyFields)
        company->addRow(QLatin1String(caption), textField(QLatin1String(column)));

    QWidget* bankPage = newPage(BankAccounts, QStringLiteral("BankAccounts"), QStringLiteral("Bank Accounts"));
    auto* bankBox = new QGroupBox(QStringLiteral("Trust Bank Account Details"), bankPage);
    auto* bank = new QFormLayout(bankBox);
    bankPage->layout()->addWidget(bankBox);
    bank->addRow(QStringLiteral("Name of Your Bank"), textField(QStringLiteral("TRUSTBANK1")));
    bank->addRow(QStringLiteral("Account Title"), textField(QStringLiteral("TRUSTBANK1TITLE")));
    // Kept as a member so preparePage can rename it after the BSBNAME naming standard.
    lbl_BSB = new QLabel(QStringLiteral("BSB"), bankBox);
    lbl_BSB->setObjectName(QStringLiteral("lbl_BSB"));
    bank->addRow(lbl_BSB, textField(QStringLiteral("TRUSTBANK1BSB")));
    bank->addRow(QStringLiteral("Account No."), textField(QStringLiteral("TRUSTBANK1ACCOUNTNO")));

    auto* printers = form(newPage(SelectPrinters, QStringLiteral("SelectPrinters"), QStringLiteral("Select Printers")));
    const std::pair<const char*, const char*> printerFields[] = {{"Letter Printer", "LETTERPRINTER"},
                                                                 {"Cheque Printer", "CHEQUEPRINTER"},
                                                                 {"Receipt Printer", "RECEIPTPRINTER"},
                                                                 {"Fax Printer", "FAXPRINTER"},
                                                                 {"Report Printer", "REPORTPRINTER"}};
    const char* comboNames[] = {"prtcbo_LetterPrinter", "prtcbo_ChequePrinter", "prtcbo_ReceiptPrinter",
                                "prtcbo_FaxPrinter", "prtcbo_ReportPrinter"};
    const QStringList available = report::availablePrinters();
    // Five printer columns, each with an editable text field and a combo of the printers
    // available.
    for (int i = 0; i < 5; ++i) {
        const QString column = QLatin1String(printerFields[i].second);
        auto* row = new QHBoxLayout;
        row->addWidget(textField(column), 1);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QLatin1String(comboNames[i]));
        combo->addItems(available);
        // No entry is selected at first, so the combo shows nothing over the stored name in the
        // edit.
        combo->setCurrentIndex(-1);
        // Only the arrow shows beside the edit.
        combo->setFixedWidth(20);
        // Dropped down it is wide enough to read; a choice writes the name into the edit.
        combo->view()->setMinimumWidth(300);
        // `activated` comes only from the user's choice, which writes that printer's name into the
        // column; the edit stays open for a name typed by hand.
        connect(combo, &QComboBox::activated, this, [this, combo, column] { setField(column, combo->currentText()); });
        prtcbo_Printers[i] = combo;
        row->addWidget(combo);
        printers->addRow(QLatin1String(printerFields[i].first), row);
    }

    buildTemplatePage(ChequePrinting, true);
    buildTemplatePage(ReceiptPrinting, false);
}

// Builds one template page. The control columns are the prefix plus a suffix, e.g. for cheques
// CHEQUEPRTTEXT and CHEQUETEMPLATETEXT, for receipts RECEIPTPRTLASERINK. Picker buttons are
// numbered 0 cheque text, 1 receipt text, 2 cheque laser, 3 receipt laser, the order pickTemplate
// and preparePage use.
void Tfrm_SetupAssistant::buildTemplatePage(Page p, bool cheque)
{
    const QString kind = cheque ? QStringLiteral("cheques") : QStringLiteral("receipts");
    QWidget* page = newPage(p, cheque ? QStringLiteral("ChequePrinting") : QStringLiteral("ReceiptPrinting"),
                            cheque ? QStringLiteral("Cheque Printing") : QStringLiteral("Receipt Printing"));
    const QString prefix = cheque ? QStringLiteral("CHEQUE") : QStringLiteral("RECEIPT");
    QCheckBox* text = flagField(prefix + QStringLiteral("PRTTEXT"),
                                QStringLiteral("I am using an older style dot matrix printer with continuous ") + kind);
    QCheckBox* laser = flagField(prefix + QStringLiteral("PRTLASERINK"),
                                 QStringLiteral("I am using a Laser or Ink Jet printer with one (1) ") +
                                     (cheque ? QStringLiteral("cheque") : QStringLiteral("receipt")) +
                                     QStringLiteral(" per page"));
    QLineEdit* textEdit = textField(prefix + QStringLiteral("TEMPLATETEXT"));
    QLineEdit* laserEdit = textField(prefix + QStringLiteral("TEMPLATELASERINK"));
    const int textPicker = cheque ? 0 : 1;
    const int laserPicker = cheque ? 2 : 3;
    for (int i : {textPicker, laserPicker}) {
        LMDFileOpenEdit[i] = button(QStringLiteral("..."), QStringLiteral("LMDFileOpenEdit%1").arg(i + 1), page);
        connect(LMDFileOpenEdit[i], &QPushButton::clicked, this, [this, i] { pickTemplate(i); });
    }
    auto* modify = button(cheque ? QStringLiteral("Modify Cheque Template") : QStringLiteral("Modify Receipt Template"),
                          cheque ? QStringLiteral("btn_ModifyChequeTemplate") : QStringLiteral("btn_ReceiptTemplate"),
                          page);
    auto* test = button(cheque ? QStringLiteral("Test Cheque Template") : QStringLiteral("Test Receipt Template"),
                        cheque ? QStringLiteral("btn_TestChequeTemplate") : QStringLiteral("btn_TestReceiptTemplate"),
                        page);
    if (cheque) {
        // Comma expressions: each member is assigned in turn.
        dbcbx_ChequeTxt = text, dbcbx_ChequeLaser = laser, dbed_CheqTxtTemplate = textEdit,
        dbed_CheqLaserTemplate = laserEdit, btn_ModifyChequeTemplate = modify, btn_TestChequeTemplate = test;
        text->setObjectName(QStringLiteral("dbcbx_ChequeTxt"));
        laser->setObjectName(QStringLiteral("dbcbx_ChequeLaser"));
        textEdit->setObjectName(QStringLiteral("dbed_CheqTxtTemplate"));
        laserEdit->setObjectName(QStringLiteral("dbed_CheqLaserTemplate"));
        connect(modify, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_ModifyChequeTemplateClick);
        connect(test, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_TestChequeTemplateClick);
    } else {
        dbcbx_ReceiptTxt = text, dbcbx_ReceiptLaser = laser, dbed_ReceiptTemplateTxt = textEdit,
        dbed_ReceiptTemplateLaser = laserEdit, btn_ReceiptTemplate = modify, btn_TestReceiptTemplate = test;
        text->setObjectName(QStringLiteral("dbcbx_ReceiptTxt"));
        laser->setObjectName(QStringLiteral("dbcbx_ReceiptLaser"));
        textEdit->setObjectName(QStringLiteral("dbed_ReceiptTemplateTxt"));
        laserEdit->setObjectName(QStringLiteral("dbed_ReceiptTemplateLaser"));
        connect(modify, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_ReceiptTemplateClick);
        connect(test, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_TestReceiptTemplateClick);
    }
    // A click on either kind goes to kindTicked, which keeps the two kinds apart and proposes a
    // template.
    for (QCheckBox* box : {text, laser})
        connect(box, &QCheckBox::clicked, this, [this, box] { kindTicked(box); });
    for (QLineEdit* e : {textEdit, laserEdit})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (e->isModified()) {
                e->setModified(false);
                postControl();
            }
        });
    auto* g = new QGridLayout;
    g->addWidget(text, 0, 0, 1, 2);
    g->addWidget(textEdit, 1, 0);
    g->addWidget(LMDFileOpenEdit[textPicker], 1, 1);
    g->addWidget(laser, 2, 0, 1, 2);
    g->addWidget(laserEdit, 3, 0);
    g->addWidget(LMDFileOpenEdit[laserPicker], 3, 1);
    auto* row = new QHBoxLayout;
    row->addWidget(modify);
    row->addWidget(test);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(g);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
}

void Tfrm_SetupAssistant::buildUserPage()
{
    QWidget* page = newPage(UserSetup, QStringLiteral("UserSetup"), QStringLiteral("User Setup"));
    UserAccountsPanel::Options options;
    options.contactEdits = false;
    options.selectFirst = true;
    // m_tx is passed for both of the panel's transaction arguments, and the user and clock come
    // from the session at each call.
    Users = new UserAccountsPanel(
        m_tx, m_tx, [this] { return m_session.user; }, [this] { return m_session.now(); }, options, page);
    page->layout()->addWidget(Users);
}

void Tfrm_SetupAssistant::buildTrustPages()
{
    QWidget* trust = newPage(TrustAccounting, QStringLiteral("TrustAccounting"), QStringLiteral("Trust Accounting"));
    auto* warning = new QLabel(QStringLiteral("The following screens are for first time setup only! Do not use if you "
                                              "have already started entering information via the standard screens."),
                               trust);
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: red"));
    trust->layout()->addWidget(warning);

    QWidget* cheques = newPage(UnPresentedCheques, QStringLiteral("UnPresentedCheques"),
                               QStringLiteral("Trust Accounting - Un-presented Cheques"));
    dxDBGrid1 = grid(QStringLiteral("dxDBGrid1"),
                     {QStringLiteral("Date"), QStringLiteral("Cheque Number"), QStringLiteral("Amount")}, cheques);
    btn_ChequeNew = button(QStringLiteral("New"), QStringLiteral("btn_ChequeNew"), cheques);
    btn_ChequeEdit = button(QStringLiteral("Edit"), QStringLiteral("btn_ChequeEdit"), cheques);
    btn_ChequeDelete = button(QStringLiteral("Delete"), QStringLiteral("btn_ChequeDelete"), cheques);
    connect(btn_ChequeNew, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_ChequeNewClick);
    connect(btn_ChequeEdit, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_ChequeEditClick);
    connect(btn_ChequeDelete, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_ChequeDeleteClick);
    cheques->layout()->addWidget(dxDBGrid1);
    auto* chequeButtons = new QHBoxLayout;
    for (QPushButton* b : {btn_ChequeNew, btn_ChequeEdit, btn_ChequeDelete})
        chequeButtons->addWidget(b);
    static_cast<QVBoxLayout*>(cheques->layout())->addLayout(chequeButtons);

    QWidget* balances = newPage(FileBalances, QStringLiteral("FileBalances"),
                                QStringLiteral("Trust Accounting - Current File Balances"));
    dxDBGrid2 = grid(QStringLiteral("dxDBGrid2"),
                     {QStringLiteral("Date"), QStringLiteral("File Number"), QStringLiteral("Client Lastname"),
                      QStringLiteral("Amount")},
                     balances);
    btn_BalNew = button(QStringLiteral("New"), QStringLiteral("btn_BalNew"), balances);
    btn_BalNew->setToolTip(QStringLiteral("Click \"New\" and create all of your existing files and balances"));
    btn_BalEdit = button(QStringLiteral("Edit"), QStringLiteral("btn_BalEdit"), balances);
    btn_BalDelete = button(QStringLiteral("Delete"), QStringLiteral("btn_BalDelete"), balances);
    connect(btn_BalNew, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_BalNewClick);
    connect(btn_BalEdit, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_BalEditClick);
    connect(btn_BalDelete, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_BalDeleteClick);
    balances->layout()->addWidget(dxDBGrid2);
    auto* balanceButtons = new QHBoxLayout;
    for (QPushButton* b : {btn_BalNew, btn_BalEdit, btn_BalDelete})
        balanceButtons->addWidget(b);
    static_cast<QVBoxLayout*>(balances->layout())->addLayout(balanceButtons);

    QWidget* rec = newPage(Reconcile, QStringLiteral("Reconcile"), QStringLiteral("Print your Opening Balances Report"));
    auto* rf = new QFormLayout;
    // Starts at the proposed last reconciliation for today; the lowest date shows as blank, which
    // the report and commit treat as no date.
    dte_StatementDate = new ui::DateEdit(proposedLastReconciliation(m_session.now().date()), rec);
    dte_StatementDate->setObjectName(QStringLiteral("dte_StatementDate"));
    dte_StatementDate->setMinimumDate(kNoDate);
    dte_StatementDate->setSpecialValueText(QStringLiteral(" "));
    rf->addRow(QStringLiteral("The Date of your last Reconciliation:"), dte_StatementDate);
    auto* lockNote = new QLabel(kReconciliationLockText, rec);
    lockNote->setObjectName(QStringLiteral("lbl_ReconciliationLock"));
    lockNote->setWordWrap(true);
    rf->addRow(lockNote);
    // Each total is a disabled money edit bound to its member by reference; refreshTotals fills
    // them.
    const auto total = [&](ui::MoneyEdit*& e, const char* name, const char* caption) {
        e = new ui::MoneyEdit(rec);
        e->setObjectName(QLatin1String(name));
        e->setEnabled(false);
        rf->addRow(QLatin1String(caption), e);
    };
    total(ced_TotalFileBal, "ced_TotalFileBal", "Total File Balances:");
    total(ced_TotalCheques, "ced_TotalCheques", "Total Un-Presented Cheques:");
    total(ced_TotalRecBalance, "ced_TotalRecBalance", "Total Transferred Balance:");
    static_cast<QVBoxLayout*>(rec->layout())->addLayout(rf);
    auto* recWarning = new QLabel(QStringLiteral("Quillmar has no way of checking or knowing if the \"Total Transferred "
                                                 "Balance\" is correct or not. Please check this with your previous "
                                                 "system."),
                                  rec);
    recWarning->setWordWrap(true);
    recWarning->setStyleSheet(QStringLiteral("color: red"));
    rec->layout()->addWidget(recWarning);
    btn_Reports = button(QStringLiteral("Print Opening Balances Report"), QStringLiteral("btn_Reports"), rec);
    btn_Commit = button(QStringLiteral("Commit"), QStringLiteral("btn_Commit"), rec);
    connect(btn_Reports, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_ReportsClick);
    connect(btn_Commit, &QPushButton::clicked, this, &Tfrm_SetupAssistant::btn_CommitClick);
    auto* recButtons = new QHBoxLayout;
    recButtons->addWidget(btn_Reports);
    recButtons->addWidget(btn_Commit);
    static_cast<QVBoxLayout*>(rec->layout())->addLayout(recButtons);

    QWidget* done = newPage(Congratulations, QStringLiteral("Congratulations"), QStringLiteral("Congratulations"));
    auto* doneText = new QLabel(QStringLiteral("Your existing trust account balances have been transferred into "
                                               "Quillmar.\n\nA new office has no file types and no document types "
                                               "yet: make them under Maintenance > Database Maintenance > File Types "
                                               "and Document Types before the first files and documents are entered."),
                                done);
    doneText->setWordWrap(true);
    done->layout()->addWidget(doneText);
}

// ---------------------------------------------------------------- CONTROL

void Tfrm_SetupAssistant::showControlRow(const QVariantMap& row) { m_fields.show(row); }

void Tfrm_SetupAssistant::setField(const QString& column, const QVariant& value) { m_fields.set(column, value); }

bool Tfrm_SetupAssistant::isSettingsPage(int page)
{
    // The pages that edit the control row: the two standalone ones and the range
    // CompanyInformation to ReceiptPrinting, which relies on the order of the Page values.
    return page == AddressStandards || page == Defaults || (page >= CompanyInformation && page <= ReceiptPrinting);
}

void Tfrm_SetupAssistant::holdControl(bool show)
{
    // Takes the control row again in m_controlTx; an empty row means it could not be taken, and
    // the fields stay as they are.
    const QVariantMap row = holdControlRow(m_controlTx);
    if (row.isEmpty()) {
        Prompter::instance().warning(kControlBusyText);
        return;
    }
    if (show)
        showControlRow(row);
}

bool Tfrm_SetupAssistant::postControl()
{
    const QVariantMap edits = m_fields.edits();
    // Nothing edited: the held row is let go by rolling back, and the post counts as done.
    if (edits.isEmpty()) {
        m_controlTx.rollbackQuietly();
        return true;
    }
    // A refused save leaves the edits marked, so the next post tries them again.
    if (!showDecision(saveControlEdits(m_controlTx, edits)))
        return false;
    m_fields.clearEdited();
    return true;
}

QVariantMap Tfrm_SetupAssistant::postedControl()
{
    // On a settings page pending edits are posted and the row taken again; the row is then read in
    // its own short transaction, so a test print uses what is stored, not what is on screen.
    if (isSettingsPage(currentPage()) && postControl())
        holdControl(false);
    db::Transaction read(m_session.connection, db::TxKind::ReadCommitted);
    QVariantMap row = db::readControlRow(read);
    read.commit();
    return row;
}

// ---------------------------------------------------------------- navigation

int Tfrm_SetupAssistant::currentPage() const { return Notebook1->currentIndex(); }

void Tfrm_SetupAssistant::btn_NextClick(QObject* sender)
{
    // Next stops at Congratulations, Back at the first page, a link goes to its own page; any
    // other sender keeps the current page, which moveTo still posts and prepares again.
    int target = currentPage();
    if (sender == btn_Next)
        target = std::min(currentPage() + 1, int(Congratulations));
    else if (sender == btn_Back)
        target = std::max(currentPage() - 1, 0);
    for (int i = 0; i < int(links.size()); ++i)
        if (sender == links[i])
            target = i;
    moveTo(target);
}

// Back takes the same route, so every move passes through moveTo's posting.
void Tfrm_SetupAssistant::btn_BackClick() { btn_NextClick(btn_Back); }

void Tfrm_SetupAssistant::moveTo(int page)
{
    const int from = currentPage();
    // Leaving a settings page posts first; a refused post keeps the user on the page.
    if (isSettingsPage(from) && !postControl()) {
        // The entries stay on the page; the row is taken again for them.
        holdControl(false);
        return;
    }
    // Leaving the users page drops an edit in progress in the panel.
    if (from == UserSetup && Users->editing())
        Users->btn_UserCancelClick();
    // Cleared before the move, so Help goes back to the page's own topic.
    m_trustSectionClosedHelp = false;
    Notebook1->setCurrentIndex(page);
    preparePage(page);
}

void Tfrm_SetupAssistant::preparePage(int page)
{
    // Back is off on the first and last pages; Next is off on Reconcile, where Commit leads on,
    // and on Congratulations.
    btn_Back->setEnabled(page != Introduction && page != Congratulations);
    btn_Next->setEnabled(page != Reconcile && page != Congratulations);
    // Entering a settings page takes the row and shows its stored values.
    if (isSettingsPage(page))
        holdControl(true);
    switch (page) {
    case Defaults:
        dbed_LastFileNo->setEnabled(dbcbo_AutoFileNumbering->isChecked());
        break;
    case UserSetup:
        Users->fillUsers(0);
        break;
    case BankAccounts: {
        // The cast relies on BSBNAME having been made by textField; an empty naming standard keeps
        // the label "BSB".
        const QString name = static_cast<QLineEdit*>(controlField(QStringLiteral("BSBNAME")))->text();
        lbl_BSB->setText(name.isEmpty() ? QStringLiteral("BSB") : name);
        break;
    }
    case ChequePrinting:
        showTemplateKind(dbcbx_ChequeTxt, dbcbx_ChequeLaser, dbed_CheqTxtTemplate, LMDFileOpenEdit[0],
                         dbed_CheqLaserTemplate, LMDFileOpenEdit[2]);
        break;
    case ReceiptPrinting:
        showTemplateKind(dbcbx_ReceiptTxt, dbcbx_ReceiptLaser, dbed_ReceiptTemplateTxt, LMDFileOpenEdit[1],
                         dbed_ReceiptTemplateLaser, LMDFileOpenEdit[3]);
        break;
    case TrustAccounting: {
        bool open = false;
        // A failed read leaves `open` false, so the section is treated as closed.
        reading([&](db::Transaction& tx) { open = trustSetupOpen(tx); });
        if (!open) {
            Prompter::instance().warning(kTrustSetupClosedText);
            // The nested moveTo clears the help flag, so the flag is set only after it.
            moveTo(ReceiptPrinting);
            // The message sends the user to Help for corrections: until the
            // page changes again, Help opens that topic, not this page's.
            m_trustSectionClosedHelp = true;
        }
        break;
    }
    case UnPresentedCheques:
        refreshCheques();
        break;
    case FileBalances:
        refreshBalances();
        break;
    case Reconcile:
        refreshTotals();
        break;
    default:
        break;
    }
}

void Tfrm_SetupAssistant::btn_CloseClick()
{
    // The frame asks this window first, so a refused save keeps both open.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfrm_SetupAssistant::closeEvent(QCloseEvent* e)
{
    // m_closed lets a second close event, from the frame after this window, pass without posting
    // again; a refused post takes the row again and ignores the close, so the window stays.
    if (!m_closed && isSettingsPage(currentPage()) && !postControl()) {
        holdControl(false);
        e->ignore();
        return;
    }
    m_closed = true;
    // The control row is let go on every close that goes ahead.
    m_controlTx.rollbackQuietly();
    QWidget::closeEvent(e);
}

void Tfrm_SetupAssistant::btn_HelpClick()
{
    // While the trust-section warning stands, Help opens the error topic instead of the page's
    // own.
    ShowHelpTopic(QLatin1String(m_trustSectionClosedHelp ? kTrustSectionClosedTopic : kHelpTopics[currentPage()]));
}

// ---------------------------------------------------------------- templates

void Tfrm_SetupAssistant::showTemplateKind(QCheckBox* text, QCheckBox* laser, QLineEdit* textEdit,
                                           QPushButton* textPicker, QLineEdit* laserEdit, QPushButton* laserPicker)
{
    Q_UNUSED(laser);
    // Only the text box decides: ticked enables the text template and its picker, unticked the
    // laser ones.
    const bool useText = text->isChecked();
    textEdit->setEnabled(useText);
    textPicker->setEnabled(useText);
    laserEdit->setEnabled(!useText);
    laserPicker->setEnabled(!useText);
}

void Tfrm_SetupAssistant::kindTicked(QCheckBox* ticked)
{
    // Unticking saves the change and takes the row again; the other box and both paths stay as
    // they are.
    if (!ticked->isChecked()) {
        postControl();
        holdControl(false);
        return;
    }
    // e.g. ticking dbcbx_ReceiptLaser gives cheque false and text false: partner dbcbx_ReceiptTxt,
    // own edit dbed_ReceiptTemplateLaser, other edit dbed_ReceiptTemplateTxt, usual template
    // defaults[1][1].
    const bool cheque = ticked == dbcbx_ChequeTxt || ticked == dbcbx_ChequeLaser;
    const bool text = ticked == dbcbx_ChequeTxt || ticked == dbcbx_ReceiptTxt;
    QCheckBox* partner = cheque ? (text ? dbcbx_ChequeLaser : dbcbx_ChequeTxt)
                                : (text ? dbcbx_ReceiptLaser : dbcbx_ReceiptTxt);
    QLineEdit* textEdit = cheque ? dbed_CheqTxtTemplate : dbed_ReceiptTemplateTxt;
    QLineEdit* laserEdit = cheque ? dbed_CheqLaserTemplate : dbed_ReceiptTemplateLaser;
    QLineEdit* own = text ? textEdit : laserEdit;
    QLineEdit* other = text ? laserEdit : textEdit;
    const QString defaults[2][2] = {{QStringLiteral("Templates\\ChqPrtTxtTemplate.txt"),
                                     QStringLiteral("Templates\\ChqFormMoore.docx")},
                                    {QStringLiteral("Templates\\RecPrtTxtTemplate.txt"),
                                     QStringLiteral("Templates\\recprtTemplate.docx")}};
    const auto column = [this](QWidget* w) { return m_fields.columnOf(w); };
    // The other kind's path is emptied, so only the ticked kind keeps a template.
    setField(column(other), QString());
    // The office's usual template is proposed when its path fits; under a
    // long shared home folder its bare name, which the print looks for in
    // the templates folder.
    const QString usual = defaults[cheque ? 0 : 1][text ? 0 : 1];
    if (own->text().trimmed().isEmpty()) {
        // The name after the first backslash: "Templates\\RecPrtTxtTemplate.txt" gives
        // "RecPrtTxtTemplate.txt".
        const QString bare = usual.mid(usual.indexOf(QLatin1Char('\\')) + 1);
        QString proposal = globals::ServerHome + usual;
        // A home folder of this machine ("/srv/quillmar/") takes no Windows
        // part: the usual template where the office keeps its templates, in
        // this machine's separators, else its bare name.
        if (globals::ServerHome.contains(QLatin1Char('/')) && !globals::ServerHome.contains(QLatin1Char('\\')))
            proposal = globals::TemplateDir.trimmed().isEmpty()
                           ? bare
                           : QDir::cleanPath(globals::TemplateDir + QLatin1Char('/') + bare);
        // A proposal too long for the column falls back to the bare name; if the read fails the
        // proposal stays.
        reading([&](db::Transaction& tx) {
            if (!controlValueFits(tx, column(own), proposal))
                proposal = bare;
        });
        setField(column(own), proposal);
    }
    // The partner is written unticked and the ticked box ticked, so exactly one kind is on.
    setField(column(partner), kF);
    setField(column(ticked), kT);
    if (cheque)
        showTemplateKind(dbcbx_ChequeTxt, dbcbx_ChequeLaser, dbed_CheqTxtTemplate, LMDFileOpenEdit[0],
                         dbed_CheqLaserTemplate, LMDFileOpenEdit[2]);
    else
        showTemplateKind(dbcbx_ReceiptTxt, dbcbx_ReceiptLaser, dbed_ReceiptTemplateTxt, LMDFileOpenEdit[1],
                         dbed_ReceiptTemplateLaser, LMDFileOpenEdit[3]);
    // On a successful post the row is taken again, keeping what is on screen.
    if (postControl())
        holdControl(false);
}

void Tfrm_SetupAssistant::pickTemplate(int index)
{
    QLineEdit* edits[] = {dbed_CheqTxtTemplate, dbed_ReceiptTemplateTxt, dbed_CheqLaserTemplate,
                          dbed_ReceiptTemplateLaser};
    // Pickers 0 and 1 take text templates, 2 and 3 Word templates; a cancelled choice changes
    // nothing, a chosen path is stored and posted at once.
    const bool text = index < 2;
    const QString chosen = Prompter::instance().openFileName(
        QStringLiteral("Select a template"), globals::TemplateDir,
        text ? QStringLiteral("Text Files (*.txt)") : letters::kWordTemplateFilter);
    if (chosen.isEmpty())
        return;
    setField(m_fields.columnOf(edits[index]), chosen);
    if (postControl())
        holdControl(false);
}

void Tfrm_SetupAssistant::modifyTemplate(bool cheque)
{
    // The template of the kind in use: the text edit while the text box is ticked, otherwise the
    // laser one.
    const bool text = (cheque ? dbcbx_ChequeTxt : dbcbx_ReceiptTxt)->isChecked();
    QLineEdit* edit = cheque ? (text ? dbed_CheqTxtTemplate : dbed_CheqLaserTemplate)
                             : (text ? dbed_ReceiptTemplateTxt : dbed_ReceiptTemplateLaser);
    if (edit->text().trimmed().isEmpty()) {
        const QString kind = text ? QStringLiteral("continuous") : QStringLiteral("Laser or Inkjet");
        Prompter::instance().error(QStringLiteral("Please select a ") + kind +
                                   (cheque ? QStringLiteral(" cheque") : QStringLiteral(" receipt")) +
                                   QStringLiteral(" template above"));
        return;
    }
    // The stored name is handed on as one argument, never as a command.
    const TemplateToOpen t = templateToOpen(edit->text(), globals::TemplateDir);
    // A refusal is shown; an empty path stops without further message.
    if (!showDecision(t.decision) || t.path.isEmpty())
        return;
    const office::OfficeFileKind kind = office::officeFileKindOfFile(t.path);
    // Anything that is not a Word file is handed to the shell to open.
    if (kind != office::OfficeFileKind::Docx && kind != office::OfficeFileKind::OleWord) {
        ShellOpener::instance().open(t.path);
        return;
    }
    // A Word template is edited in Writer; once the user closes it the
    // assistant comes back to the front.
    const QPointer<Tfrm_SetupAssistant> alive(this);
    QString error;
    if (!programPrintServices().office.editFile(
            t.path,
            [alive] {
                if (!alive)
                    return;
                alive->window()->raise();
                alive->window()->activateWindow();
            },
            &error))
        Prompter::instance().error(error);
}

void Tfrm_SetupAssistant::btn_ModifyChequeTemplateClick() { modifyTemplate(true); }

void Tfrm_SetupAssistant::btn_ReceiptTemplateClick() { modifyTemplate(false); }

void Tfrm_SetupAssistant::btn_TestChequeTemplateClick()
{
    const QVariantMap control = postedControl();
    // The test cheque uses the stored control row, today's date and the laser layout when the
    // laser flag is "T".
    const TemplatePrintSetup setup = chequePrintSetup(control, globals::ChequePrinter);
    printCheque(setup, ChequeValues::testValues(m_session.now().date(), setup.laserFlag == kT),
                programPrintServices());
}

void Tfrm_SetupAssistant::btn_TestReceiptTemplateClick()
{
    const QVariantMap control = postedControl();
    // A fixed test amount, the current time and a sample reference, printed with the stored
    // control row.
    ReceiptValues values;
    values.amount = kTestPrintAmount;
    values.amountForWords = kTestPrintAmount;
    values.receiptDate = m_session.now();
    values.reference = QStringLiteral("Mr J Citizen & Mrs M Citizen");
    printReceipt(receiptPrintSetup(control, globals::ReceiptPrinter), values, controlValuesOf(control),
                 programPrintServices());
}

// ---------------------------------------------------------------- trust-account section

bool Tfrm_SetupAssistant::reading(const std::function<void(db::Transaction&)>& read)
{
    try {
        // Refreshes m_tx, runs the read and commits; any exception rolls back, is shown and gives
        // false, leaving the caller's variables as they were.
        m_tx.refresh();
        read(m_tx);
        m_tx.commit();
        return true;
    } catch (const std::exception& e) {
        m_tx.rollbackQuietly();
        Prompter::instance().error(db::errorText(e));
        return false;
    }
}

QString Tfrm_SetupAssistant::selectedKey(QTableWidget* g, int column) const
{
    // Returns the key stored with the cell, not its text; empty when no row is current or the cell
    // is missing.
    const int r = g->currentRow();
    if (r < 0 || !g->item(r, column))
        return {};
    return g->item(r, column)->data(Qt::UserRole).toString();
}

void Tfrm_SetupAssistant::fillGrid(QTableWidget* g, const QString& sql,
                                   const std::function<QStringList(const QVariantList&)>& cells, int key)
{
    QList<QVariantList> rows;
    // A failed read leaves `rows` empty, so the grid is cleared.
    reading([&](db::Transaction& tx) { rows = db::queryRows(tx, sql); });
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        setRow(g, r, cells(rows[r]));
        g->item(r, 1)->setData(Qt::UserRole, rows[r].value(key)); // the key as stored
    }
    // The first row is made current, so Edit and Delete work at once.
    if (!rows.isEmpty())
        g->setCurrentCell(0, 0);
}

void Tfrm_SetupAssistant::refreshCheques()
{
    fillGrid(
        dxDBGrid1, kUnpresentedChequesSql,
        [](const QVariantList& v) {
            // Fields: 0 number (also the key), 1 date, 2 amount.
            return QStringList{v.value(1).toDate().toString(QStringLiteral("dd/MM/yyyy")), v.value(0).toString(),
                               Money::fromVariant(v.value(2)).format()};
        },
        0);
}

void Tfrm_SetupAssistant::refreshBalances()
{
    fillGrid(
        dxDBGrid2, kStagedBalancesSql,
        [](const QVariantList& v) {
            // Fields: 0 goes to the Client Lastname column, 1 file number (key, shown trimmed), 2
            // date, 3 amount; the key keeps its padding, which Delete trims only for its message.
            return QStringList{
                v.value(2).toDate().toString(QStringLiteral("dd/MM/yyyy")), v.value(1).toString().trimmed(),
                v.value(0).toString(),
                text::formatFloat(QStringLiteral("$#####,0.00"), Money::fromVariant(v.value(3)).toDouble())};
        },
        1);
}

void Tfrm_SetupAssistant::refreshTotals()
{
    Money files, cheques;
    reading([&](db::Transaction& tx) {
        files = stagedBalancesTotal(tx);
        cheques = unpresentedChequesTotal(tx);
    });
    ced_TotalFileBal->setValue(files.toDouble());
    ced_TotalCheques->setValue(cheques.toDouble());
    // e.g. files 10,000.00 and cheques 1,500.00 give a transferred balance of 11,500.00.
    ced_TotalRecBalance->setValue((files + cheques).toDouble());
}

void Tfrm_SetupAssistant::btn_ChequeNewClick()
{
    TDlg_ExternalCheque dlg(m_session.connection, {}, this);
    // A refused save reopens the dialog with the same entries; the loop ends on a save or a
    // cancel, and the grid is refreshed either way.
    while (Prompter::instance().execDialog(dlg) == QDialog::Accepted) {
        if (showDecision(saveUnpresentedCheque(m_tx, dlg.cheque())))
            break;
    }
    refreshCheques();
}

void Tfrm_SetupAssistant::btn_ChequeEditClick()
{
    const QString ref = selectedKey(dxDBGrid1, 1);
    if (ref.isEmpty())
        return;
    std::optional<UnpresentedCheque> cheque;
    reading([&](db::Transaction& tx) { cheque = readUnpresentedCheque(tx, ref); });
    if (!cheque)
        return;
    // The cheque's own number goes to the dialog and to the save, so it replaces this cheque and
    // its number is not taken as a clash.
    TDlg_ExternalCheque dlg(m_session.connection, ref, this);
    dlg.setCheque(*cheque);
    while (Prompter::instance().execDialog(dlg) == QDialog::Accepted) {
        if (showDecision(saveUnpresentedCheque(m_tx, dlg.cheque(), ref)))
            break;
    }
    refreshCheques();
}

void Tfrm_SetupAssistant::btn_ChequeDeleteClick()
{
    const QString ref = selectedKey(dxDBGrid1, 1);
    if (ref.isEmpty())
        return;
    if (Prompter::instance().message(QStringLiteral("Delete selected cheque: ") + ref + QStringLiteral(" ?"),
                                     MsgType::Warning, BtnYes | BtnNo) != BtnYes)
        return;
    // The decision is shown whatever it is, and the grid shows the rows as they now stand.
    showDecision(deleteUnpresentedCheque(m_tx, ref));
    refreshCheques();
}

bool Tfrm_SetupAssistant::runFileDialog(TDlg_FileAndBalance& dlg)
{
    // An optional hook run before every showing of a file dialog.
    if (prepareFileDialog)
        prepareFileDialog(dlg);
    return Prompter::instance().execDialog(dlg) == QDialog::Accepted;
}

void Tfrm_SetupAssistant::btn_BalNewClick()
{
    TDlg_FileAndBalance dlg(this);
    dlg.conn = m_session.connection;
    QVariantMap control;
    reading([&](db::Transaction& tx) { control = db::readControlRow(tx); });
    // A new file starts with the office's default country and state when they are set.
    const QString country = control.value(QStringLiteral("COUNTRYDEFAULT")).toString();
    const QString state = control.value(QStringLiteral("STATEDEFAULT")).toString();
    if (!country.isEmpty())
        dlg.edt_Country->setText(country);
    if (!state.isEmpty())
        dlg.edt_State->setText(state);
    for (;;) {
        if (!runFileDialog(dlg))
            return;
        // Automatic numbering needs no check; a typed number is checked, and a refused one is
        // reported and the dialog shown again with its entries. A failed read abandons the new
        // file.
        if (dlg.AutoFileNumber->isChecked())
            break;
        Decision typed;
        if (!reading([&](db::Transaction& tx) { typed = checkTypedFileNumber(tx, dlg.edt_FileNumber->text()); }))
            return;
        if (typed.isDone())
            break;
        // The entries stay for another number.
        Prompter::instance().error(typed.text);
    }
    const StagedFileResult r = createStagedFile(m_tx, dlg.details(), m_session);
    // A file made with a number becomes the selected number, trimmed.
    if (r.decision.isDone() && !r.fileNumber.isEmpty())
        globals::SelectedNumber = r.fileNumber.trimmed();
    showDecision(r.decision);
    refreshBalances();
}

void Tfrm_SetupAssistant::btn_BalEditClick()
{
    const QString file = selectedKey(dxDBGrid2, 1);
    if (file.isEmpty())
        return;
    std::optional<FileAndBalance> d;
    reading([&](db::Transaction& tx) { d = readStagedFile(tx, file); });
    if (!d)
        return;
    TDlg_FileAndBalance dlg(this);
    dlg.conn = m_session.connection;
    dlg.setDetails(*d);
    // The number of an existing file cannot change; it is shown only after numbering is locked.
    dlg.lockNumbering();
    dlg.edt_FileNumber->setText(file.trimmed());
    if (!runFileDialog(dlg))
        return;
    showDecision(updateStagedFile(m_tx, file, dlg.details()));
    refreshBalances();
}

void Tfrm_SetupAssistant::btn_BalDeleteClick()
{
    const QString file = selectedKey(dxDBGrid2, 1);
    if (file.isEmpty())
        return;
    if (Prompter::instance().message(QStringLiteral("Delete File: ") + file.trimmed() + QStringLiteral(" ?"),
                                     MsgType::Warning, BtnYes | BtnNo) != BtnYes)
        return;
    showDecision(deleteStagedFile(m_tx, file));
    refreshBalances();
}

void Tfrm_SetupAssistant::btn_ReportsClick()
{
    // A blank or lowest date means none was entered, and the report is refused.
    if (dte_StatementDate->text().startsWith(QLatin1Char(' ')) || dte_StatementDate->date() == kNoDate) {
        Prompter::instance().warning(kReconciliationDateMissingText);
        return;
    }
    // Totals are read again first, so the parameters match the staged rows now stored.
    refreshTotals();
    ReportContext ctx = programReportContext(this);
    ctx.conn = m_session.connection;
    ReportLaunch launch;
    launch.conn = ctx.conn;
    launch.reportsDir = ctx.reportsDir;
    launch.shortDateFormat = ctx.shortDateFormat;
    launch.owner = this;
    reading([&](db::Transaction& tx) {
        launch.printer =
            resolvePrinter(ctx.reportPrinter, db::readControlRow(tx).value(QStringLiteral("REPORTPRINTER")).toString());
    });
    const Money files = Money::fromDouble(ced_TotalFileBal->value());
    const Money cheques = Money::fromDouble(ced_TotalCheques->value());
    // Parameters: the statement date, the file balances total and the cheques total, in shortest
    // C-locale form.
    ShowReport(launch, QStringLiteral("OpeningBalance.rpt"),
               {report::ReportParam::set(report::reportDate(dte_StatementDate->date())),
                report::ReportParam::set(shortest(files)), report::ReportParam::set(shortest(cheques))});
}

void Tfrm_SetupAssistant::btn_CommitClick()
{
    // A blank date is passed as a null date; the commit decides what to do with it.
    const QDate date = dte_StatementDate->date() == kNoDate ? QDate() : dte_StatementDate->date();
    const CommitResult r = commitOpeningBalances(m_tx, date, m_session);
    if (!showDecision(r.decision))
        return;
    committedReceipts = r.receiptNumbers;
    // Goes straight to the closing page with no posting: no settings page is being left.
    Notebook1->setCurrentIndex(Congratulations);
    preparePage(Congratulations);
}

QWidget* openSetupAssistant(QMdiArea* area)
{
    if (!dm || !dm->defaultTx)
        return nullptr;
    bool supervisor = false;
    try {
        // A failed rights check counts as no Supervisor right.
        supervisor = HasAccessRight(*dm->defaultTx, globals::CurrentUser, QStringLiteral("Supervisor"));
    } catch (const std::exception&) {
    }
    if (!supervisor) {
        Prompter::instance().warning(kNoAccessText);
        return nullptr;
    }
    Session session;
    session.connection = dm->dbQuillMar;
    session.user = globals::CurrentUser;
    auto* window = new Tfrm_SetupAssistant(session);
    // Deleted when closed; the MDI frame is too, so closing either frees both.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        QMdiSubWindow* frame = area->addSubWindow(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        frame->setAttribute(Qt::WA_DeleteOnClose);
        // Shown before it is moved, so its size is known when it is centred.
        frame->show();
        // Centred on the main window.
        frame->move((area->width() - frame->width()) / 2, (area->height() - frame->height()) / 2);
    } else {
        // Without an MDI area the assistant is a window of its own.
        window->show();
    }
    return window;
}

} // namespace qm::trust
