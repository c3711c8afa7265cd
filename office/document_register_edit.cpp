/*
 * Builds the modal dialog that edits one document register row. Each field widget is bound through
 * a DataBinding to a column of the row the caller passes in. The Type list is filled from document
 * type names read through the lookup transaction, and the client name label is looked up from the
 * file number. Save, Cancel and Print Document Receipt end the dialog with a modal result, and
 * Print also sets m_receipt. The Received and Sent ticks change the row through stampDocumentTick,
 * not through the binding.
 */
#include "office/document_register_edit.h"

#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "engine/document_register.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"
#include "platform/ui/data_binding.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/modal_result.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

namespace {

// Opened by the Help button through ShowHelpTopic.
const QString kHelpTopic = QStringLiteral("Quillmar.chm::/DocRegister2.htm");

QLineEdit* lineEdit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    return e;
}

QDateTimeEdit* dateEdit(const char* name)
{
    auto* e = new QDateTimeEdit;
    e->setObjectName(QLatin1String(name));
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy hh:mm"));
    // A single space is shown for the minimum date and time set below, so a date at 1 Jan 1900
    // 00:00 displays as blank.
    e->setSpecialValueText(QStringLiteral(" "));
    e->setMinimumDateTime(QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    return e;
}

QPushButton* button(const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

Tfrm_DocRegEdit::Tfrm_DocRegEdit(db::DataSet& row, db::Transaction& lookups, const QString& user, const Clock& clock,
                                 QWidget* parent)
    : QDialog(parent), m_row(row), m_lookups(lookups), m_user(user), m_clock(clock)
{
    setObjectName(QStringLiteral("frm_DocRegEdit"));
    setWindowTitle(QStringLiteral("Document Tracking - Register Update"));
    setModal(true);

    dblcbo_Type = new QComboBox;
    dblcbo_Type->setObjectName(QStringLiteral("dblcbo_Type"));
    // Not editable: only names from the lookup list can be chosen.
    dblcbo_Type->setEditable(false);
    dblcbo_Type->addItems(documentTypeNames(lookups));
    dbed_DocRef = lineEdit("dbed_DocRef");
    dbed_FileNumber = lineEdit("dbed_FileNumber");
    // The file number is changed only through btn_FileSearch, which first checks that the chosen
    // file has a main name.
    dbed_FileNumber->setReadOnly(true);
    btn_FileSearch = button(QStringLiteral("..."), "btn_FileSearch");
    lbl_ClientName = new QLabel;
    lbl_ClientName->setObjectName(QStringLiteral("lbl_ClientName"));

    dbed_ReceivedFrom = lineEdit("dbed_ReceivedFrom");
    dbed_RAddress1 = lineEdit("dbed_RAddress1");
    dbed_RAddress2 = lineEdit("dbed_RAddress2");
    dbed_RSuburb = lineEdit("dbed_RSuburb");
    dbed_RState = lineEdit("dbed_RState");
    dbed_RPostcode = lineEdit("dbed_RPostcode");
    dbchk_Received = new QCheckBox(QStringLiteral("Received"));
    dbchk_Received->setObjectName(QStringLiteral("dbchk_Received"));
    dbed_DateReceived = dateEdit("dbed_DateReceived");
    dbed_ReceivedBy = lineEdit("dbed_ReceivedBy");
    dbed_RContact = lineEdit("dbed_RContact");
    dbed_RPhone = lineEdit("dbed_RPhone");

    dbed_SentTo = lineEdit("dbed_SentTo");
    dbed_SAddress1 = lineEdit("dbed_SAddress1");
    dbed_SAddress2 = lineEdit("dbed_SAddress2");
    dbed_SSuburb = lineEdit("dbed_SSuburb");
    dbed_SState = lineEdit("dbed_SState");
    dbed_SPostcode = lineEdit("dbed_SPostcode");
    dbchk_Sent = new QCheckBox(QStringLiteral("Sent"));
    dbchk_Sent->setObjectName(QStringLiteral("dbchk_Sent"));
    dbed_DateSent = dateEdit("dbed_DateSent");
    dbed_SentBy = lineEdit("dbed_SentBy");
    dbed_SContact = lineEdit("dbed_SContact");
    dbed_SPhone = lineEdit("dbed_SPhone");

    dbmem_Notes = new QPlainTextEdit;
    dbmem_Notes->setObjectName(QStringLiteral("dbmem_Notes"));

    btn_Save = button(QStringLiteral("Save"), "btn_Save");
    btn_Cancel = button(QStringLiteral("&Cancel"), "btn_Cancel");
    btn_PrintReceipt = button(QStringLiteral("Print Document Receipt"), "btn_PrintReceipt");
    // As the default button, Enter runs Print Document Receipt rather than Save.
    btn_PrintReceipt->setDefault(true);
    btn_Help = button(QStringLiteral("Help"), "btn_Help");

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Type"), dblcbo_Type);
    top->addRow(QStringLiteral("Doc Ref"), dbed_DocRef);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(dbed_FileNumber);
    fileRow->addWidget(btn_FileSearch);
    fileRow->addWidget(lbl_ClientName, 1);
    top->addRow(QStringLiteral("File Number"), fileRow);

    // Builds one group box for each side of the register; the same title labels both the box and
    // its first row.
    auto block = [](const QString& title, QLineEdit* who, QLineEdit* a1, QLineEdit* a2, QLineEdit* suburb,
                    QLineEdit* state, QLineEdit* postcode, QCheckBox* tick, QDateTimeEdit* date, QLineEdit* by,
                    QLineEdit* contact, QLineEdit* phone) {
        auto* box = new QGroupBox(title);
        auto* form = new QFormLayout(box);
        form->addRow(title, who);
        form->addRow(QStringLiteral("Address 1"), a1);
        form->addRow(QStringLiteral("Address 2"), a2);
        form->addRow(QStringLiteral("Suburb"), suburb);
        form->addRow(QStringLiteral("State"), state);
        form->addRow(QStringLiteral("Postcode"), postcode);
        form->addRow(QString(), tick);
        form->addRow(QStringLiteral("Date"), date);
        form->addRow(QStringLiteral("By"), by);
        form->addRow(QStringLiteral("Contact"), contact);
        form->addRow(QStringLiteral("Phone"), phone);
        return box;
    };
    auto* blocks = new QHBoxLayout;
    blocks->addWidget(block(QStringLiteral("From"), dbed_ReceivedFrom, dbed_RAddress1, dbed_RAddress2, dbed_RSuburb,
                            dbed_RState, dbed_RPostcode, dbchk_Received, dbed_DateReceived, dbed_ReceivedBy,
                            dbed_RContact, dbed_RPhone));
    blocks->addWidget(block(QStringLiteral("To"), dbed_SentTo, dbed_SAddress1, dbed_SAddress2, dbed_SSuburb,
                            dbed_SState, dbed_SPostcode, dbchk_Sent, dbed_DateSent, dbed_SentBy, dbed_SContact,
                            dbed_SPhone));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btn_Save, btn_Cancel, btn_PrintReceipt, btn_Help})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(blocks);
    layout->addWidget(new QLabel(QStringLiteral("Notes")));
    layout->addWidget(dbmem_Notes);
    layout->addLayout(buttons);

    // The binding shows the row's values in the widgets; whenever code changes the row directly,
    // showAll is called to refresh them.
    m_binding = new ui::DataBinding(&m_row, this);
    m_binding->bind(dblcbo_Type, QStringLiteral("TTYPE"));
    // Pairs each line edit with the column it shows.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {dbed_DocRef, "DOCUMENTREF"},      {dbed_FileNumber, "FILENUMBER"}, {dbed_ReceivedFrom, "RECEIVEDFROM"},
        {dbed_RAddress1, "RADDRESS1"},     {dbed_RAddress2, "RADDRESS2"},   {dbed_RSuburb, "RSUBURB"},
        {dbed_RState, "RSTATE"},           {dbed_RPostcode, "RPOSTCODE"},   {dbed_ReceivedBy, "RECEIVEDBY"},
        {dbed_RContact, "RCONTACT"},       {dbed_RPhone, "RPHONE"},         {dbed_SentTo, "SENTTO"},
        {dbed_SAddress1, "SADDRESS1"},     {dbed_SAddress2, "SADDRESS2"},   {dbed_SSuburb, "SSUBURB"},
        {dbed_SState, "SSTATE"},           {dbed_SPostcode, "SPOSTCODE"},   {dbed_SentBy, "SENTBY"},
        {dbed_SContact, "SCONTACT"},       {dbed_SPhone, "SPHONE"},
    };
    for (const auto& [edit, field] : edits)
        m_binding->bind(edit, QLatin1String(field));
    m_binding->bind(dbed_DateReceived, QStringLiteral("DATERECEIVED"));
    m_binding->bind(dbed_DateSent, QStringLiteral("DATESENT"));
    m_binding->bind(dbmem_Notes, QStringLiteral("NOTES"));
    // The ticks stamp or clear their date and user, so they are not plain
    // bound boxes: `clicked` comes from the mouse and the keyboard alike,
    // never from showing the stored value.
    dbchk_Received->setChecked(m_row.asFlag(QStringLiteral("RECEIVED")));
    dbchk_Sent->setChecked(m_row.asFlag(QStringLiteral("SENT")));
    connect(dbchk_Received, &QCheckBox::clicked, this, &Tfrm_DocRegEdit::dbchk_ReceivedClick);
    connect(dbchk_Sent, &QCheckBox::clicked, this, &Tfrm_DocRegEdit::dbchk_SentClick);

    connect(btn_FileSearch, &QPushButton::clicked, this, &Tfrm_DocRegEdit::btn_FileSearchClick);
    // Nothing in this dialog posts the row; Save and Cancel only end it with mrOk or mrCancel.
    connect(btn_Save, &QPushButton::clicked, this, [this] { done(ui::mrOk); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
    connect(btn_PrintReceipt, &QPushButton::clicked, this, [this] {
        // m_receipt is set before done, so it is already true when the dialog returns mrOk.
        m_receipt = true;
        done(ui::mrOk);
    });
    connect(btn_Help, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic); });
    // Fills the label once for the file number the row already holds.
    showClientName();
}

