/*
 * Shows what the scan of one template found and lets the user store it as a precedent. The
 * constructor fills a three-column grid with one line per merged field, followed by one line per
 * text that is not merged. It also shows the scan's error text and reads the letter groups for the
 * group box in a short transaction. Save checks the import and asks or warns as the check decides.
 * It then copies the template file into the chosen group's folder, saves the precedent and closes
 * with ui::mrYes. Any step that fails or is declined leaves the dialog open, and Cancel only
 * rejects.
 */
#include "letters/template_audit_dialog.h"

#include "core/globals.h"
#include "engine/file_letters.h"
#include "engine/letter_creation.h"
#include "engine/letter_groups.h"
#include "engine/precedent_import.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/prompter.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/grid_columns.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm::trust {

using namespace letters;

namespace {

// Sets the object name and hands the widget back, so a widget can be created, named and assigned
// in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Builds a named line edit that only displays its text; the form's path and count boxes use it.
QLineEdit* readOnlyEdit(const QString& text, const char* name, QWidget* parent)
{
    auto* e = named(new QLineEdit(text, parent), name);
    e->setReadOnly(true);
    return e;
}

} // namespace

TDlg_TemplateAudit::TDlg_TemplateAudit(db::ConnectionPtr conn, const TemplateScan& scan, const QString& templateFile,
                                       const QString& group, QWidget* parent)
    : QDialog(parent), m_conn(std::move(conn)), m_scan(scan), m_templateFile(templateFile)
{
    setObjectName(QStringLiteral("TDlg_TemplateAudit"));
    setWindowTitle(QStringLiteral("Template Import Audit"));
    // These flags leave out the title bar's close button, so the dialog ends only through Save,
    // Cancel or the Escape key, which QDialog turns into reject.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const TemplateFileName file = splitTemplatePath(templateFile);

    auto* layout = new QVBoxLayout(this);
    // The captions of the old heading line, now the grid's own header so
    // each stands over its column.
    const QStringList captions =
        QStringLiteral(" Template Field                         File                        "
                       "                    Data                     ")
            .trimmed()
            .split(QRegularExpression(QStringLiteral("\\s{2,}")), Qt::SkipEmptyParts);
    // The row count is the merged entries plus the unmerged texts, so the fill loop below has a
    // row for every line it writes.
    sg_Audit = named(new QTableWidget(int(scan.entries.size() + scan.notMerged.size()), 3, this), "sg_Audit");
    // The header text is trimmed and split on runs of two or more spaces, so "Template Field"
    // keeps its single inner space and the split yields exactly three captions: Template Field,
    // File and Data.
    sg_Audit->setHorizontalHeaderLabels(captions);
    ui::fitColumnsAtFirstShow(sg_Audit);
    sg_Audit->verticalHeader()->hide();
    sg_Audit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg_Audit->setFont(fixed);
    // The fields that are merged, then those that are not (headers, footers,
    // text boxes), so the office sees them before relying on the template.
    QList<QStringList> lines;
    for (const TemplateAuditEntry& e : scan.entries)
        lines.append(templateAuditGridLine(e));
    for (const QString& text : scan.notMerged)
        lines.append(templateAuditNotMergedLine(text));
    for (int r = 0; r < lines.size(); ++r)
        for (int c = 0; c < lines[r].size(); ++c)
            sg_Audit->setItem(r, c, new QTableWidgetItem(lines[r][c]));
    layout->addWidget(sg_Audit, 1);

    layout->addWidget(new QLabel(QStringLiteral("Error Description:"), this));
    // The scan's error text is shown read-only, capped at 80 pixels high so the grid keeps most of
    // the room.
    mem_Errors = named(new QPlainTextEdit(templateAuditErrorText(scan), this), "mem_Errors");
    mem_Errors->setReadOnly(true);
    mem_Errors->setMaximumHeight(80);
    layout->addWidget(mem_Errors);

    auto* form = new QFormLayout;
    // The letter name starts as the name split from the template's path and stays editable, up to
    // 100 characters.
    edt_LetterName = named(new QLineEdit(file.name, this), "edt_LetterName");
    edt_LetterName->setMaxLength(100);
    edt_TemplateName = readOnlyEdit(file.storedName, "edt_TemplateName", this);
    edt_TemplatePath = readOnlyEdit(QDir::toNativeSeparators(file.folder), "edt_TemplatePath", this);
    edt_FieldsFound = readOnlyEdit(QString::number(scan.fieldCount()), "edt_FieldsFound", this);
    edt_FieldsSkipped = readOnlyEdit(QString::number(scan.skipCount), "edt_FieldsSkipped", this);
    dbl_Group = named(new QComboBox(this), "dbl_Group");
    {
        // The groups are read in a read-committed transaction of their own on the dialog's
        // connection, committed before the dialog is shown.
        db::Transaction tx(m_conn, db::TxKind::ReadCommitted);
        for (const LetterGroupRow& g : readLetterGroups(tx))
            dbl_Group->addItem(g.name);
        tx.commit();
    }
    // findText gives -1 when the preset group is empty or not in the list. That leaves the box
    // with no current group, and Save then passes an empty group name to the check.
    dbl_Group->setCurrentIndex(dbl_Group->findText(group));
    form->addRow(QStringLiteral("Letter Name"), edt_LetterName);
    form->addRow(QStringLiteral("Template Name"), edt_TemplateName);
    form->addRow(QStringLiteral("Template Path"), edt_TemplatePath);
    form->addRow(QStringLiteral("Fields found"), edt_FieldsFound);
    form->addRow(QStringLiteral("Skipped Fields"), edt_FieldsSkipped);
    form->addRow(QStringLiteral("Group Name"), dbl_Group);
    layout->addLayout(form);

    btn_AcceptSave = named(new QPushButton(QStringLiteral("Save"), this), "btn_AcceptSave");
    // As the default button, Save runs when Enter is pressed in the letter name.
    btn_AcceptSave->setDefault(true);
    btn_Cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "btn_Cancel");
    btn_Help = named(new QPushButton(QStringLiteral("Help"), this), "btn_Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btn_AcceptSave, btn_Cancel, btn_Help})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(btn_AcceptSave, &QPushButton::clicked, this, &TDlg_TemplateAudit::save);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("Quillmar.chm::/TemplateImportAudit.htm")); });
    resize(760, 520);
}

