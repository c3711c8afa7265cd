/*
 * Shows the audit of one letter generation: a read-only grid of audit lines beside the error text,
 * the letter's facts below, then Save, Cancel and Help. Save ends the dialog with ui::mrYes and
 * Cancel with Rejected. At the end of construction, the grid's minimum height and the dialog's
 * size are worked out from the row count and the room on the screen.
 */
#include "letters/letter_audit_dialog.h"

#include "platform/ui/help/html_help_api.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/grid_columns.h"
#include "platform/ui/screen_fit.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::trust {

namespace {

// Sets the object name and returns the same pointer, so a widget can be built, named and stored in
// one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TDlg_LetterAudit::TDlg_LetterAudit(const LetterAuditHeader& header, const QList<letters::AuditLine>& lines,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TDlg_LetterAudit"));
    setWindowTitle(QStringLiteral("Letter Generation Audit"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto* layout = new QVBoxLayout(this);
    // The captions of the old heading line, now the grid's own header so
    // each stands over its column.
    const QStringList captions =
        QStringLiteral(" File                               Field                             Data        "
                       "                    Status")
            .trimmed()
            .split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);

    // The caption literal, trimmed and split on runs of two or more blanks, gives "File", "Field",
    // "Data" and "Status", one for each of the four columns. At least one row is kept, so an empty
    // audit still shows a grid.
    sg_Audit = named(new QTableWidget(std::max<int>(1, int(lines.size())), 4, this), "sg_Audit");
    sg_Audit->setHorizontalHeaderLabels(captions);
    ui::fitColumnsAtFirstShow(sg_Audit);
    sg_Audit->verticalHeader()->hide();
    sg_Audit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg_Audit->setFont(fixed);
    for (int r = 0; r < lines.size(); ++r) {
        // Each line's cells fill its row from column 0 onward.
        const QStringList cells = letters::auditGridLine(lines[r]);
        for (int c = 0; c < cells.size(); ++c)
            sg_Audit->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // The lines and the error text side by side: a letter's dozen fields or
    // more and the place of each missing value both show whole on a laptop.
    auto* columns = new QHBoxLayout;
    // Stretch factors 3 and 2 give the grid three fifths of the width and the error text two
    // fifths.
    columns->addWidget(sg_Audit, 3);
    auto* errors = new QVBoxLayout;
    errors->addWidget(new QLabel(QStringLiteral("Error Description:"), this));
    mem_Errors = named(new QPlainTextEdit(letters::auditErrorDescription(lines), this), "mem_Errors");
    mem_Errors->setReadOnly(true);
    errors->addWidget(mem_Errors, 1);
    columns->addLayout(errors, 2);
    layout->addLayout(columns, 1);

    lbl_DocumentName = named(new QLabel(QStringLiteral("Document Name:  ") + header.letterName, this), "lbl_DocumentName");
    lbl_TemplateName =
        named(new QLabel(QStringLiteral("Template Name:    ") + header.templateFile, this), "lbl_TemplateName");
    lbl_TemplatePath =
        named(new QLabel(QStringLiteral("Template Path:      ") + header.templatePath, this), "lbl_TemplatePath");
    lbl_FieldsInDatabase = named(
        new QLabel(QStringLiteral("No. of letter fields in database:  ") + QString::number(header.varCount), this),
        "lbl_FieldsInDatabase");
    // The count found is the number of audit lines, set next to the header's count of fields in
    // the database.
    lbl_FieldsFound = named(
        new QLabel(QStringLiteral("No. of letter fields found:  ") + QString::number(lines.size()), this),
        "lbl_FieldsFound");
    // Two columns: the letter on the left, the counts on the right.
    auto* facts = new QGridLayout;
    // Column 0 takes all the spare width, which pushes the counts to the right.
    facts->addWidget(lbl_DocumentName, 0, 0);
    facts->addWidget(lbl_TemplateName, 1, 0);
    facts->addWidget(lbl_TemplatePath, 2, 0);
    facts->addWidget(lbl_FieldsInDatabase, 0, 1);
    facts->addWidget(lbl_FieldsFound, 1, 1);
    facts->setColumnStretch(0, 1);
    layout->addLayout(facts);

    btn_Save = named(new QPushButton(QStringLiteral("Save"), this), "btn_Save");
    btn_Save->setDefault(true);
    btn_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btn_Cancel");
    btn_Help = named(new QPushButton(QStringLiteral("Help"), this), "btn_Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_Save);
    buttons->addWidget(btn_Cancel);
    buttons->addWidget(btn_Help);
    layout->addLayout(buttons);

    // The caller tells Save apart by ui::mrYes, since Save does not end the dialog with Accepted.
    connect(btn_Save, &QPushButton::clicked, this, [this] { done(ui::mrYes); });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Help, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("Quillmar.chm::/chap04_2_6.htm")); });
    // Every line of the audit at once where the screen has room for it: a
    // letter has a dozen fields or more.
    constexpr int kWidth = 1000;
    // Fixed rows one font height plus 4 pixels tall. The minimum height fits the header, up to 20
    // rows, the frame and a scroll bar; with rows of 20 pixels, 25 lines reserve room for 20 of
    // them, or 400 pixels of rows.
    sg_Audit->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sg_Audit->verticalHeader()->setDefaultSectionSize(sg_Audit->fontMetrics().height() + 4);
    const int rows = std::min(sg_Audit->rowCount(), 20);
    sg_Audit->setMinimumHeight(sg_Audit->horizontalHeader()->sizeHint().height() +
                               rows * sg_Audit->verticalHeader()->defaultSectionSize() + 2 * sg_Audit->frameWidth() +
                               sg_Audit->horizontalScrollBar()->sizeHint().height());
    const int wanted = sizeHint().height();
    // When the screen gives less than the natural height, the grid's minimum shrinks by the
    // shortfall but never below 120. For example, wanting 700 and getting 600 takes 100 pixels off
    // the grid.
    const int height = ui::sizeOnScreen(parent, QSize(kWidth, wanted)).height();
    if (height < wanted)
        sg_Audit->setMinimumHeight(std::max(120, sg_Audit->minimumHeight() - (wanted - height)));
    resize(kWidth, height);
}

} // namespace qm::trust
