/*
 * Builds a modal prompt with a masked line edit above right-aligned OK and Cancel buttons. OK
 * accepts the dialog and Cancel rejects it. password() returns whatever the field holds at the
 * moment it is called, so the caller reads it once the dialog has been accepted.
 */
#include "maintenance/password_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::maint {

TDlg_Password::TDlg_Password(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_Password"));
    setWindowTitle(QStringLiteral("Password Dialog"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter password:"), this));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    // Password echo mode shows only mask characters, but text() still returns the real entry.
    Password->setEchoMode(QLineEdit::Password);
    layout->addWidget(Password);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Because OK is the default button, Enter in the field presses it and accepts the dialog.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // These two connections are the dialog's only outcomes apart from closing the window, which
    // QDialog treats as a reject.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TDlg_Password::password() const { return Password->text(); }

} // namespace qm::maint
