/*
 * Builds the Template Maintenance window with four tabs: a wizard that links template files as
 * precedents, letter groups, the precedents of one group, and a printed list of the fields
 * templates may use. Every database read and write goes through one read-committed transaction,
 * m_tx, held for the window's life. Each read is followed by a commit, and each write runs through
 * write(), which commits on success and rolls back otherwise. The wizard steps through a stack of
 * pages indexed by WizardPage, then scans the ticked templates one by one and opens the import
 * audit for each. Group and precedent edits switch their tab into an editing mode that locks the
 * list until Save or Cancel.
 */
#include "letters/template_db_form.h"

#include "platform/ui/screen_fit.h"
#include "platform/ui/workspace_frames.h"

#include "core/globals.h"
#include "engine/file_letters.h"
#include "engine/letter_creation.h"
#include "engine/template_field_scan.h"
#include "platform/ini/path_mapping.h"
#include "platform/print/print_job_sink.h"
#include "platform/seams/prompter.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/report/report_renderer.h"
#include "letters/template_audit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QTabBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qm::trust {

using namespace letters;

namespace {

// This is the placeholder both group boxes show while no group is current, that is while their
// index is -1.
const QString kNoGroup = QStringLiteral("(Select a Template Group)");
const QString kWizardHelp = QStringLiteral("Quillmar.chm::/chap10_2_1.htm");

// Sets the object name and hands the widget back, so a widget can be created, named and assigned
// in one expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Builds a read-only text block for the explanatory texts on the wizard and print pages.
QPlainTextEdit* memo(const QString& text, QWidget* parent)
{
    auto* m = new QPlainTextEdit(text, parent);
    m->setReadOnly(true);
    return m;
}

// The templates folder on this workstation; empty when it is not mapped.
QString localTemplateDir()
{
    // An unmapped folder gives an empty string. selectDirectory then leaves the folder box empty,
    // selectTemplate opens its dialog with no start folder, and saveGroup skips making a changed
    // folder.
    return PathMapping::fromWorkstationIni().toLocal(globals::TemplateDir).value_or(QString());
}

// The buttons of a page in rows of `perRow`: one row of seven would make the
// window wider than its bound of 485 pixels.
QGridLayout* buttonRows(std::initializer_list<QPushButton*> buttons, int perRow)
{
    // Buttons fill rows left to right, wrapping after perRow. For example, the groups page's seven
    // buttons with perRow 4 become a row of four and a row of three, and the templates page's six
    // with perRow 3 become two rows of three.
    auto* grid = new QGridLayout;
    int i = 0;
    for (QPushButton* b : buttons) {
        grid->addWidget(b, i / perRow, i % perRow);
        ++i;
    }
    return grid;
}

// Labels over their boxes when the page is too narrow for both side by side.
QFormLayout* narrowForm()
{
    auto* form = new QFormLayout;
    // WrapLongRows puts a label above its box when the two do not fit side by side.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    return form;
}

// The object name is what showPage matches for the tabs, and it names the wizard's stacked pages.
QWidget* namedPage(const char* name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    return page;
}

} // namespace

// m_tx is opened in the initializer list because the build functions' later callers, reloadGroups
// and chooseGroup, read through it before the window is shown.
Tfrm_TemplateDB::Tfrm_TemplateDB(db::ConnectionPtr conn, office::OfficeService& office, print::PrintJobSink& sink,
                                 QWidget* parent)
    : QWidget(parent), m_conn(std::move(conn)), m_office(office), m_sink(sink),
      m_tx(std::make_unique<db::Transaction>(m_conn, db::TxKind::ReadCommitted))
{
    setObjectName(QStringLiteral("Tfrm_TemplateDB"));
    setWindowTitle(QStringLiteral("Template Maintenance"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2); // the whole 485 pixels for the pages and their tabs
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    // Four tabs in 485 pixels: their captions a little smaller than the
    // pages' text, every one of them whole and in sight.
    {
        QFont tabs = PageControl1->tabBar()->font();
        // For example, a 9-point tab font becomes 8.1 points.
        tabs.setPointSizeF(tabs.pointSizeF() * 0.9);
        PageControl1->tabBar()->setFont(tabs);
    }
    ui::keepEveryTabInSight(PageControl1);
    PageControl1->addTab(buildWizard(), QStringLiteral("Template Wizard"));
    PageControl1->addTab(buildGroups(), QStringLiteral("Template Groups"));
    PageControl1->addTab(buildTemplates(), QStringLiteral("Templates"));
    PageControl1->addTab(buildPrintFields(), QStringLiteral("Print Template Fields"));
    layout->addWidget(PageControl1);

    // reloadGroups refills both group boxes, so it must run after all four tabs exist. Choosing
    // the first group, or none when there are no groups, fills the Templates tab.
    reloadGroups();
    chooseGroup(m_groups.isEmpty() ? QString() : m_groups.first().name);
    moveTo(WizardPage::TheProcess);
    // moveTo set the buttons from wizardButtons; the opening set then overrides Back, Again and
    // Next for the first page as first shown.
    const WizardButtons opening = wizardOpeningButtons();
    btn_Back->setEnabled(opening.back);
    btn_Again->setEnabled(opening.again);
    btn_Next->setEnabled(opening.next);
    // The workspace would grow a window with lists to half its width.
    setProperty(ui::kOpeningBoundProperty, QSize(485, 415));
    resize(sizeHint());
}

QSize Tfrm_TemplateDB::sizeHint() const
{
    // The workspace's frame around the window: its title bar and borders.
    const QSize frame(10, 34);
    // The bound less the frame, 485x415 minus 10x34, gives 475x381 for the window's inside, grown
    // in either dimension where the minimum size hint is larger.
    return (QSize(485, 415) - frame).expandedTo(minimumSizeHint());
}

Tfrm_TemplateDB::~Tfrm_TemplateDB()
{
    // Setting Stop ends a folder search that is still running; the shared transaction is then
    // rolled back without any error being reported.
    m_search.Stop = true;
    m_tx->rollbackQuietly();
}

void Tfrm_TemplateDB::showPage(const QString& page)
{
    // Pages are matched by the tab widget's object name: TemplateWizard, TemplateGroups, Templates
    // or PrintTemplateFields. An unknown or empty name opens the first tab.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == page) {
            PageControl1->setCurrentIndex(i);
            return;
        }
    PageControl1->setCurrentIndex(0);
}

