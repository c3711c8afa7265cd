/*
 * Enters one file brought over from a previous trust system: the client's name and address, how
 * the file is numbered, its opening balance and contact details. A caller fills the dialog with
 * setDetails, runs it modally and reads every entry back with details(); btn_SaveClick accepts
 * only a balance that is not negative. Leaving the title proposes a mailing name and salutation.
 * Leaving a changed suburb looks its postcode up through `conn`, which the caller sets first; with
 * no connection the lookup is skipped. Link Existing Client runs the replaceable `pickClient` and
 * copies the chosen client's name and address into the edits.
 */
#include "admin/file_and_balance_dialog.h"

#include "core/globals.h"
#include "core/search_client_dialog.h"
#include "engine/mailing_name.h"
#include "files/postcode_lookup.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"
#include "platform/text/format.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/screen_fit.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::trust {

namespace {

// Makes one line edit, gives it an object name so it can be found by name, and adds it to the form
// as a row under its caption. The parent is the group box that owns the form.
QLineEdit* edit(QFormLayout* form, QWidget* parent, const char* name, const char* caption)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    form->addRow(QLatin1String(caption), e);
    return e;
}

} // namespace

TDlg_FileAndBalance::TDlg_FileAndBalance(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_FileAndBalance"));
    setWindowTitle(QStringLiteral("Current File Balance & Details"));
    // The flags keep a title bar but ask for no close, minimise or maximise buttons, so the dialog
    // is normally ended with Save or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Two columns: the client on the left, the file, its balance and the
    // contact details on the right, so the dialog fits a laptop's screen.
    auto* v = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // Both columns get the same stretch factor, so they share the dialog's width evenly.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    v->addLayout(columns);

    auto* client = new QGroupBox(QStringLiteral("Client Name && Address"), this); // shows one ampersand
    auto* cf = new QFormLayout(client);
    edt_Surname = edit(cf, client, "edt_Surname", "Surname");
    edt_GivenNames = edit(cf, client, "edt_GivenNames", "Given Names");
    edt_Title = edit(cf, client, "edt_Title", "Title");
    edt_MailingName = edit(cf, client, "edt_MailingName", "Mailing Name");
    edt_Salutation = edit(cf, client, "edt_Salutation", "Salutation");
    edt_Address1 = edit(cf, client, "edt_Address1", "Address 1");
    edt_Address2 = edit(cf, client, "edt_Address2", "Address 2");
    edt_Suburb = edit(cf, client, "edt_Suburb", "Suburb");
    edt_State = edit(cf, client, "edt_State", "State ");
    edt_Postcode = edit(cf, client, "edt_Postcode", "Postcode ");
    edt_Country = edit(cf, client, "edt_Country", "Country ");
    btn_LinkClient = new QPushButton(QStringLiteral("Link Existing Client"), client);
    btn_LinkClient->setObjectName(QStringLiteral("btn_LinkClient"));
    btn_LinkClient->setToolTip(QStringLiteral("Already entered a client before! then click here"));
    // Not auto-default, so Enter in one of the edits does not press this button.
    btn_LinkClient->setAutoDefault(false);
    cf->addRow(btn_LinkClient);
    left->addWidget(client);
    left->addStretch();

    auto* numbering = new QGroupBox(QStringLiteral("File Numbering"), this);
    auto* nf = new QFormLayout(numbering);
    AutoFileNumber = new QCheckBox(QStringLiteral("Auto File Number"), numbering);
    AutoFileNumber->setObjectName(QStringLiteral("AutoFileNumber"));
    // Numbering starts automatic, so the typed-number edit below starts disabled;
    // AutoFileNumberClick switches the two.
    AutoFileNumber->setChecked(true);
    nf->addRow(AutoFileNumber);
    edt_FileNumber = edit(nf, numbering, "edt_FileNumber", "Unique File Number");
    edt_FileNumber->setEnabled(false);
    right->addWidget(numbering);

    auto* balance = new QGroupBox(QStringLiteral("File Balance"), this);
    auto* bf = new QFormLayout(balance);
    edt_Description = edit(bf, balance, "edt_Description", "Description");
    // A new file starts with the standard opening-balance description; setDetails overwrites it
    // for an existing file.
    edt_Description->setText(kOpeningBalanceDescription);
    ced_ReceiptAmount = new ui::MoneyEdit(balance);
    ced_ReceiptAmount->setObjectName(QStringLiteral("ced_ReceiptAmount"));
    bf->addRow(QStringLiteral("Current Balance"), ced_ReceiptAmount);
    right->addWidget(balance);

    auto* contact = new QGroupBox(QStringLiteral("Contact Details"), this);
    auto* kf = new QFormLayout(contact);
    edt_Workphone = edit(kf, contact, "edt_Workphone", "Work Phone");
    edt_HomePhone = edit(kf, contact, "edt_HomePhone", "Home Phone");
    edt_Fax = edit(kf, contact, "edt_Fax", "Fax");
    edt_Mobile = edit(kf, contact, "edt_Mobile", "Mobile ");
    edt_Email = edit(kf, contact, "edt_Email", "Email ");
    right->addWidget(contact);
    right->addStretch();

    btn_Save = new QPushButton(QStringLiteral("Save"), this);
    btn_Save->setObjectName(QStringLiteral("btn_Save"));
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    auto* help = new QPushButton(QStringLiteral("Help ?"), this); // has no topic
    help->setObjectName(QStringLiteral("btn_Help"));
    // None of the three buttons is auto-default, so Enter in an edit neither saves nor cancels the
    // dialog.
    for (QPushButton* b : {btn_Save, btn_Cancel, help})
        b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btn_Save);
    row->addWidget(btn_Cancel);
    row->addWidget(help);
    v->addLayout(row);

    // The opening balance's description shows whole in its box.
    ui::fitTextWidth(edt_Description, kOpeningBalanceDescription);

    connect(btn_Save, &QPushButton::clicked, this, &TDlg_FileAndBalance::btn_SaveClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `clicked` fires only for the user's click, not for setChecked, so lockNumbering can untick
    // the box without AutoFileNumberClick clearing the number.
    connect(AutoFileNumber, &QCheckBox::clicked, this, &TDlg_FileAndBalance::AutoFileNumberClick);
    connect(btn_LinkClient, &QPushButton::clicked, this, &TDlg_FileAndBalance::btn_LinkClientClick);
    // Focus leaving these two edits is caught in eventFilter, which runs the matching exit
    // handler.
    edt_Title->installEventFilter(this);
    edt_Suburb->installEventFilter(this);
    // textChanged also fires for text set by code (setDetails, btn_LinkClientClick), so a suburb
    // filled that way also counts as changed and is looked up on its next focus-out.
    connect(edt_Suburb, &QLineEdit::textChanged, this, [this] { m_suburbChanged = true; });
    edt_Surname->setFocus();

    // The default picker primes SelectedNumber with "V" before the search runs; if it still holds
    // "V" after acceptance nothing was picked, and a rejected search also gives an empty string.
    pickClient = [] {
        globals::SelectedNumber = QStringLiteral("V");
        Tfrm_SearchClient search;
        if (Prompter::instance().execDialog(search) != QDialog::Accepted)
            return QString();
        const QString chosen = globals::SelectedNumber;
        return chosen == QLatin1String("V") ? QString() : chosen;
    };
}

