/*
 * Builds the fixed-size pick list of postcode candidates and turns a selection back into its
 * stored row. addCandidate appends to m_rows and to ListBox1 together, so list row n always shows
 * m_rows[n]. ListBox1DblClick maps the current row to that entry, copies it to m_chosen and to
 * transaction::PostcodeResult, then accepts; New closes with result 2 and Cancel rejects.
 */
#include "files/postcode_dialog.h"

#include "core/transaction_state.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/text/format.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

TDlg_Postcode::TDlg_Postcode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_Postcode"));
    setWindowTitle(QStringLiteral("Postcode Selection"));
    setFixedSize(479, 214);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    ListBox1->setFont(mono); // the lines are laid out in columns

    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setDefault(true);
    btn_New = new QPushButton(QStringLiteral("New"), this);
    btn_New->setObjectName(QStringLiteral("btn_New"));
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    Button1 = new QPushButton(QStringLiteral("Help"), this);
    Button1->setObjectName(QStringLiteral("Button1"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_OK);
    buttons->addWidget(btn_New);
    buttons->addWidget(btn_Cancel);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);

    connect(btn_OK, &QPushButton::clicked, this, &TDlg_Postcode::ListBox1DblClick);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    // Result 2 is kept apart from Rejected (0) and Accepted (1), so the caller can leave its texts
    // alone.
    connect(btn_New, &QPushButton::clicked, this, [this] { done(New); });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, &TDlg_Postcode::HelpBtnClick);
}

QString TDlg_Postcode::candidateLine(const PostcodeRow& row)
{
    // printf-style padding and truncation: postcode "3000", suburb "CARLTON", state "VIC" give
    // "3000" padded to 12, two blanks, "CARLTON" padded to 25, two blanks, "VIC". A postcode of 14
    // characters shows only its first 12.
    return text::Format(QStringLiteral("%-12.12s"), {row.postcode.trimmed()}) + QStringLiteral("  ") +
           text::Format(QStringLiteral("%-25.25s"), {row.suburb.trimmed()}) + QStringLiteral("  ") +
           row.state.trimmed();
}

void TDlg_Postcode::addCandidate(const PostcodeRow& row)
{
    m_rows.push_back(row);
    ListBox1->addItem(candidateLine(row));
}

void TDlg_Postcode::ListBox1DblClick()
{
    const int line = ListBox1->currentRow();
    // The selection is checked as well as currentRow, because a current row can remain after the
    // selection is cleared; the bounds keep the index inside m_rows.
    if (line < 0 || line >= candidateCount() || ListBox1->selectedItems().isEmpty()) {
        reject();
        return;
    }
    m_chosen = m_rows[static_cast<size_t>(line)];
    transaction::PostcodeResult = QStringList{m_chosen.postcode, m_chosen.suburb, m_chosen.state};
    accept();
}

void TDlg_Postcode::HelpBtnClick() { ShowHelpTopic(QStringLiteral("Quillmar.chm::/chap04_2_1.htm")); }

} // namespace qm
