/*
 * Runs a logon in two phases, using the hidden edResult field as the phase marker. It is empty
 * until verify accepts the name and password through logOnUser, and then holds "PASS". If Change
 * Password was ticked, verify turns the same form into a new-password form: edNewPassword takes
 * edUsername's place in the grid, and edPassword becomes the confirmation. performLogon routes
 * each OK or Enter press to verify or changePassword according to that marker and the checkbox.
 * m_done, m_changeMode and m_userCount carry the outcome between the phases and to the caller.
 */
#include "core/logon_dialog.h"

#include "engine/user_logon.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TDlg_Logon::TDlg_Logon(db::Transaction& tx, const QString& lastUser, QWidget* parent) : QDialog(parent), m_tx(tx)
{
    setObjectName(QStringLiteral("Dlg_Logon"));
    setWindowTitle(QStringLiteral("User Logon"));
    // The size is fixed because the change-password phase swaps widgets inside the same layout
    // instead of resizing the dialog.
    setFixedSize(360, 250);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lblUserName = new QLabel(QStringLiteral("User Name:"), this);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    lblPassword = new QLabel(QStringLiteral("Enter password:"), this);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edUsername = new QLineEdit(this);
    edUsername->setObjectName(QStringLiteral("edUsername"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edNewPassword = new QLineEdit(this);
    edNewPassword->setObjectName(QStringLiteral("edNewPassword"));
    edNewPassword->setEchoMode(QLineEdit::Password);
    // Hidden until change mode, when it replaces edUsername in the same grid cell.
    edNewPassword->hide();
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(edUsername, 0, 1);
    // edNewPassword shares edUsername's cell, row 0 and column 1. Only one of the two is ever
    // visible.
    grid->addWidget(edNewPassword, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    layout->addLayout(grid);
    CheckBox1 = new QCheckBox(QStringLiteral("Change Password"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBox1);
    edResult = new QLineEdit(this);
    edResult->setObjectName(QStringLiteral("edResult"));
    // Never shown. It holds "PASS" once the first phase has succeeded, and performLogon reads that
    // value.
    edResult->hide();
    auto* buttons = new QHBoxLayout;
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    // Neither button is a default button. Together with keyPressEvent, this stops Enter from
    // pressing OK or closing the dialog.
    btn_OK->setAutoDefault(false);
    btn_Exit = new QPushButton(QStringLiteral("Exit Quillmar"), this);
    btn_Exit->setObjectName(QStringLiteral("btn_Exit"));
    btn_Exit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Exit);
    layout->addStretch();
    layout->addLayout(buttons);

    // OK passes true, so a finished password change also closes the dialog. Enter in the password
    // field passes false.
    connect(btn_OK, &QPushButton::clicked, this, [this] { performLogon(true); });
    connect(btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the name or new-password field only moves focus to the password field.
    connect(edUsername, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    connect(edNewPassword, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    connect(edPassword, &QLineEdit::returnPressed, this, [this] { performLogon(false); });

    edUsername->setText(lastUser);
    // With a remembered user, the cursor starts in the password field.
    if (!lastUser.isEmpty())
        edPassword->setFocus();
    else
        edUsername->setFocus();
    // Starts in the verify phase.
    edResult->clear();
}

// QDialog would otherwise take Return or Enter as pressing the default button or accepting the
// dialog.
void TDlg_Logon::keyPressEvent(QKeyEvent* e)
{
    // Enter is handled by each field; it never closes the dialog by itself.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void TDlg_Logon::performLogon(bool fromOkButton)
{
    // The change phase is reached only after "PASS" and with the box ticked. The box is disabled
    // once change mode starts, so it stays ticked from then on.
    if (edResult->text() == QLatin1String("PASS") && CheckBox1->isChecked()) {
        changePassword();
        // An accepted change by Enter leaves the dialog open, with done() returning true. Only OK
        // closes it here.
        if (m_done && fromOkButton)
            accept();
        return;
    }
    verify();
}

void TDlg_Logon::verify()
{
    Prompter& prompter = Prompter::instance();
    const QString name = edUsername->text();
    // Clearing first means a refused or failed attempt never leaves "PASS" behind.
    edResult->clear();
    const LogonResult logon = logOnUser(m_tx, name, edPassword->text(), Clock::instance().now());
    // Done continues below, and Failed shows an error and rejects. Every other kind is a warning:
    // if mayTryAgain is set, OK keeps the dialog open for another attempt and Cancel rejects;
    // otherwise the dialog closes.
    switch (logon.decision.kind) {
    case Decision::Kind::Done:
        break;
    case Decision::Kind::Failed:
        prompter.error(logon.decision.text);
        reject();
        return;
    default:
        if (logon.mayTryAgain) {
            if (prompter.message(logon.decision.text, MsgType::Warning, BtnOk | BtnCancel) == BtnCancel)
                reject();
        } else {
            prompter.warning(logon.decision.text);
            reject();
        }
        return;
    }
    // Stored for changeUserPassword in the second phase.
    m_userCount = logon.userCount;
    edResult->setText(QStringLiteral("PASS"));
    if (CheckBox1->isChecked()) {
        m_changeMode = true;
        edUsername->hide();
        edNewPassword->show();
        edPassword->clear();
        setWindowTitle(QStringLiteral("Change Password"));
        lblUserName->setText(QStringLiteral("New Password"));
        lblPassword->setText(QStringLiteral("Confirm Password"));
        // Disabled so the box cannot be unticked, which keeps performLogon routing to
        // changePassword.
        CheckBox1->setEnabled(false);
        edNewPassword->setFocus();
        return;
    }
    // Without a password change, the logon is finished and the dialog accepts.
    m_done = true;
    accept();
}

void TDlg_Logon::changePassword()
{
    // The new password comes from edNewPassword and its confirmation from edPassword, which was
    // cleared on entering change mode.
    const Decision changed =
        changeUserPassword(m_tx, m_userCount, edNewPassword->text(), edPassword->text(), Clock::instance().now());
    // m_done is set from the result either way, so a failure leaves it false and performLogon does
    // not accept.
    m_done = changed.isDone();
    if (m_done)
        return;
    // Both a mismatch and a failed write are warnings here; only the mismatch
    // asks for the two entries again.
    Prompter::instance().warning(changed.text);
    // Only a Refused decision clears both entries and returns focus for a new try. Other failures
    // keep what was typed.
    if (changed.kind == Decision::Kind::Refused) {
        edNewPassword->clear();
        edPassword->clear();
        edNewPassword->setFocus();
    }
}

} // namespace qm