WizardPage Tfrm_TemplateDB::wizardPage() const
{
    return m_page;
}

QPushButton* Tfrm_TemplateDB::exitButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = named(new QPushButton(caption, parent), name);
    // The window has WA_DeleteOnClose set, so an Exit button also deletes it.
    connect(b, &QPushButton::clicked, this, &QWidget::close);
    return b;
}

QPushButton* Tfrm_TemplateDB::helpButton(QWidget* parent, const char* name, const QString& topic)
{
    auto* b = named(new QPushButton(QStringLiteral("Help"), parent), name);
    // The topic is captured by value, so each button keeps its own page of the help.
    connect(b, &QPushButton::clicked, this, [topic] { ShowHelpTopic(topic); });
    return b;
}

// ---------------------------------------------------------------- wizard

QWidget* Tfrm_TemplateDB::buildWizard()
{
    // The pages are added to notebook1 in the order listed near the end of this method. moveTo
    // selects stack index int(page), so that order has to follow the order of the WizardPage
    // values.
    auto* tab = namedPage("TemplateWizard", this);
    auto* layout = new QVBoxLayout(tab);
    lbl_Header = named(new QLabel(tab), "lbl_Header");
    layout->addWidget(lbl_Header);
    notebook1 = named(new QStackedWidget(tab), "notebook1");
    layout->addWidget(notebook1, 1);

    auto* process = namedPage("TheProcess", notebook1);
    auto* pl = new QVBoxLayout(process);
    pl->addWidget(memo(QStringLiteral("The Letter Wizard links Word templates to Quillmar as precedents:\n"
                                      "1. Select a folder of templates, or single templates.\n"
                                      "2. The templates found are listed: untick any you do not want linked.\n"
                                      "3. Choose the Template Group the precedents belong to."),
                       process));
    pl->addWidget(memo(QStringLiteral("Linking reads every field of each template, analyses the field's text, "
                                      "matches it with the database's fields and saves the precedent. Fields "
                                      "without a match are saved as SKIP fields."),
                       process));

    auto* driveScan = namedPage("DriveScan", notebook1);
    auto* dl = new QVBoxLayout(driveScan);
    btn_SelectDirectory = named(new QPushButton(QStringLiteral("Select Directory"), driveScan), "btn_SelectDirectory");
    btn_SelectTemplate = named(new QPushButton(QStringLiteral("Select Word Template"), driveScan), "btn_SelectTemplate");
    dl->addWidget(btn_SelectDirectory);
    dl->addWidget(btn_SelectTemplate);
    dl->addStretch();

    auto* drives = namedPage("SelectDrives", notebook1);
    auto* sl = new QVBoxLayout(drives);
    auto* folderRow = new QHBoxLayout;
    DirectoryListBox1 = named(new QLineEdit(drives), "DirectoryListBox1");
    btn_BrowseFolder = named(new QPushButton(QStringLiteral("..."), drives), "btn_BrowseFolder");
    folderRow->addWidget(DirectoryListBox1, 1);
    folderRow->addWidget(btn_BrowseFolder);
    sl->addLayout(folderRow);
    btn_SelectAll = named(new QPushButton(QStringLiteral("Select all Templates in the Highlighted Directory"), drives),
                          "btn_SelectAll");
    sl->addWidget(btn_SelectAll);
    sl->addStretch();

    auto* templates = namedPage("SelectDatabases", notebook1);
    auto* tl = new QVBoxLayout(templates);
    GFXListBox3 = named(new QListWidget(templates), "GFXListBox3");
    btn_SelectTemplate2 =
        named(new QPushButton(QStringLiteral("Select Word Template"), templates), "btn_SelectTemplate2");
    // The second template button stays hidden until one template has been picked on its own; Again
    // hides it again.
    btn_SelectTemplate2->hide();
    tl->addWidget(GFXListBox3, 1);
    tl->addWidget(btn_SelectTemplate2);

    auto* groups = namedPage("GroupSelection", notebook1);
    auto* gl = new QVBoxLayout(groups);
    gl->addWidget(new QLabel(QStringLiteral("Available Groups"), groups));
    cbo_WizardGroup = named(new QComboBox(groups), "cbo_WizardGroup");
    cbo_WizardGroup->setPlaceholderText(kNoGroup);
    gl->addWidget(cbo_WizardGroup);
    gl->addStretch();

    auto* update = namedPage("BeginUpdate", notebook1);
    auto* ul = new QVBoxLayout(update);
    btn_BeginImport = named(new QPushButton(QStringLiteral("Begin Linking Process"), update), "btn_BeginImport");
    btn_StopImport = named(new QPushButton(QStringLiteral("Stop Linking"), update), "btn_StopImport");
    Gauge1 = named(new QProgressBar(update), "Gauge1");
    // The gauge stays disabled until linking reaches its first template.
    Gauge1->setEnabled(false);
    ul->addWidget(btn_BeginImport);
    ul->addWidget(btn_StopImport);
    ul->addWidget(Gauge1);
    ul->addStretch();

    auto* completed = namedPage("Completed", notebook1);
    auto* cl = new QVBoxLayout(completed);
    cl->addWidget(new QLabel(QStringLiteral("Wizard Template Link now complete!"), completed));
    cl->addStretch();

    for (QWidget* page : {process, driveScan, drives, templates, groups, update, completed})
        notebook1->addWidget(page);

    auto* buttons = new QHBoxLayout;
    btn_Exit = exitButton(tab, "btn_Exit", QStringLiteral("Exit"));
    btn_Back = named(new QPushButton(QStringLiteral("Back"), tab), "btn_Back");
    btn_Next = named(new QPushButton(QStringLiteral("Next"), tab), "btn_Next");
    btn_Again = named(new QPushButton(QStringLiteral("Again"), tab), "btn_Again");
    btn_WizardHelp = helpButton(tab, "btn_WizardHelp", kWizardHelp);
    for (QPushButton* b : {btn_Exit, btn_Back, btn_Next, btn_Again, btn_WizardHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // Next and Back ask wizardNext and wizardBack for the neighbour of the page in m_page, so
    // m_page must always match the page shown.
    connect(btn_Next, &QPushButton::clicked, this, [this] { moveTo(wizardNext(m_page)); });
    connect(btn_Back, &QPushButton::clicked, this, [this] { moveTo(wizardBack(m_page)); });
    // Again empties the template list before restarting, so a second run links only what is chosen
    // afresh.
    connect(btn_Again, &QPushButton::clicked, this, [this] {
        GFXListBox3->clear();
        btn_SelectTemplate2->hide();
        moveTo(wizardAgain());
    });
    connect(btn_SelectDirectory, &QPushButton::clicked, this, &Tfrm_TemplateDB::selectDirectory);
    connect(btn_SelectTemplate, &QPushButton::clicked, this, &Tfrm_TemplateDB::selectTemplate);
    connect(btn_SelectTemplate2, &QPushButton::clicked, this, &Tfrm_TemplateDB::selectTemplate);
    connect(btn_BrowseFolder, &QPushButton::clicked, this, [this] {
        const QString folder = Prompter::instance().directory(QStringLiteral("Select Directory"),
                                                              DirectoryListBox1->text());
        // An empty answer, as from a cancelled dialog, keeps the folder that was typed.
        if (!folder.isEmpty())
            DirectoryListBox1->setText(folder);
    });
    connect(btn_SelectAll, &QPushButton::clicked, this, &Tfrm_TemplateDB::selectAllInFolder);
    // activated fires only on a user's choice. reloadGroups and chooseGroup set the index
    // themselves without re-entering chooseGroup.
    connect(cbo_WizardGroup, &QComboBox::activated, this,
            [this] { chooseGroup(cbo_WizardGroup->currentText()); });
    connect(btn_BeginImport, &QPushButton::clicked, this, &Tfrm_TemplateDB::beginLinking);
    // Stop only raises a flag; askStop, polled by the folder search and the linking loop, turns it
    // into a question.
    connect(btn_StopImport, &QPushButton::clicked, this, [this] { m_stopRequest = true; });
    return tab;
}

void Tfrm_TemplateDB::moveTo(WizardPage page)
{
    // m_page is stored first because the wizardNext and wizardBack handlers read it.
    m_page = page;
    notebook1->setCurrentIndex(int(page));
    const WizardButtons b = wizardButtons(page);
    btn_Back->setEnabled(b.back);
    btn_Next->setEnabled(b.next);
    btn_Again->setEnabled(b.again);
    btn_Exit->setText(b.exitCaption);
    lbl_Header->setText(b.header);
    // Each visit to BeginUpdate starts with Begin visible and Stop hidden, whatever the last run
    // left.
    if (page == WizardPage::BeginUpdate) {
        btn_BeginImport->show();
        btn_StopImport->hide();
    }
}

void Tfrm_TemplateDB::selectDirectory()
{
    // Next is enabled before moving, then the folder box is filled with this workstation's
    // templates folder, or left empty when it is not mapped.
    btn_Next->setEnabled(true);
    moveTo(wizardNext(m_page));
    DirectoryListBox1->setText(localTemplateDir());
}

void Tfrm_TemplateDB::addTemplate(const QString& path)
{
    // The list shows native separators while UserRole keeps the path as given, which beginLinking
    // reads. Each template starts ticked.
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(path), GFXListBox3);
    item->setData(Qt::UserRole, path);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
}

void Tfrm_TemplateDB::selectTemplate()
{
    const QString path = Prompter::instance().openFileName(QStringLiteral("User Selection of known MS Word Template/s"),
                                                           localTemplateDir(),
                                                           kWordTemplateFilter);
    // A cancelled file dialog returns an empty path and changes nothing.
    if (path.isEmpty())
        return;
    addTemplate(path);
    btn_SelectTemplate2->show();
    // From DriveScan the wizard jumps to the template list. From the list itself, through the
    // second button, the template is only appended.
    if (m_page == WizardPage::DriveScan)
        moveTo(WizardPage::SelectDatabases);
}

bool Tfrm_TemplateDB::askStop(const QString& question)
{
    // With no Stop pending it answers false without asking.
    if (!m_stopRequest)
        return false;
    if (Prompter::instance().confirm(question))
        return true;
    // A no clears the request, so the loop goes on and does not ask again until Stop is pressed
    // once more.
    m_stopRequest = false;
    return false;
}

void Tfrm_TemplateDB::selectAllInFolder()
{
    const QString folder = DirectoryListBox1->text();
    if (folder.isEmpty() || !QDir(folder).exists()) {
        Prompter::instance().warning(QStringLiteral("Select an existing directory first."));
        return;
    }
    // These buttons are disabled while the search runs so no second search or page change can
    // start from the callbacks' event processing.
    for (QPushButton* b : {btn_SelectTemplate, btn_SelectTemplate2, btn_Exit, btn_Back, btn_SelectAll})
        b->setEnabled(false);
    GFXListBox3->clear();
    m_stopRequest = false;
    // Only the chosen folder is searched, for the template masks, not its subfolders.
    m_search.RecurseSubFolders = false;
    m_search.SearchFile = QDir(folder).filePath(kWordTemplateMasks);
    // The callbacks may show a question, during which the window can be closed and deleted. The
    // QPointer is then null and the method returns without touching widgets.
    const QPointer<Tfrm_TemplateDB> alive(this);
    auto stopAsked = [this] {
        if (askStop(QStringLiteral("Scanning for Templates!, stop now?")))
            m_search.Stop = true;
    };
    m_search.OnChangeFolder = [stopAsked](const QString&, const QFileInfo&) { stopAsked(); };
    // Each file found is listed unless the user has just agreed to stop.
    m_search.OnFileFind = [this, stopAsked](const QString& in, const QFileInfo& entry) {
        stopAsked();
        if (!m_search.Stop)
            addTemplate(in + entry.fileName());
    };
    m_search.Execute();
    if (!alive)
        return;
    for (QPushButton* b : {btn_SelectTemplate, btn_SelectTemplate2, btn_Exit, btn_Back, btn_SelectAll})
        b->setEnabled(true);
    moveTo(WizardPage::SelectDatabases);
}

void Tfrm_TemplateDB::beginLinking()
{
    Prompter& prompter = Prompter::instance();
    // The stop request is cleared first, so a Stop pressed during an earlier run does not end this
    // one.
    m_stopRequest = false;
    btn_BeginImport->hide();
    btn_StopImport->show();
    btn_BeginImport->setEnabled(false);
    const QPointer<Tfrm_TemplateDB> alive(this);
    try {
        // The columns are read once and the transaction committed, so every scan in the loop
        // matches against the same columns.
        const TemplateColumns columns = readTemplateColumns(*m_tx);
        m_tx->commit();
        QStringList chosen;
        // Only ticked items are linked, each by the full path kept in UserRole.
        for (int i = 0; i < GFXListBox3->count(); ++i)
            if (GFXListBox3->item(i)->checkState() == Qt::Checked)
                chosen.append(GFXListBox3->item(i)->data(Qt::UserRole).toString());
        // The value is set to the index before each scan, so it counts files already done. For
        // example, three templates show 0, 1 and 2, and the bar never reaches 3 inside the loop.
        Gauge1->setRange(0, int(chosen.size()));
        for (int i = 0; i < chosen.size(); ++i) {
            Gauge1->setEnabled(true);
            Gauge1->setValue(i);
            // Processing events here lets a Stop click and repaints get through. The window may be
            // closed meanwhile, hence the alive check.
            QCoreApplication::processEvents();
            if (!alive)
                return;
            if (askStop(QStringLiteral("Importing Templates!, stop now?")))
                break;
            const TemplateScanResult found = ScanTemplateFields(m_office, chosen[i], columns);
            // A template whose scan fails is reported and skipped; the loop goes on to the next
            // one.
            if (!found.decision.isDone()) {
                prompter.error(found.decision.text);
                continue;
            }
            // The audit gets the wizard's current group, empty when none is chosen. Cancelling the
            // audit simply moves on to the next template.
            TDlg_TemplateAudit audit(m_conn, found.scan, chosen[i], cbo_WizardGroup->currentText(), this);
            prompter.execDialog(audit);
            // The audit runs its own event loop, so the window may have been deleted while it was
            // open.
            if (!alive)
                return;
        }
    } catch (const std::exception& e) {
        // After an exception the method still falls through to re-enable Begin and show Completed.
        m_tx->rollbackQuietly();
        prompter.error(db::errorText(e));
    }
    btn_BeginImport->setEnabled(true);
    // The Templates tab's group is read again so that precedents saved during the run appear in
    // its list.
    chooseGroup(dbcbo_TemplateGroups->currentText());
    moveTo(WizardPage::Completed);
}

// ---------------------------------------------------------------- groups

bool Tfrm_TemplateDB::write(const std::function<Decision()>& body)
{
    Prompter& prompter = Prompter::instance();
    try {
        // The body runs against m_tx. A result that is not done rolls back and is shown as an
        // error when Failed and as a warning for any other kind. An exception rolls back quietly.
        // Only a commit returns true.
        const Decision d = body();
        if (!d.isDone()) {
            m_tx->rollback();
            if (d.kind == Decision::Kind::Failed)
                prompter.error(d.text);
            else
                prompter.warning(d.text);
            return false;
        }
        m_tx->commit();
        return true;
    } catch (const std::exception& e) {
        m_tx->rollbackQuietly();
        prompter.error(db::errorText(e));
        return false;
    }
}

QWidget* Tfrm_TemplateDB::buildGroups()
{
    auto* tab = namedPage("TemplateGroups", this);
    auto* layout = new QVBoxLayout(tab);
    dblLGroup = named(new QListWidget(tab), "dblLGroup");
    layout->addWidget(dblLGroup, 1);
    auto* form = narrowForm();
    DBEdit2 = named(new QLineEdit(tab), "DBEdit2");
    // Group names are capped at 40 characters and subfolders at 100.
    DBEdit2->setMaxLength(40);
    dbedGroupSubDir = named(new QLineEdit(tab), "dbedGroupSubDir");
    dbedGroupSubDir->setMaxLength(100);
    dbcbx_LetterInvisible =
        named(new QCheckBox(QStringLiteral("Make this group invisible to the end user"), tab), "dbcbx_LetterInvisible");
    form->addRow(QStringLiteral("Enter or Modify Template Group Name"), DBEdit2);
    form->addRow(QStringLiteral("Enter the Template Group Subdirectory"), dbedGroupSubDir);
    form->addRow(dbcbx_LetterInvisible);
    layout->addLayout(form);
    btn_GroupAdd = named(new QPushButton(QStringLiteral("&Add"), tab), "btn_GroupAdd");
    btn_GroupEdit = named(new QPushButton(QStringLiteral("&Edit"), tab), "btn_GroupEdit");
    btn_GroupDelete = named(new QPushButton(QStringLiteral("&Delete"), tab), "btn_GroupDelete");
    btn_GroupSave = named(new QPushButton(QStringLiteral("&Save"), tab), "btn_GroupSave");
    btn_GroupCancel = named(new QPushButton(QStringLiteral("&Cancel"), tab), "btn_GroupCancel");
    layout->addLayout(buttonRows({btn_GroupAdd, btn_GroupEdit, btn_GroupDelete, btn_GroupSave, btn_GroupCancel,
                                  helpButton(tab, "btn_GroupHelp", QStringLiteral("Quillmar.chm::/chap10_2_2.htm")),
                                  exitButton(tab, "btn_GroupExit", QStringLiteral("E&xit"))},
                                 4));
    // Moving through the list shows each group's stored values in the edit boxes.
    connect(dblLGroup, &QListWidget::currentRowChanged, this, &Tfrm_TemplateDB::showGroup);
    connect(dblLGroup, &QListWidget::itemDoubleClicked, this, [this] { DBEdit2->setFocus(); });
    connect(btn_GroupAdd, &QPushButton::clicked, this, &Tfrm_TemplateDB::addGroup);
    connect(btn_GroupEdit, &QPushButton::clicked, this, &Tfrm_TemplateDB::editGroup);
    connect(btn_GroupDelete, &QPushButton::clicked, this, &Tfrm_TemplateDB::deleteGroup);
    connect(btn_GroupSave, &QPushButton::clicked, this, &Tfrm_TemplateDB::saveGroup);
    connect(btn_GroupCancel, &QPushButton::clicked, this, &Tfrm_TemplateDB::cancelGroup);
    // The tab opens in browsing mode: edit boxes, Save and Cancel disabled, and the list and Add,
    // Edit and Delete enabled.
    setGroupEditing(false);
    return tab;
}

void Tfrm_TemplateDB::reloadGroups()
{
    // The current group is remembered by name, so it can be reselected after the rows are reread.
    const QString current = dblLGroup->currentItem() ? dblLGroup->currentItem()->text() : QString();
    m_groups = readLetterGroups(*m_tx);
    m_tx->commit();
    QStringList names;
    for (const LetterGroupRow& g : m_groups)
        names.append(g.name);
    // Signals are blocked while the list is refilled, and showGroup is called once at the end
    // instead of for each change.
    const QSignalBlocker block(dblLGroup);
    dblLGroup->clear();
    dblLGroup->addItems(names);
    for (QComboBox* box : {cbo_WizardGroup, dbcbo_TemplateGroups}) {
        const QString chosen = box->currentText();
        const QSignalBlocker blockBox(box);
        box->clear();
        box->addItems(names);
        // indexOf gives -1 when the earlier choice no longer exists, which leaves the box on its
        // placeholder.
        box->setCurrentIndex(names.indexOf(chosen));
    }
    // A remembered name that is gone gives -1. std::max turns that into row 0, so the first group
    // is shown after a delete.
    dblLGroup->setCurrentRow(std::max(0, int(names.indexOf(current))));
    showGroup(dblLGroup->currentRow());
}

void Tfrm_TemplateDB::showGroup(int row)
{
    // A row of -1, as addGroup passes, or any row outside m_groups clears the boxes.
    const bool have = row >= 0 && row < m_groups.size();
    DBEdit2->setText(have ? m_groups[row].name : QString());
    dbedGroupSubDir->setText(have ? m_groups[row].subdirectory : QString());
    dbcbx_LetterInvisible->setChecked(have && m_groups[row].hidden);
}

void Tfrm_TemplateDB::setGroupEditing(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit2, dbedGroupSubDir, dbcbx_LetterInvisible,
                                                      btn_GroupSave, btn_GroupCancel})
        w->setEnabled(on);
    btn_GroupAdd->setEnabled(!on);
    btn_GroupEdit->setEnabled(!on);
    btn_GroupDelete->setEnabled(!on);
    // The list is disabled while editing so the current row cannot change under m_editedGroup.
    dblLGroup->setEnabled(!on);
}

