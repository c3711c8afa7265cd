/*
 * Lays out a fixed-size dialog that asks for a username and a password. It holds two empty labels,
 * a fixed prompt, a form with the two edits, and OK and Cancel buttons. Every widget is a public
 * member. Label1 and Label2 get their text from whoever holds the dialog, and the edits are read
 * back after an Accepted result. The dialog itself checks neither field.
 */
#include "core/map_drive_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TDlg_MapDrive::TDlg_MapDrive(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_MapDrive"));
    setWindowTitle(QStringLiteral("Map to a network drive"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(400, 220);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Label1 wraps within the fixed width, while Label2 stays on one line.
    Label1->setWordWrap(true);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* fixed = new QLabel(QStringLiteral("Please enter your Windows Login Username and Password"), this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(fixed);
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Password echo only hides the characters on screen; text() still returns them as typed.
    Edit2->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Username:"), Edit1);
    form->addRow(QStringLiteral("Password:"), Edit2);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, OK is pressed by Enter in either edit.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // OK accepts without any check, so empty fields reach the caller as empty strings.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace qm
