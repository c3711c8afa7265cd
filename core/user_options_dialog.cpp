/*
 * Builds a four-tab dialog of this workstation's local options, fills it from
 * settings::readUserOptions and writes it back on Save. The constructor creates every widget,
 * calls showOptions, then picks the opening page. showOptions and gathered map the same fields in
 * opposite directions, and btn_SaveClick writes and applies the result of gathered. Each radio
 * pair lives in a QButtonGroup built by pairOf, and showPair relies on that group existing. Index
 * 0 of the agenda user combo is a placeholder that both mapping methods treat as "no user".
 */
#include "core/user_options_dialog.h"

#include "platform/ui/screen_fit.h"

#include "engine/user_accounts.h"

#include "core/ini_settings.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/report/report_output.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm {

namespace {

// Placeholder kept at index 0 of cbo_AgendaUser: showOptions maps an empty saved user to it, and
// gathered maps it back to an empty string, so this caption is never saved.
const QString kSelectUser = QStringLiteral("(Select User)");

// Two radio buttons of which at most one is on; both may be off, as a new
// INI file leaves the start-up pair.
QButtonGroup* pairOf(QRadioButton* a, QRadioButton* b)
{
    // Parented to the buttons' parent so the group is freed with its group box; callers drop the
    // returned pointer and reach the group later through QRadioButton::group().
    auto* g = new QButtonGroup(a->parent());
    g->addButton(a);
    g->addButton(b);
    return g;
}

// Each key ticks its button in turn and a ticked button unticks its partner,
// so when both keys are true the later one decides.
void showPair(QRadioButton* first, bool firstOn, QRadioButton* second, bool secondOn)
{
    // Precondition: `first` was paired by pairOf, otherwise group() returns null.
    QButtonGroup* g = first->group();
    // In an exclusive group the checked button cannot be unticked with setChecked(false), so
    // exclusivity is lifted to allow the both-off state.
    g->setExclusive(false);
    // Example: firstOn true and secondOn true gives first off and second on; both false leaves
    // both off.
    first->setChecked(firstOn && !secondOn);
    second->setChecked(secondOn);
    // Restored so user clicks switch between the two as usual; once one is ticked the user cannot
    // return the pair to both-off.
    g->setExclusive(true);
}

// Radio with caption and object name, parented to the group box it is laid out in.
QRadioButton* radio(const QString& caption, const QString& name, QWidget* parent)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    return r;
}

} // namespace

// Topic passed to ShowHelpTopic by btn_HelpClick.
const QString TDlg_UserOptions::kHelpTopic = QStringLiteral("Quillmar.chm::/User_Options.htm");