void Tfrm_TemplateDB::addGroup()
{
    // m_addingGroup decides at Save whether a group is created or an existing one is saved.
    m_addingGroup = true;
    m_editedGroup.clear();
    showGroup(-1);
    setGroupEditing(true);
    DBEdit2->setFocus();
}

void Tfrm_TemplateDB::editGroup()
{
    const int row = dblLGroup->currentRow();
    if (row < 0 || row >= m_groups.size())
        return;
    m_addingGroup = false;
    // The group is remembered by its name before editing, so saveLetterGroup can find it even when
    // the name is changed.
    m_editedGroup = m_groups[row].name;
    setGroupEditing(true);
    DBEdit2->setFocus();
}

void Tfrm_TemplateDB::saveGroup()
{
    const LetterGroupRow row{DBEdit2->text().trimmed(), dbedGroupSubDir->text().trimmed(),
                             dbcbx_LetterInvisible->isChecked()};
    // The stored path is the templates folder and the subfolder joined as they are, with no
    // separator added.
    const QString stored = globals::TemplateDir + row.subdirectory;
    const QString local = PathMapping::fromWorkstationIni().toLocal(stored).value_or(QString());
    if (m_addingGroup) {
        // A new group is made as the letters page makes one, its folder with it.
        if (!write([&] { return createLetterGroup(*m_tx, row.name, row.subdirectory, row.hidden, local, stored); }))
            return;
    } else {
        if (!write([&] { return saveLetterGroup(*m_tx, m_editedGroup, row); }))
            return;
        // A changed folder is made now so the group's next template has somewhere to go.
        if (!local.isEmpty() && !localTemplateDir().isEmpty())
            QDir().mkpath(local);
    }
    setGroupEditing(false);
    reloadGroups();
    // The saved group is found again by its possibly new name; if it is not found, the first row
    // is selected.
    const auto saved = dblLGroup->findItems(row.name, Qt::MatchExactly);
    dblLGroup->setCurrentRow(saved.isEmpty() ? 0 : dblLGroup->row(saved.first()));
    // The Templates tab is refreshed because a rename or new group changes the names its box
    // offers.
    chooseGroup(dbcbo_TemplateGroups->currentText());
    dblLGroup->setFocus();
}

