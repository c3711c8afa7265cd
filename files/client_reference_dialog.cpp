/*
 * Builds the client-reference dialog and checks it on OK. The constructor lays out two
 * length-capped boxes and OK/Cancel buttons. It then binds the boxes to the REFERENCE and
 * CONTACTINITIALS columns of the given data set through a DataBinding parented to the dialog, so
 * typed text goes to the row being inserted. OK runs Button1Click, which accepts only when both
 * checks pass. Cancel rejects at once, with no check.
 */
#include "files/client_reference_dialog.h"

#include "platform/ui/data_binding.h"
#include "platform/seams/prompter.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

TDlg_ClientReference::TDlg_ClientReference(db::DataSet* file, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_ClientReference"));
    setWindowTitle(QStringLiteral("Enter Client Reference"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    dbed_ClientRef = new QLineEdit(this);
    dbed_ClientRef->setObjectName(QStringLiteral("dbed_ClientRef"));
    // The caps bound what can be typed, and Button1Click sets the minimums, so a reference that is
    // accepted has 2 to 20 characters and initials have 1 to 3.
    dbed_ClientRef->setMaxLength(20);
    dbed_ContactInitials = new QLineEdit(this);
    dbed_ContactInitials->setObjectName(QStringLiteral("dbed_ContactInitials"));
    dbed_ContactInitials->setMaxLength(3);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Client Reference"), dbed_ClientRef);
    form->addRow(QStringLiteral("Contact Initials"), dbed_ContactInitials);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    m_binding = new ui::DataBinding(file, this);
    m_binding->bind(dbed_ClientRef, QStringLiteral("REFERENCE"));
    m_binding->bind(dbed_ContactInitials, QStringLiteral("CONTACTINITIALS"));

    // OK is routed through Button1Click instead of straight to accept, so that a failed check can
    // keep the dialog open.
    connect(Button1, &QPushButton::clicked, this, &TDlg_ClientReference::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    dbed_ClientRef->setFocus();
}

void TDlg_ClientReference::Button1Click()
{
    // size() counts the raw UTF-16 text, so " a" (a blank, then a letter) has length 2 and passes.
    if (dbed_ClientRef->text().size() < 2) {
        Prompter::instance().error(QStringLiteral("Client reference must be at least two characters in length!"));
        return;
    }
    if (dbed_ContactInitials->text().isEmpty()) {
        Prompter::instance().error(QStringLiteral("Contact Initials must be at least one character in length!"));
        return;
    }
    accept();
}

} // namespace qm::trust
