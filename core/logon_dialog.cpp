#include "core/logon_dialog.h"

#include "platform/security/password.h"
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
    edNewPassword->hide();
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(edUsername, 0, 1);
    grid->addWidget(edNewPassword, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    layout->addLayout(grid);
    CheckBox1 = new QCheckBox(QStringLiteral("Change Password"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    layout->addWidget(CheckBox1);
    edResult = new QLineEdit(this);
    edResult->setObjectName(QStringLiteral("edResult"));
    edResult->hide();
    auto* buttons = new QHBoxLayout;
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setAutoDefault(false);
    btn_Exit = new QPushButton(QStringLiteral("Exit Quillmar"), this);
    btn_Exit->setObjectName(QStringLiteral("btn_Exit"));
    btn_Exit->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_Exit);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btn_OK, &QPushButton::clicked, this, [this] { performLogon(true); });
    connect(btn_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(edUsername, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    connect(edNewPassword, &QLineEdit::returnPressed, this, [this] { edPassword->setFocus(); });
    connect(edPassword, &QLineEdit::returnPressed, this, [this] { performLogon(false); });

    edUsername->setText(lastUser);
    if (!lastUser.isEmpty())
        edPassword->setFocus();
    else
        edUsername->setFocus();
    edResult->clear();
}

void TDlg_Logon::keyPressEvent(QKeyEvent* e)
{
    // Enter is handled by each field; it never closes the dialog by itself.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void TDlg_Logon::performLogon(bool fromOkButton)
{
    if (edResult->text() == QLatin1String("PASS") && CheckBox1->isChecked()) {
        changePassword();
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
    edResult->clear();
    QString stored;
    bool found = false;
    try {
        m_tx.refresh();
        const auto rows = db::queryRows(m_tx, QStringLiteral("SELECT USERCOUNT, UPASSWORD FROM LUSER WHERE USERNAME = ?"),
                                        {name});
        if (!rows.isEmpty()) {
            found = true;
            m_userCount = rows.first().value(0).toInt();
            stored = rows.first().value(1).toString();
        }
    } catch (const db::DbError& e) {
        m_tx.rollback();
        prompter.error(e.text());
        reject();
        return;
    }
    if (!found) {
        const Btn b = prompter.message(QStringLiteral("User: ") + name.trimmed() +
                                           QStringLiteral(" does not exist, contact your System Administrator!"),
                                       MsgType::Warning, BtnOk | BtnCancel);
        if (b == BtnCancel)
            reject();
        return;
    }
    const QString typed = edPassword->text();
    if (!security::verifyPassword(typed, stored)) {
        const Btn b = prompter.message(QStringLiteral("Password Incorrect!"), MsgType::Warning, BtnOk | BtnCancel);
        if (b == BtnCancel)
            reject();
        return;
    }
    // Stamp the logon, and replace a password still stored in the clear by
    // its hash; committed at once so the user row is not left locked.
    try {
        if (security::isPasswordHash(stored)) {
            db::exec(m_tx, QStringLiteral("UPDATE LUSER SET DATETIMELASTLOGGEDON = ? WHERE USERCOUNT = ?"),
                     {Clock::instance().now(), m_userCount});
        } else {
            db::exec(m_tx,
                     QStringLiteral("UPDATE LUSER SET DATETIMELASTLOGGEDON = ?, UPASSWORD = ? WHERE USERCOUNT = ?"),
                     {Clock::instance().now(), security::hashPassword(typed), m_userCount});
        }
        m_tx.commit();
    } catch (const db::DbError&) {
        m_tx.rollback();
        prompter.warning(QStringLiteral("User: ") + name.trimmed() + QStringLiteral(" is locked by another workstation!"));
        reject();
        return;
    }
    edResult->setText(QStringLiteral("PASS"));
    if (CheckBox1->isChecked()) {
        m_changeMode = true;
        edUsername->hide();
        edNewPassword->show();
        edPassword->clear();
        setWindowTitle(QStringLiteral("Change Password"));
        lblUserName->setText(QStringLiteral("New Password"));
        lblPassword->setText(QStringLiteral("Confirm Password"));
        CheckBox1->setEnabled(false);
        edNewPassword->setFocus();
        return;
    }
    m_done = true;
    accept();
}

void TDlg_Logon::changePassword()
{
    Prompter& prompter = Prompter::instance();
    if (edNewPassword->text() != edPassword->text()) {
        prompter.warning(QStringLiteral("Retype passwords!"));
        edNewPassword->clear();
        edPassword->clear();
        m_done = false;
        edNewPassword->setFocus();
        return;
    }
    try {
        m_tx.refresh();
        const int n = db::exec(m_tx, QStringLiteral("UPDATE LUSER SET UPASSWORD = ?, DATETIMELASTPASSWORDCHG = ? WHERE USERCOUNT = ?"),
                               {security::hashPassword(edPassword->text()), Clock::instance().now(), m_userCount});
        if (n != 1)
            throw db::DbError(QStringLiteral("The user row was not found"));
        m_tx.commit();
        m_done = true;
    } catch (const std::exception&) {
        m_tx.rollbackQuietly();
        m_done = false;
        prompter.warning(QStringLiteral("The password could not be changed, please try again!"));
    }
}

} // namespace qm