void Tfrm_TemplateDB::cancelGroup()
{
    setGroupEditing(false);
    // Showing the stored row again discards whatever was typed.
    showGroup(dblLGroup->currentRow());
    dblLGroup->setFocus();
}

void Tfrm_TemplateDB::deleteGroup()
{
    const int row = dblLGroup->currentRow();
    if (row < 0 || row >= m_groups.size())
        return;
    const QString name = m_groups[row].name;
    // The list is reread only when the delete has committed.
    if (!Prompter::instance().confirm(QStringLiteral("Delete the Template Group \"") + name + QStringLiteral("\"?")))
        return;
    if (write([&] { return deleteLetterGroup(*m_tx, name); }))
        reloadGroups();
}

// ---------------------------------------------------------------- templates

QWidget* Tfrm_TemplateDB::buildTemplates()
{
    auto* tab = namedPage("Templates", this);
    auto* layout = new QVBoxLayout(tab);
    dbcbo_TemplateGroups = named(new QComboBox(tab), "dbcbo_TemplateGroups");
    dbcbo_TemplateGroups->setPlaceholderText(kNoGroup);
    layout->addWidget(dbcbo_TemplateGroups);
    DBLookupList1 = named(new QListWidget(tab), "DBLookupList1");
    layout->addWidget(DBLookupList1, 1);
    auto* form = narrowForm();
    DBEdit3 = named(new QLineEdit(tab), "DBEdit3");
    DBEdit1 = named(new QLineEdit(tab), "DBEdit1");
    // Both precedent names are capped at 255 characters.
    for (QLineEdit* e : {DBEdit3, DBEdit1})
        e->setMaxLength(255);
    form->addRow(QStringLiteral("Template Description"), DBEdit3);
    form->addRow(QStringLiteral("Template Name"), DBEdit1);
    layout->addLayout(form);
    btn_TemplEdit = named(new QPushButton(QStringLiteral("&Edit"), tab), "btn_TemplEdit");
    btn_TemplDelete = named(new QPushButton(QStringLiteral("&Delete"), tab), "btn_TemplDelete");
    btn_TemplSave = named(new QPushButton(QStringLiteral("&Save"), tab), "btn_TemplSave");
    btn_TemplCancel = named(new QPushButton(QStringLiteral("&Cancel"), tab), "btn_TemplCancel");
    layout->addLayout(buttonRows({btn_TemplEdit, btn_TemplDelete, btn_TemplSave, btn_TemplCancel,
                                  helpButton(tab, "btn_TemplHelp", QStringLiteral("Quillmar.chm::/chap10_2_3.htm")),
                                  exitButton(tab, "btn_TemplExit", QStringLiteral("E&xit"))},
                                 3));
    connect(dbcbo_TemplateGroups, &QComboBox::activated, this,
            [this] { chooseGroup(dbcbo_TemplateGroups->currentText()); });
    connect(DBLookupList1, &QListWidget::currentRowChanged, this, &Tfrm_TemplateDB::showPrecedent);
    // Edit does nothing while the list has no current precedent.
    connect(btn_TemplEdit, &QPushButton::clicked, this, [this] {
        if (DBLookupList1->currentRow() >= 0)
            setPrecedentEditing(true);
    });
    connect(btn_TemplDelete, &QPushButton::clicked, this, &Tfrm_TemplateDB::deleteTemplate);
    connect(btn_TemplSave, &QPushButton::clicked, this, &Tfrm_TemplateDB::saveTemplateNames);
    connect(btn_TemplCancel, &QPushButton::clicked, this, &Tfrm_TemplateDB::cancelTemplateNames);
    setPrecedentEditing(false);
    return tab;
}