// The template goes where letter creation opens it: the group's folder
// under the templates folder, under its stored template name.
bool TDlg_TemplateAudit::placeInGroupFolder(const QString& group, const QString& templateName)
{
    // The group's folder is read and its transaction committed before any file is touched.
    Prompter& prompter = Prompter::instance();
    db::Transaction tx(m_conn, db::TxKind::ReadCommitted);
    const auto folder = readGroupFolder(tx, group);
    tx.commit();
    // This Precedent carries only the template name, the group and its folder, so
    // localTemplatePath can work out where letter creation will look for the file.
    const Precedent precedent{0, templateName, templateName, 0, group, folder.value_or(QString())};
    // A group with no folder, or one that isTemplateSubfolder rejects, gets no target. The same
    // happens when localTemplatePath itself yields none. Each of these cases reports the folder
    // and stops.
    const auto target = folder && isTemplateSubfolder(*folder)
                            ? localTemplatePath(PathMapping::fromWorkstationIni(), globals::TemplateDir, precedent)
                            : std::nullopt;
    if (!target) {
        prompter.error(QStringLiteral("The folder of the Template Group \"") + group +
                       QStringLiteral("\" is not inside the templates folder: ") + folder.value_or(QString()));
        return false;
    }
    // The first placement passes false. When it answers Ask, a yes repeats it with true, and a no
    // stops the save without a message.
    Decision placed = placeTemplate(m_templateFile, *target, false);
    if (placed.kind == Decision::Kind::Ask) {
        if (!prompter.confirm(placed.text))
            return false;
        placed = placeTemplate(m_templateFile, *target, true);
    }
    // Any result other than done from either attempt is shown as an error, and the precedent is
    // not saved.
    if (!placed.isDone()) {
        prompter.error(placed.text);
        return false;
    }
    return true;
}

void TDlg_TemplateAudit::save()
{
    Prompter& prompter = Prompter::instance();
    try {
        // The letter name is trimmed; the template name and group are taken as shown.
        const PrecedentImport import{edt_LetterName->text().trimmed(), edt_TemplateName->text(),
                                     dbl_Group->currentText(), m_scan};
        // The check runs in a snapshot transaction that is committed before any prompt is shown.
        db::Transaction tx(m_conn, db::TxKind::Snapshot);
        const Decision checked = checkPrecedentImport(tx, import);
        tx.commit();
        // An Ask result goes on only when confirmed, Refused and Failed stop with a warning, and
        // any other kind goes on to placement.
        if (checked.kind == Decision::Kind::Ask && !prompter.confirm(checked.text))
            return;
        if (checked.kind == Decision::Kind::Refused || checked.kind == Decision::Kind::Failed) {
            prompter.warning(checked.text);
            return;
        }
        // The file is placed before the precedent is written, so a failed or declined placement
        // leaves the database unchanged.
        if (!placeInGroupFolder(import.group, import.templateName))
            return;
        // m_saved is filled here, and savedLetterNumber reports it once the dialog has closed with
        // mrYes.
        const Decision saved = savePrecedentImport(tx, import, &m_saved);
        if (!saved.isDone()) {
            prompter.error(saved.text);
            return;
        }
        done(ui::mrYes);
    } catch (const std::exception& e) {
        prompter.error(db::errorText(e));
    }
}

} // namespace qm::trust