// Runs the exit handler on focus-out and then leaves the decision to the base class, so the edits
// still get their normal focus handling.
bool TDlg_FileAndBalance::eventFilter(QObject* o, QEvent* e)
{
    if (o == edt_Title && e->type() == QEvent::FocusOut)
        edt_TitleExit();
    if (o == edt_Suburb && e->type() == QEvent::FocusOut)
        edt_SuburbExit();
    return QDialog::eventFilter(o, e);
}

// Either click clears the number: ticked means automatic numbering with the field disabled,
// unticked enables the field for a number typed by hand, so a stale typed number does not survive
// a change of mode.
void TDlg_FileAndBalance::AutoFileNumberClick()
{
    edt_FileNumber->clear();
    edt_FileNumber->setEnabled(!AutoFileNumber->isChecked());
}

// Each proposal is built from the current entries; an empty result leaves the edit as it is, so a
// proposal never blanks what the user typed.
void TDlg_FileAndBalance::edt_TitleExit()
{
    const QString mailing = proposedMailingName(false, edt_MailingName->text(), edt_Title->text(),
                                                edt_GivenNames->text(), edt_Surname->text());
    if (!mailing.isEmpty())
        edt_MailingName->setText(mailing);
    const QString salutation = proposedSalutation(edt_Salutation->text(), edt_Title->text(), edt_Surname->text());
    if (!salutation.isEmpty())
        edt_Salutation->setText(salutation);
}

void TDlg_FileAndBalance::edt_SuburbExit()
{
    // Looks up only when the suburb changed since the last exit, is not blank and a connection is
    // set.
    if (m_suburbChanged && !edt_Suburb->text().trimmed().isEmpty() && conn) {
        QString postcode;
        QString suburb = edt_Suburb->text();
        QString state = edt_State->text();
        bool notFound = false;
        try {
            db::Transaction tx(conn, db::TxKind::ReadCommitted);
            db::DataSet query(tx);
            LookupPostcode(postcode, suburb, state, query, notFound, this);
            tx.commit(); // a postcode the user added
            // The postcode edit changes only when the lookup found one; otherwise it keeps what
            // was there.
            if (!notFound)
                edt_Postcode->setText(postcode);
        } catch (const std::exception& e) {
            // Any failure, including in the commit, is shown as an error and the postcode edit is
            // left unchanged.
            Prompter::instance().error(db::errorText(e));
        }
    }
    // Cleared on every exit, looked up or not, so leaving the suburb again without editing it does
    // not look it up again.
    m_suburbChanged = false;
}