void Tfrm_TemplateDB::chooseGroup(const QString& group)
{
    try {
        // An empty group clears the list without reading. A failed read is rolled back and
        // reported, and leaves the list empty.
        m_precedents = group.isEmpty() ? QList<GroupPrecedent>() : readGroupPrecedents(*m_tx, group);
        m_tx->commit();
    } catch (const std::exception& e) {
        m_tx->rollbackQuietly();
        Prompter::instance().error(db::errorText(e));
        m_precedents.clear();
    }
    // Both group boxes are set to this group with their signals blocked; findText gives -1 when it
    // is not listed.
    for (QComboBox* box : {dbcbo_TemplateGroups, cbo_WizardGroup}) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(box->findText(group));
    }
    const QSignalBlocker block(DBLookupList1);
    DBLookupList1->clear();
    for (const GroupPrecedent& p : m_precedents)
        DBLookupList1->addItem(p.letterName);
    // The first precedent is selected with signals blocked, and showPrecedent is called once
    // directly, so the edit boxes always match the selection, including when the list is empty.
    DBLookupList1->setCurrentRow(m_precedents.isEmpty() ? -1 : 0);
    setPrecedentEditing(false);
    showPrecedent(DBLookupList1->currentRow());
}

void Tfrm_TemplateDB::showPrecedent(int row)
{
    const bool have = row >= 0 && row < m_precedents.size();
    // m_letterNumber is 0 when no precedent is selected.
    m_letterNumber = have ? m_precedents[row].letterNumber : 0;
    DBEdit3->setText(have ? m_precedents[row].letterName : QString());
    DBEdit1->setText(have ? m_precedents[row].templateName : QString());
}

