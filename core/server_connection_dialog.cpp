/*
 * Dialog shown when the server cannot be reached. It presents the error text read-only, with
 * editable alias, server, path and protocol fields. A user and password section stays hidden until
 * askForLogin reveals it. Retry accepts and "Cancel & Exit" rejects, so the caller reads the
 * fields after an Accepted exec(); Help is disabled.
 */
#include "core/server_connection_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace qm {

TDlg_ServerConnection::TDlg_ServerConnection(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_ServerConnection"));
    setWindowTitle(QStringLiteral("Server Connection Error"));
    auto* layout = new QVBoxLayout(this);
    memo_ErrorMessage = new QPlainTextEdit(this);
    memo_ErrorMessage->setObjectName(QStringLiteral("memo_ErrorMessage"));
    memo_ErrorMessage->setReadOnly(true);
    // The error text is capped at 80 pixels high and scrolls rather than growing the dialog.
    memo_ErrorMessage->setMaximumHeight(80);
    layout->addWidget(memo_ErrorMessage);
    auto* form = new QFormLayout;
    edt_ServerAlias = new QLineEdit(this);
    edt_ServerAlias->setObjectName(QStringLiteral("edt_ServerAlias"));
    edt_Server = new QLineEdit(this);
    edt_Server->setObjectName(QStringLiteral("edt_Server"));
    edt_ServerPath = new QLineEdit(this);
    edt_ServerPath->setObjectName(QStringLiteral("edt_ServerPath"));
    cbo_ServerProtocol = new QComboBox(this);
    cbo_ServerProtocol->setObjectName(QStringLiteral("cbo_ServerProtocol"));
    // Editable, so a protocol outside the four listed names can be typed.
    cbo_ServerProtocol->setEditable(true);
    cbo_ServerProtocol->addItems({QStringLiteral("cpLocal"), QStringLiteral("cpNetBEUI"), QStringLiteral("cpNovell"),
                                  QStringLiteral("cpTCP_IP")});
    form->addRow(QStringLiteral("Server Alias"), edt_ServerAlias);
    form->addRow(QStringLiteral("Server"), edt_Server);
    form->addRow(QStringLiteral("Server Path"), edt_ServerPath);
    form->addRow(QStringLiteral("Server Protocol"), cbo_ServerProtocol);
    layout->addLayout(form);
    // One container holds both login rows, so they are shown or hidden together.
    m_login = new QWidget(this);
    auto* login = new QFormLayout(m_login);
    login->setContentsMargins(0, 0, 0, 0);
    edt_User = new QLineEdit(m_login);
    edt_User->setObjectName(QStringLiteral("edt_User"));
    edt_Password = new QLineEdit(m_login);
    edt_Password->setObjectName(QStringLiteral("edt_Password"));
    edt_Password->setEchoMode(QLineEdit::Password);
    login->addRow(QStringLiteral("Server User"), edt_User);
    login->addRow(QStringLiteral("Server Password"), edt_Password);
    m_login->setVisible(false);
    layout->addWidget(m_login);
    auto* buttons = new QHBoxLayout;
    btn_Retry = new QPushButton(QStringLiteral("Retry"), this);
    btn_Retry->setObjectName(QStringLiteral("btn_Retry"));
    // Retry is the default button, so Enter in any field retries.
    btn_Retry->setDefault(true);
    // "&&" shows one literal ampersand, since a single '&' would mark a mnemonic.
    btn_Cancel = new QPushButton(QStringLiteral("Cancel && Exit Quillmar"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Help = new QPushButton(QStringLiteral("Help"), this);
    btn_Help->setObjectName(QStringLiteral("btn_Help"));
    // Help stays disabled, since nothing here connects it.
    btn_Help->setEnabled(false);
    buttons->addStretch();
    buttons->addWidget(btn_Retry);
    buttons->addWidget(btn_Cancel);
    buttons->addWidget(btn_Help);
    layout->addLayout(buttons);
    // Retry gives Accepted and Cancel gives Rejected; closing the window also rejects.
    connect(btn_Retry, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 300);
}

// The user is filled in and the password cleared, so an earlier attempt's password is never
// reused. Focus goes to the password field.
void TDlg_ServerConnection::askForLogin(const QString& user)
{
    edt_User->setText(user);
    edt_Password->clear();
    m_login->setVisible(true);
    edt_Password->setFocus();
}

// isHidden reports the setVisible(true) from askForLogin even before the dialog itself is shown,
// whereas isVisible would be false then.
bool TDlg_ServerConnection::asksForLogin() const { return !m_login->isHidden(); }

} // namespace qm