void TDlg_FileAndBalance::btn_LinkClientClick()
{
    const QString chosen = pickClient ? pickClient() : QString();
    // No choice, a blank number or no connection does nothing.
    if (chosen.trimmed().isEmpty() || !conn)
        return;
    db::Transaction read(conn, db::TxKind::ReadCommitted);
    const std::optional<FileAndBalance> client = readClientDetails(read, chosen);
    read.commit();
    // An unknown client number gives no details and leaves the edits untouched.
    if (!client)
        return;
    // Only name and address are copied: salutation, phones and email keep their entries. Setting
    // the suburb here marks it changed, so its next focus-out looks its postcode up again.
    const std::pair<QLineEdit*, QString> copied[] = {
        {edt_Surname, client->surname},   {edt_GivenNames, client->givenNames}, {edt_Title, client->title},
        {edt_MailingName, client->mailingName}, {edt_Address1, client->address1}, {edt_Address2, client->address2},
        {edt_Suburb, client->suburb},     {edt_State, client->state},           {edt_Postcode, client->postcode},
        {edt_Country, client->country}};
    for (const auto& [edit, value] : copied)
        edit->setText(value);
}

void TDlg_FileAndBalance::setDetails(const FileAndBalance& d)
{
    // Every text edit is filled, including the description; the numbering box and file number are
    // left to the caller.
    const std::pair<QLineEdit*, QString> values[] = {
        {edt_Surname, d.surname},     {edt_GivenNames, d.givenNames}, {edt_Title, d.title},
        {edt_MailingName, d.mailingName}, {edt_Salutation, d.salutation}, {edt_Address1, d.address1},
        {edt_Address2, d.address2},   {edt_Suburb, d.suburb},         {edt_State, d.state},
        {edt_Postcode, d.postcode},   {edt_Country, d.country},       {edt_Workphone, d.workPhone},
        {edt_HomePhone, d.homePhone}, {edt_Fax, d.fax},               {edt_Mobile, d.mobile},
        {edt_Email, d.email},         {edt_Description, d.description}};
    for (const auto& [e, value] : values)
        e->setText(value);
    // The balance goes to the money edit as a double; details() turns it back with
    // Money::fromDouble.
    ced_ReceiptAmount->setValue(d.balance.toDouble());
}

FileAndBalance TDlg_FileAndBalance::details() const
{
    FileAndBalance d;
    d.surname = edt_Surname->text();
    d.givenNames = edt_GivenNames->text();
    d.title = edt_Title->text();
    d.mailingName = edt_MailingName->text();
    d.salutation = edt_Salutation->text();
    d.address1 = edt_Address1->text();
    d.address2 = edt_Address2->text();
    d.suburb = edt_Suburb->text();
    d.state = edt_State->text();
    d.postcode = edt_Postcode->text();
    d.country = edt_Country->text();
    d.workPhone = edt_Workphone->text();
    d.homePhone = edt_HomePhone->text();
    d.fax = edt_Fax->text();
    d.mobile = edt_Mobile->text();
    d.email = edt_Email->text();
    // With automatic numbering ticked through a click, typedNumber is empty, since
    // AutoFileNumberClick cleared the edit.
    d.autoNumber = AutoFileNumber->isChecked();
    d.typedNumber = edt_FileNumber->text();
    d.description = edt_Description->text();
    d.balance = Money::fromDouble(ced_ReceiptAmount->value());
    return d;
}

void TDlg_FileAndBalance::btn_SaveClick()
{
    // The engine refuses it too; here the dialog stays open with the entries.
    if (details().balance.isNegative()) {
        // Returning without accept() keeps the modal loop running with every entry in place; a
        // zero balance passes.
        Prompter::instance().error(kNegativeOpeningBalanceText);
        return;
    }
    accept();
}

// Unticks and disables both the box and the number edit, so neither automatic nor a new typed
// number can be chosen; setChecked does not emit `clicked`, so a number the caller puts in
// afterwards stays.
void TDlg_FileAndBalance::lockNumbering()
{
    AutoFileNumber->setChecked(false);
    AutoFileNumber->setEnabled(false);
    edt_FileNumber->setEnabled(false);
}

} // namespace qm::trust