void Tfrm_TemplateDB::setPrecedentEditing(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{DBEdit3, DBEdit1, btn_TemplSave, btn_TemplCancel})
        w->setEnabled(on);
    btn_TemplEdit->setEnabled(!on);
    btn_TemplDelete->setEnabled(!on);
    // The list is locked while editing so the row saved is the row being edited.
    DBLookupList1->setEnabled(!on);
}

void Tfrm_TemplateDB::saveTemplateNames()
{
    const int row = DBLookupList1->currentRow();
    if (row < 0 || row >= m_precedents.size())
        return;
    // The letter number comes from the stored list, not from the edit boxes; only the two names
    // are taken from them.
    const GroupPrecedent names{m_precedents[row].letterNumber, DBEdit3->text().trimmed(), DBEdit1->text().trimmed()};
    if (!write([&] { return savePrecedentNames(*m_tx, names); }))
        return;
    chooseGroup(dbcbo_TemplateGroups->currentText());
    // chooseGroup rereads and selects the first row, so the earlier row is restored and clamped to
    // the new count. For example, row 4 with three precedents left becomes row 2.
    DBLookupList1->setCurrentRow(std::min(row, DBLookupList1->count() - 1));
    dbcbo_TemplateGroups->setFocus();
}

void Tfrm_TemplateDB::cancelTemplateNames()
{
    setPrecedentEditing(false);
    showPrecedent(DBLookupList1->currentRow());
    dbcbo_TemplateGroups->setFocus();
}