TDlg_UserOptions::TDlg_UserOptions(db::ConnectionPtr conn, const QString& page, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_UserOptions"));
    setWindowTitle(QStringLiteral("Local User Options"));
    ts_UserOptions = new QTabWidget(this);
    ts_UserOptions->setObjectName(QStringLiteral("ts_UserOptions"));
    ui::keepEveryTabInSight(ts_UserOptions);

    ts_DisplayOptions = new QWidget;
    ts_DisplayOptions->setObjectName(QStringLiteral("ts_DisplayOptions"));
    {
        auto* v = new QVBoxLayout(ts_DisplayOptions);
        auto* form = new QFormLayout;
        se_WordZoomFactor = new QSpinBox(ts_DisplayOptions);
        se_WordZoomFactor->setObjectName(QStringLiteral("se_WordZoomFactor"));
        // QSpinBox clamps out-of-range values, so an INI value outside 10..500 is shown clamped
        // and is saved clamped by gathered.
        se_WordZoomFactor->setRange(10, 500);
        form->addRow(QStringLiteral("Word Zoom Factor"), se_WordZoomFactor);
        v->addLayout(form);
        auto* startup = new QGroupBox(QStringLiteral(" Display at Startup "), ts_DisplayOptions);
        auto* sv = new QVBoxLayout(startup);
        rb_DisplayFileSearch =
            radio(QStringLiteral("Display File search"), QStringLiteral("rb_DisplayFileSearch"), startup);
        rb_DisplayDailyAgenda =
            radio(QStringLiteral("Display Daily Agenda"), QStringLiteral("rb_DisplayDailyAgenda"), startup);
        // The group is owned by the startup group box, the radios' parent.
        pairOf(rb_DisplayFileSearch, rb_DisplayDailyAgenda);
        sv->addWidget(rb_DisplayFileSearch);
        sv->addWidget(rb_DisplayDailyAgenda);
        v->addWidget(startup);
        cb_ShowFileOpenTime = new QCheckBox(QStringLiteral("Display time taken to open files"), ts_DisplayOptions);
        cb_ShowFileOpenTime->setObjectName(QStringLiteral("cb_ShowFileOpenTime"));
        v->addWidget(cb_ShowFileOpenTime);
        v->addStretch();
    }
    ts_UserOptions->addTab(ts_DisplayOptions, QStringLiteral("Display Options"));

    ts_LocalPrinters = new QWidget;
    ts_LocalPrinters->setObjectName(QStringLiteral("ts_LocalPrinters"));
    {
        auto* v = new QVBoxLayout(ts_LocalPrinters);
        auto* grid = new QGridLayout;
        // Read once and shared by all five printer combos.
        const QStringList available = report::availablePrinters();
        // Each row drives one pass of the loop below, which stores the new widgets into the member
        // pointers through `e` and `c`, so every printer member is set before showOptions runs.
        const struct {
            const char* caption;
            const char* edit;
            const char* combo;
            QLineEdit** e;
            QComboBox** c;
        } printers[] = {
            {"Letter Printer", "ed_LetterPrinter", "prtcbo_Letter", &ed_LetterPrinter, &prtcbo_Letter},
            {"Cheque Printer", "ed_ChequePrinter", "prtcbo_Cheque", &ed_ChequePrinter, &prtcbo_Cheque},
            {"Receipt Printer", "ed_ReceiptPrinter", "prtcbo_Receipt", &ed_ReceiptPrinter, &prtcbo_Receipt},
            {"Fax Printer", "ed_FaxPrinter", "prtcbo_Fax", &ed_FaxPrinter, &prtcbo_Fax},
            {"Report Printer", "ed_ReportPrinter", "prtcbo_Report", &ed_ReportPrinter, &prtcbo_Report},
        };
        int r = 0;
        for (const auto& p : printers) {
            auto* e = new QLineEdit(ts_LocalPrinters);
            e->setObjectName(QLatin1String(p.edit));
            auto* c = new QComboBox(ts_LocalPrinters);
            c->setObjectName(QLatin1String(p.combo));
            c->addItems(available);
            // No selection, so the combo stays blank; the line edit holds the saved name, which
            // need not be in the list.
            c->setCurrentIndex(-1);
            // activated fires only on a user pick, not on setCurrentIndex, so only a pick
            // overwrites the edit; gathered reads the edits and never the combos.
            connect(c, &QComboBox::activated, e, [e, c] { e->setText(c->currentText()); });
            *p.e = e;
            *p.c = c;
            // Row `r` holds label, edit and combo in columns 0, 1 and 2.
            grid->addWidget(new QLabel(QLatin1String(p.caption), ts_LocalPrinters), r, 0);
            grid->addWidget(e, r, 1);
            grid->addWidget(c, r, 2);
            ++r;
        }
        v->addLayout(grid);
        cb_DisableChequePrinting =
            new QCheckBox(QStringLiteral("Disable Cheque Printing from this workstation"), ts_LocalPrinters);
        cb_DisableChequePrinting->setObjectName(QStringLiteral("cb_DisableChequePrinting"));
        v->addWidget(cb_DisableChequePrinting);
        v->addStretch();
    }
    ts_UserOptions->addTab(ts_LocalPrinters, QStringLiteral("Local Printers"));

    ts_ControlOptions = new QWidget;
    ts_ControlOptions->setObjectName(QStringLiteral("ts_ControlOptions"));
    {
        auto* form = new QFormLayout(ts_ControlOptions);
        ed_TemplateDir = new QLineEdit(ts_ControlOptions);
        ed_TemplateDir->setObjectName(QStringLiteral("ed_TemplateDir"));
        ed_ReportsDir = new QLineEdit(ts_ControlOptions);
        ed_ReportsDir->setObjectName(QStringLiteral("ed_ReportsDir"));
        form->addRow(QStringLiteral("Template Directory"), ed_TemplateDir);
        form->addRow(QStringLiteral("Reports Directory"), ed_ReportsDir);
    }
    ts_UserOptions->addTab(ts_ControlOptions, QStringLiteral("Control Options"));

    ts_AgendaOptions = new QWidget;
    ts_AgendaOptions->setObjectName(QStringLiteral("ts_AgendaOptions"));
    {
        auto* v = new QVBoxLayout(ts_AgendaOptions);
        auto* display = new QGroupBox(QStringLiteral(" Agenda Display Options "), ts_AgendaOptions);
        auto* dv = new QVBoxLayout(display);
        rb_AgendaNotComplete = radio(QStringLiteral("Display all entries not complete"),
                                     QStringLiteral("rb_AgendaNotComplete"), display);
        rb_AgendaRegardless = radio(QStringLiteral("Display all regardless of completion"),
                                    QStringLiteral("rb_AgendaRegardless"), display);
        pairOf(rb_AgendaNotComplete, rb_AgendaRegardless);
        dv->addWidget(rb_AgendaNotComplete);
        dv->addWidget(rb_AgendaRegardless);
        v->addWidget(display);
        auto* users = new QGroupBox(QStringLiteral(" Agenda User Filter Options"), ts_AgendaOptions);
        auto* uv = new QVBoxLayout(users);
        rb_AllAgendaUsers = radio(QStringLiteral("Display all entries for all users"),
                                  QStringLiteral("rb_AllAgendaUsers"), users);
        rb_SpecificAgendaUser =
            radio(QStringLiteral("Select a specific user"), QStringLiteral("rb_SpecificAgendaUser"), users);
        pairOf(rb_AllAgendaUsers, rb_SpecificAgendaUser);
        cbo_AgendaUser = new QComboBox(users);
        cbo_AgendaUser->setObjectName(QStringLiteral("cbo_AgendaUser"));
        cbo_AgendaUser->addItem(kSelectUser);
        // Without a connection the combo holds only the placeholder, so a saved user is not found,
        // shows as the placeholder and is saved back as empty.
        if (conn) {
            // Read-only transaction, committed once the names are listed; each user's `first` is
            // the entry added.
            db::Transaction tx(conn, db::TxKind::ReadOnly);
            for (const auto& user : trust::listUsers(tx))
                cbo_AgendaUser->addItem(user.first);
            tx.commit();
        }
        cb_ApplyAgendaFilter = new QCheckBox(QStringLiteral("Apply user filter"), users);
        cb_ApplyAgendaFilter->setObjectName(QStringLiteral("cb_ApplyAgendaFilter"));
        uv->addWidget(rb_AllAgendaUsers);
        uv->addWidget(rb_SpecificAgendaUser);
        uv->addWidget(cbo_AgendaUser);
        uv->addWidget(cb_ApplyAgendaFilter);
        v->addWidget(users);
        v->addStretch();
    }
    ts_UserOptions->addTab(ts_AgendaOptions, QStringLiteral("Agenda Options"));

    btn_Save = new QPushButton(QStringLiteral("       &Save"), this);
    btn_Save->setObjectName(QStringLiteral("btn_Save"));
    btn_Cancel = new QPushButton(QStringLiteral("&Exit"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Help = new QPushButton(QStringLiteral("Help"), this);
    btn_Help->setObjectName(QStringLiteral("btn_Help"));
    // With autoDefault off, Enter in a field presses none of these buttons.
    for (QPushButton* b : {btn_Save, btn_Cancel, btn_Help})
        b->setAutoDefault(false);
    connect(btn_Save, &QPushButton::clicked, this, &TDlg_UserOptions::btn_SaveClick);
    // Exit is the only button that closes the dialog; Save leaves it open.
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Help, &QPushButton::clicked, this, &TDlg_UserOptions::btn_HelpClick);

    auto* v = new QVBoxLayout(this);
    v->addWidget(ts_UserOptions);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btn_Save);
    row->addWidget(btn_Cancel);
    row->addWidget(btn_Help);
    v->addLayout(row);

    // FormCreate
    showOptions(settings::readUserOptions());
    // Local Printers is the page shown when `page` is empty or matches no tab.
    ts_UserOptions->setCurrentWidget(ts_LocalPrinters);
    // `page` may match a tab's object name or its caption; if several tabs match, the last one
    // wins.
    for (int i = 0; i < ts_UserOptions->count(); ++i)
        if (!page.isEmpty() &&
            (ts_UserOptions->widget(i)->objectName() == page || ts_UserOptions->tabText(i) == page))
            ts_UserOptions->setCurrentIndex(i);
}