Tfrm_DocRegEdit::~Tfrm_DocRegEdit() = default;

void Tfrm_DocRegEdit::showClientName()
{
    const QString fileNo = m_row.asString(QStringLiteral("FILENUMBER"));
    // A blank or space-only number leaves the label as it is, as does a number for which
    // fileMainLastName finds no name.
    if (fileNo.trimmed().isEmpty())
        return;
    if (const auto name = fileMainLastName(m_lookups, fileNo))
        lbl_ClientName->setText(*name);
}

void Tfrm_DocRegEdit::btn_FileSearchClick()
{
    try {
        // The choice is read from globals::SelectedNumber once the picker returns.
        TDlg_SearchFile picker(this);
        picker.setWindowTitle(TDlg_SearchFile::kOpenFilesCaption);
        Prompter::instance().execDialog(picker);
        const QString chosen = globals::SelectedNumber;
        // A blank choice, or a number with no main name, leaves both the row and the label
        // unchanged.
        if (chosen.trimmed().isEmpty())
            return;
        const auto name = fileMainLastName(m_lookups, chosen);
        if (!name)
            return;
        lbl_ClientName->setText(*name);
        // The row is written directly, since the file number edit is read-only, and showAll then
        // puts the new number in that edit.
        m_row.setValue(QStringLiteral("FILENUMBER"), chosen);
        m_binding->showAll();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_DocRegEdit::dbchk_ReceivedClick(bool on)
{
    // on is the tick's new state; stampDocumentTick sets or clears the Received date and user
    // using m_user and the clock's current time, then showAll shows them in the bound date and By
    // fields.
    stampDocumentTick(m_row, DocumentTick::Received, on, m_user, m_clock.now());
    m_binding->showAll();
}

void Tfrm_DocRegEdit::dbchk_SentClick(bool on)
{
    // Same as the Received tick, for the Sent date and user.
    stampDocumentTick(m_row, DocumentTick::Sent, on, m_user, m_clock.now());
    m_binding->showAll();
}

} // namespace qm::trust