void Tfrm_TemplateDB::deleteTemplate()
{
    const int row = DBLookupList1->currentRow();
    if (row < 0 || row >= m_precedents.size())
        return;
    // Only the precedent and its letter fields are removed; the template file stays on disk.
    if (!Prompter::instance().confirm(QStringLiteral("Delete the template \"") + m_precedents[row].letterName +
                          QStringLiteral("\" and its letter fields? Its template file is kept.")))
        return;
    const int letterNumber = m_precedents[row].letterNumber;
    // This body always reports done, so only an exception from deletePrecedent rolls the delete
    // back.
    if (write([&] {
            deletePrecedent(*m_tx, letterNumber);
            return Decision::done();
        }))
        chooseGroup(dbcbo_TemplateGroups->currentText());
}

// ---------------------------------------------------------------- print fields

QWidget* Tfrm_TemplateDB::buildPrintFields()
{
    auto* tab = namedPage("PrintTemplateFields", this);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(new QLabel(QStringLiteral("Print Letter Template Fields"), tab));
    layout->addWidget(memo(QStringLiteral("To put data from Quillmar into a letter template, insert a text form "
                                          "field where the data should go and type the field, in round braces, as "
                                          "its default text, for example (Client Lastname). Save the template, then "
                                          "link it with the Template Wizard."),
                           tab));
    layout->addWidget(new QLabel(QStringLiteral("Select a table to print"), tab));
    cbo_PrintTable = named(new QComboBox(tab), "cbo_PrintTable");
    // The box starts on the first of templateChoices.
    cbo_PrintTable->addItems(templateChoices());
    cbo_PrintTable->setCurrentIndex(0);
    layout->addWidget(cbo_PrintTable);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    btn_PrintFields =
        named(new QPushButton(QStringLiteral("Print Selected table fields"), tab), "btn_PrintFields");
    for (QPushButton* b : {btn_PrintFields,
                           helpButton(tab, "btn_PrintHelp", QStringLiteral("Quillmar.chm::/chap10_2_5.htm")),
                           exitButton(tab, "btn_PrintExit", QStringLiteral("E&xit"))})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(btn_PrintFields, &QPushButton::clicked, this, &Tfrm_TemplateDB::printFields);
    return tab;
}

void Tfrm_TemplateDB::printFields()
{
    Prompter& prompter = Prompter::instance();
    try {
        const QString choice = cbo_PrintTable->currentText();
        // The fields of the chosen table are read and the transaction committed before the report
        // is laid out.
        const QStringList fields = printableTemplateFields(*m_tx, choice);
        m_tx->commit();
        const report::ReportRenderer renderer(templateFieldsReport(choice, fields));
        const QByteArray pdf = report::pdfOf(renderer);
        // An empty PDF means layout failed and nothing is sent to the printer. Otherwise
        // printDocument's returned text is the failure, and empty text means it printed.
        const QString failure =
            pdf.isEmpty() ? QStringLiteral("The list of fields could not be laid out.")
                          : print::printDocument(m_sink, {}, renderer.title(), print::JobFormat::Pdf, pdf);
        if (!failure.isEmpty())
            prompter.error(failure);
    } catch (const std::exception& e) {
        // A failed read is rolled back quietly and reported, and nothing is printed.
        m_tx->rollbackQuietly();
        prompter.error(db::errorText(e));
    }
}

} // namespace qm::trust