// Fills every widget from `o`; called once, by the constructor.
void TDlg_UserOptions::showOptions(const settings::UserOptions& o)
{
    showPair(rb_DisplayFileSearch, o.displayFileSearchAtStartUp, rb_DisplayDailyAgenda, o.displayDailyAgendaAtStartUp);
    cb_DisableChequePrinting->setChecked(o.disableChequePrinting);
    cb_ShowFileOpenTime->setChecked(o.showFileOpenTime);
    se_WordZoomFactor->setValue(o.wordZoomFactor);
    ed_LetterPrinter->setText(o.letterPrinter);
    ed_ChequePrinter->setText(o.chequePrinter);
    ed_ReceiptPrinter->setText(o.receiptPrinter);
    ed_FaxPrinter->setText(o.faxPrinter);
    ed_ReportPrinter->setText(o.reportPrinter);
    ed_TemplateDir->setText(o.templateDir);
    ed_ReportsDir->setText(o.reportsDir);
    showPair(rb_AgendaNotComplete, o.displayAgendaNotComplete, rb_AgendaRegardless, o.displayAgendaRegardless);
    showPair(rb_AllAgendaUsers, o.displayAllAgendaUsers, rb_SpecificAgendaUser, o.displaySpecificAgendaUser);
    // findText gives -1 for a name not in the list, and std::max turns that into the placeholder.
    // Example: a saved user absent from the database shows index 0 and is later saved as empty.
    const int user = o.selectAgendaUser.isEmpty() ? 0 : cbo_AgendaUser->findText(o.selectAgendaUser);
    cbo_AgendaUser->setCurrentIndex(std::max(0, user));
    cb_ApplyAgendaFilter->setChecked(o.applyAgendaFilter);
}

