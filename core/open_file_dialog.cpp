/*
 * Builds the file-number prompt, which trades its value through globals::SelectedNumber. The
 * constructor copies the trimmed number into the edit and selects it, and Open writes the edit's
 * text back before accepting. Help opens a fixed topic through ShowHelpTopic and leaves the dialog
 * up.
 */
#include "core/open_file_dialog.h"

#include "core/globals.h"
#include "platform/ui/help/html_help_api.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

const QString TDlg_OpenFile::kHelpTopic = QStringLiteral("Quillmar.chm::/chap02_6.htm");

TDlg_OpenFile::TDlg_OpenFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_OpenFile"));
    setWindowTitle(QStringLiteral("Enter File Number to Open"));

    Label1 = new QLabel(QStringLiteral("File Number:"), this);
    ed_FileNumber = new QLineEdit(this);
    ed_FileNumber->setObjectName(QStringLiteral("ed_FileNumber"));
    Label1->setBuddy(ed_FileNumber);
    btn_Ok = new QPushButton(QStringLiteral("Open"), this);
    btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
    // Open is the default, and Cancel and Help have autoDefault off. So Enter in the edit always
    // presses Open, never the button that last had focus.
    btn_Ok->setDefault(true);
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Cancel->setAutoDefault(false);
    btn_Help = new QPushButton(QStringLiteral("&Help"), this);
    btn_Help->setObjectName(QStringLiteral("btn_Help"));
    btn_Help->setAutoDefault(false);
    connect(btn_Ok, &QPushButton::clicked, this, &TDlg_OpenFile::btn_OkClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Help, &QPushButton::clicked, this, &TDlg_OpenFile::btn_HelpClick);

    auto* v = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(ed_FileNumber);
    v->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_Ok);
    buttons->addWidget(btn_Cancel);
    buttons->addWidget(btn_Help);
    v->addLayout(buttons);

    // FormCreate
    ed_FileNumber->setText(globals::SelectedNumber.trimmed());
    ed_FileNumber->selectAll();
    ed_FileNumber->setFocus();
}

void TDlg_OpenFile::btn_OkClick()
{
    // Stored untrimmed: " 123" typed reaches the caller as " 123".
    globals::SelectedNumber = ed_FileNumber->text();
    accept();
}

// SelectedNumber is left untouched here.
void TDlg_OpenFile::btn_HelpClick() { ShowHelpTopic(kHelpTopic); }

} // namespace qm