// Inverse of showOptions; a radio pair the user never ticked is saved with both keys false.
settings::UserOptions TDlg_UserOptions::gathered() const
{
    settings::UserOptions o;
    o.displayFileSearchAtStartUp = rb_DisplayFileSearch->isChecked();
    o.displayDailyAgendaAtStartUp = rb_DisplayDailyAgenda->isChecked();
    o.disableChequePrinting = cb_DisableChequePrinting->isChecked();
    o.showFileOpenTime = cb_ShowFileOpenTime->isChecked();
    o.wordZoomFactor = se_WordZoomFactor->value();
    o.letterPrinter = ed_LetterPrinter->text();
    o.chequePrinter = ed_ChequePrinter->text();
    o.receiptPrinter = ed_ReceiptPrinter->text();
    o.faxPrinter = ed_FaxPrinter->text();
    o.reportPrinter = ed_ReportPrinter->text();
    o.templateDir = ed_TemplateDir->text();
    o.reportsDir = ed_ReportsDir->text();
    o.displayAgendaNotComplete = rb_AgendaNotComplete->isChecked();
    o.displayAgendaRegardless = rb_AgendaRegardless->isChecked();
    o.displayAllAgendaUsers = rb_AllAgendaUsers->isChecked();
    o.displaySpecificAgendaUser = rb_SpecificAgendaUser->isChecked();
    // Index 0 is the placeholder, so it is saved as an empty string.
    o.selectAgendaUser = cbo_AgendaUser->currentIndex() > 0 ? cbo_AgendaUser->currentText() : QString();
    o.applyAgendaFilter = cb_ApplyAgendaFilter->isChecked();
    return o;
}

// Writes to the INI first, then applies the same values to the running program; the dialog stays
// open.
void TDlg_UserOptions::btn_SaveClick()
{
    const settings::UserOptions o = gathered();
    settings::writeUserOptions(o);
    settings::applyUserOptions(o);
}

void TDlg_UserOptions::btn_HelpClick() { ShowHelpTopic(kHelpTopic); }

void TDlg_UserOptions::keyPressEvent(QKeyEvent* e)
{
    // A plain Escape clicks Save, which runs btn_SaveClick through the clicked signal, instead of
    // QDialog's reject; Escape with modifiers and every other key go to QDialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        btn_Save->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace qm
