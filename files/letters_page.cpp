/*
 * Builds the "Forms && Letters" page part: a precedents library tree (TV) of groups and their
 * precedents, and a tree (TV2) of the letters stored for the current file, each with detail lines.
 * Creating a letter merges a precedent's template with the file's data, shows an audit dialog and
 * stores the document. Stored letters can be edited in the word processor, previewed, printed,
 * emailed, faxed or deleted, and the dates of those acts are recorded. Every write goes through
 * the data module's default transaction and is ended by commit(), which has the window commit and
 * lock the file again. Read-only mode disables every command.
 */
#include "files/letters_page.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/file_letters.h"
#include "engine/letter_groups.h"
#include "engine/letter_merge.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "platform/ini/path_mapping.h"
#include "platform/office/office_service.h"
#include "platform/office/word_document.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/modal_result.h"
#include "files/file_window.h"
#include "files/file_window_host.h"
#include "letters/letter_audit_dialog.h"
#include "printing/print_services.h"
#include "letters/template_audit_dialog.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <stdexcept>

namespace qm::trust {

using namespace qm::letters;
using transaction::CurrentFileNo;

// The name the builder is registered under; registering it again replaces the builder in its place
// instead of adding a second part.
const QString LettersPage::kPartName = QStringLiteral("forms-letters");

namespace {

// What a tree item stands for.
enum Role { NumberRole = Qt::UserRole, DateRole, TimeRole };

const QString kSelectStoredText =
    QStringLiteral("You must select a letter from the \"Letters Created For This File\" list!");
const QString kAlreadyOpenText =
    QStringLiteral("It appears that you already have a document open!, close the document from Word and re-try");
const QString kMissingTemplateText =
    QStringLiteral("ERROR - Check template name, the following template appears to be missing:");
const QString kOpenForEditingText =
    QStringLiteral("This letter is open for editing: close it in the word processor first, then try again.");
const QString kNoFaxPrinterText =
    QStringLiteral("No fax printer has been set up for this workstation or for the office: the letter was not faxed.");
const QString kUnreadableEditText =
    QStringLiteral("The edited letter could not be read back: the stored letter has not been changed.");

// The letter open in the word processor (one at a time); Delete refuses it.
struct EditedLetter {
    // The file the edited letter belongs to, compared with CurrentFileNo so that Delete refuses
    // only the same letter of the same file.
    QString fileNo;
    StoredLetter key;
};
// Set when the word processor starts editing a stored letter and cleared by writeBack when the
// document comes back, whatever the outcome; Delete refuses the matching letter while it is set.
std::optional<EditedLetter> g_edited;

// Sets the object name and returns the widget, so a control is made, named and assigned in one
// expression.
template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The hourglass for the life of a scope, or until switched off before a question.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { off(); }
    // Restores the cursor at most once: m_on keeps the destructor from popping a second override
    // after an explicit off().
    void off()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// Every command reports its own failures: nothing crosses the event loop.
template <typename Body>
void reportFailures(Body&& body)
{
    // Only std::exception is caught; its text, through db::errorText, goes to an error box and the
    // command ends, leaving the rest of the body undone.
    try {
        body();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

QIcon standardIcon(QStyle::StandardPixmap which) { return QApplication::style()->standardIcon(which); }

// The letter node and each of its detail lines get the same date and time, so keyOf on any item of
// a letter yields that letter's key.
void setKey(QTreeWidgetItem* item, const StoredLetter& key)
{
    item->setData(0, DateRole, key.dateCreated);
    item->setData(0, TimeRole, key.timeCreated);
}

StoredLetter keyOf(const QTreeWidgetItem* item)
{
    return {item->data(0, DateRole).toString(), item->data(0, TimeRole).toString()};
}

// Read from the workstation settings on every call, so each command uses the current mapping of
// stored template paths to local ones.
PathMapping templateMapping() { return PathMapping::fromWorkstationIni(); }

} // namespace

// ---------------------------------------------------------------- construction

LettersPage::LettersPage(Tfrm_Transaction& window, QWidget* area) : FileWindowPart(window, area)
{
    setObjectName(kPartName);
    buildUi();
}

LettersPage::~LettersPage() = default;

void LettersPage::registerPart()
{
    // Must run before a file window is created: the window calls the registered builders in its
    // constructor.
    FileWindowPages::instance().add(FilePage::Letters, kPartName, [](Tfrm_Transaction& w, QWidget* area) {
        return new LettersPage(w, area);
    });
}

LettersPage* LettersPage::of(const Tfrm_Transaction& window)
{
    // The first LettersPage among the Letters page's parts; qobject_cast skips any other part
    // there, and nullptr means none was built.
    for (FileWindowPart* p : window.parts(FilePage::Letters))
        if (auto* page = qobject_cast<LettersPage*>(p))
            return page;
    return nullptr;
}

void LettersPage::buildUi()
{
    QWidget* a = area();
    // Both trees sit side by side in one row added to the area's layout, which the window makes a
    // QVBoxLayout; the static_cast below relies on that.
    auto* trees = new QHBoxLayout;

    auto* library = named(new QGroupBox(QStringLiteral("Precedents Library"), a), "pnl_Precedents");
    auto* libraryLayout = new QVBoxLayout(library);
    TV = named(new QTreeWidget(library), "TV");
    TV->setHeaderHidden(true);
    TV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TV->setContextMenuPolicy(Qt::CustomContextMenu);
    libraryLayout->addWidget(TV, 1);
    btn_CreateLetter = named(new QPushButton(QStringLiteral("Create Selected Letter"), library), "btn_CreateLetter");
    btn_LetterAuto = named(new QPushButton(QStringLiteral("Create Auto Letters"), library), "btn_LetterAuto");
    auto* create = new QHBoxLayout;
    create->addWidget(btn_CreateLetter);
    create->addWidget(btn_LetterAuto);
    libraryLayout->addLayout(create);

    auto* made = named(new QGroupBox(QStringLiteral("Letters Created For This File"), a), "pnl_FileLetters");
    auto* madeLayout = new QVBoxLayout(made);
    TV2 = named(new QTreeWidget(made), "TV2");
    TV2->setHeaderHidden(true);
    // Only letter nodes get ItemIsEditable (addLetterNode), so the edit key renames just those;
    // the root and the detail lines stay fixed.
    TV2->setEditTriggers(QAbstractItemView::EditKeyPressed);
    TV2->installEventFilter(this);
    madeLayout->addWidget(TV2, 1);
    btnLetterFax = named(new QPushButton(QStringLiteral("Fax"), made), "btnLetterFax");
    btnLetterEmail = named(new QPushButton(QStringLiteral("Email"), made), "btnLetterEmail");
    btnLetterPrint = named(new QPushButton(QStringLiteral("Print"), made), "btnLetterPrint");
    btnLetterPrev = named(new QPushButton(QStringLiteral("Prev"), made), "btnLetterPrev");
    btnLetterDelete = named(new QPushButton(QStringLiteral("Delete"), made), "btnLetterDelete");
    btnLetterView = named(new QPushButton(QStringLiteral("Modify"), made), "btnLetterView");
    auto* commands = new QHBoxLayout;
    for (QPushButton* b : {btnLetterFax, btnLetterEmail, btnLetterPrint, btnLetterPrev, btnLetterDelete, btnLetterView})
        commands->addWidget(b);
    madeLayout->addLayout(commands);

    trees->addWidget(library, 1);
    trees->addWidget(made, 1);
    static_cast<QVBoxLayout*>(a->layout())->addLayout(trees, 1);

    // No set of automatic letters is defined yet: the command is shown but does nothing.
    btn_LetterAuto->setEnabled(false);

    connect(btn_CreateLetter, &QPushButton::clicked, this, &LettersPage::btn_CreateLetterClick);
    connect(btnLetterFax, &QPushButton::clicked, this, &LettersPage::btnLetterFaxClick);
    connect(btnLetterEmail, &QPushButton::clicked, this, &LettersPage::btnLetterEmailClick);
    connect(btnLetterPrint, &QPushButton::clicked, this, &LettersPage::btnLetterPrintClick);
    connect(btnLetterPrev, &QPushButton::clicked, this, &LettersPage::btnLetterPrevClick);
    connect(btnLetterDelete, &QPushButton::clicked, this, &LettersPage::btnLetterDeleteClick);
    connect(btnLetterView, &QPushButton::clicked, this, &LettersPage::btnLetterViewClick);
    // A double click on a group opens or closes it; on a precedent it makes the letter.
    connect(TV, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent() && !m_readOnly)
            btn_CreateLetterClick();
    });
    // Detail lines have a parent too, so a double click on one opens its letter, which
    // selectedLetter maps from the line.
    connect(TV2, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->parent() && !m_readOnly)
            btnLetterViewClick();
    });
    // The icon follows the expanded state in both trees; a letter node in TV2 with detail lines
    // thus turns from a file icon into a folder icon when opened.
    for (QTreeWidget* tree : {TV, TV2}) {
        connect(tree, &QTreeWidget::itemExpanded, this,
                [](QTreeWidgetItem* i) { i->setIcon(0, standardIcon(QStyle::SP_DirOpenIcon)); });
        connect(tree, &QTreeWidget::itemCollapsed, this,
                [](QTreeWidgetItem* i) { i->setIcon(0, standardIcon(QStyle::SP_DirIcon)); });
    }
    // The item under the mouse becomes current first, because precedentMenu chooses its actions
    // from the current item; a click on empty space keeps the previous one.
    connect(TV, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* at = TV->itemAt(pos))
            TV->setCurrentItem(at);
        precedentMenu()->popup(TV->viewport()->mapToGlobal(pos));
    });
}

bool LettersPage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the letters tree would otherwise reach the window's own Enter handling.
    if (watched == TV2 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    // Other keys of TV2, and every event of any other watched object, go on to the base filter.
    return FileWindowPart::eventFilter(watched, event);
}

// ---------------------------------------------------------------- hooks

void LettersPage::load() { LoadLetterTrees(); }

void LettersPage::setReadOnly(FileReadOnly mode)
{
    // Closed, Archived and Unlocked all disable the seven commands; btn_LetterAuto stays off from
    // buildUi, and the handlers and the context menu check m_readOnly again.
    m_readOnly = mode != FileReadOnly::None;
    for (QPushButton* b : {btn_CreateLetter, btnLetterFax, btnLetterEmail, btnLetterPrint, btnLetterPrev,
                           btnLetterDelete, btnLetterView})
        b->setEnabled(!m_readOnly);
}

// Commits the default transaction, where every write of this page goes, and takes the file's lock
// again; false when the lock was lost and the window is now read-only.
bool LettersPage::commit() { return window().RelockFile(); }

// ---------------------------------------------------------------- trees

int LettersPage::nodeCount(const QTreeWidget* tree)
{
    // Counts every item in pre-order: the root, the letter nodes and their detail lines.
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        ++n;
    return n;
}

QTreeWidgetItem* LettersPage::nodeAt(const QTreeWidget* tree, int index)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it, ++n)
        if (n == index)
            return *it;
    return nullptr;
}

QTreeWidgetItem* LettersPage::addLetterNode(const QString& text, const StoredLetter& key, const QStringList& details)
{
    // Appends as the root's last child, so the root made by LoadLetterTrees must already exist.
    QTreeWidgetItem* root = TV2->topLevelItem(0);
    auto* node = new QTreeWidgetItem(root, {text});
    node->setIcon(0, standardIcon(QStyle::SP_FileIcon));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    setKey(node, key);
    for (const QString& line : details) {
        auto* detail = new QTreeWidgetItem(node, {line});
        detail->setIcon(0, standardIcon(QStyle::SP_FileDialogDetailedView));
        setKey(detail, key);
    }
    return node;
}

QTreeWidgetItem* LettersPage::letterNode(const StoredLetter& key) const
{
    // Searches only the root's direct children, the letter nodes, by their date and time key;
    // nullptr when no letter matches.
    QTreeWidgetItem* root = TV2->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (keyOf(root->child(i)) == key)
            return root->child(i);
    return nullptr;
}

void LettersPage::LoadLetterTrees()
{
    BusyCursor busy;
    // Both trees are read through the data module's default transaction, the one that commit()
    // ends.
    db::Transaction& tx = *dm->defaultTx;
    TV->clear();
    for (const PrecedentGroup& g : readPrecedentLibrary(tx)) {
        auto* group = new QTreeWidgetItem(TV, {g.name});
        group->setIcon(0, standardIcon(QStyle::SP_DirIcon));
        for (const PrecedentItem& p : g.precedents) {
            auto* item = new QTreeWidgetItem(group, {p.letterName});
            item->setIcon(0, standardIcon(QStyle::SP_FileIcon));
            item->setData(0, NumberRole, p.letterNumber);
        }
    }
    // sortItems sorts every level, so both the groups and the precedents inside each group come
    // out in alphabetical order.
    TV->sortItems(0, Qt::AscendingOrder);

    TV2->clear();
    auto* root = new QTreeWidgetItem(TV2, {QStringLiteral("File No: ") + CurrentFileNo});
    root->setIcon(0, standardIcon(QStyle::SP_DirIcon));
    // LetterNodeIndex starts at 1 and moves by 8 for each letter added or deleted; three stored
    // letters leave it at 25.
    LetterNodeIndex = 1;
    const QList<FileLetter> stored = readFileLetters(tx, CurrentFileNo);
    for (const FileLetter& l : stored) {
        addLetterNode(letterNodeText(l.letterName, l.key), l.key, fileLetterDetails(l));
        LetterNodeIndex += 8;
    }
    root->setExpanded(true);
    if (!stored.isEmpty())
        TV2->setCurrentItem(nodeAt(TV2, 1));
    TV2->setCurrentItem(root);
}

// ---------------------------------------------------------------- letter creation

void LettersPage::btn_CreateLetterClick()
{
    // Each command returns at once in read-only mode, also when reached by a double click or the
    // context menu.
    if (m_readOnly)
        return;
    Prompter& prompter = Prompter::instance();
    QTreeWidgetItem* item = TV->currentItem();
    // Only a precedent, an item with a parent, makes a letter; a group, or no selection at all,
    // gets a prompt instead.
    if (!item || !item->parent()) {
        prompter.showMessage(kSelectLetterText);
        return;
    }
    FileWindowHost& host = FileWindowHost::instance();
    // The file status panel stays disabled while the letter is made; PanelBack re-enables it on
    // every way out of this function, including after a failure that reportFailures has handled.
    if (host.setFilePanelEnabled)
        host.setFilePanelEnabled(false);
    struct PanelBack {
        FileWindowHost& host;
        ~PanelBack()
        {
            if (host.setFilePanelEnabled)
                host.setFilePanelEnabled(true);
        }
    } panelBack{host};
    BusyCursor busy;
    // The audit globals are emptied first, so a merge that stops early leaves none of the previous
    // letter's lines behind.
    globals::AuditLetterTable.clear();
    globals::AuditFieldText.clear();
    globals::AuditFieldValue.clear();
    globals::AuditStatus.clear();
    globals::AuditFieldCount = 0;
    const QString name = item->text(0);

    reportFailures([&] {
        db::Transaction& tx = *dm->defaultTx;
        // The precedent is looked up by its stored number and its name; a lookup that is not done
        // shows its text and ends the command here.
        const PrecedentLookup found = findPrecedent(tx, item->data(0, NumberRole).toInt(), name);
        if (!found.decision.isDone()) {
            busy.off();
            prompter.showMessage(found.decision.text);
            return;
        }
        const Precedent& precedent = found.precedent;
        // Remembered for the missing-template message of runStoredAction, which names the template
        // of the last precedent found here.
        m_selectedTemplateFile = precedent.templateFile();
        office::OfficeService& office = programPrintServices().office;
        // No local path for the stored template, or a document that cannot be made from it, both
        // end with the missing-template message.
        const auto path = localTemplatePath(templateMapping(), globals::TemplateDir, precedent);
        std::optional<office::WordDocument> document;
        if (path)
            document = office.newFromTemplate(*path);
        if (!document) {
            busy.off();
            prompter.showMessage(missingTemplateText(globals::TemplateDir, precedent));
            return;
        }
        const QDateTime now = Clock::instance().now();
        // The precedent's fields are filled in the in-memory document from the file's data; a
        // merge that is not done is shown as a warning and nothing is stored.
        const LetterMergeResult merged = mergeLetterOnFile(tx, *document, precedent.letterNumber, precedent.group,
                                                           CurrentFileNo, globals::CurrentUser, now.date());
        if (!merged.decision.isDone()) {
            busy.off();
            prompter.warning(merged.decision.text);
            return;
        }
        // The four audit lists grow in step, one entry per merged line, and AuditFieldCount holds
        // their common length.
        for (const AuditLine& line : merged.lines) {
            globals::AuditLetterTable << line.table;
            globals::AuditFieldText << line.fieldText;
            globals::AuditFieldValue << line.value;
            globals::AuditStatus << line.status;
        }
        globals::AuditFieldCount = int(merged.lines.size());

        // The hourglass goes off before the audit dialog, so the user sees a normal cursor while
        // deciding.
        busy.off();
        const LetterAuditHeader header{name, precedent.templateFile(),
                                       globals::TemplateDir + precedent.templateSubdirectory, precedent.varCount};
        {
            // The dialog lives in its own block, so it is destroyed before the letter is stored;
            // only Yes keeps the letter.
            TDlg_LetterAudit audit(header, merged.lines, &window());
            if (prompter.execDialog(audit) != ui::mrYes)
                return; // discarded: the merged letter only ever lived in memory
        }

        QString error;
        const QByteArray bytes = document->toDocx(&error);
        StoredLetter stored;
        try {
            if (bytes.isEmpty())
                throw std::runtime_error(error.toStdString());
            stored = storeNewLetter(tx, NewLetter{CurrentFileNo, transaction::MainClientNo, precedent,
                                                  globals::CurrentUser, now, bytes});
            commit();
        } catch (const std::exception& e) {
            prompter.error(QStringLiteral("ERROR - The letter ") + name + QStringLiteral(" could not be stored.\n") +
                           db::errorText(e));
            return;
        }
        // The tree gains the node only after storeNewLetter and the commit have both returned
        // without an exception.
        addLetterNode(letterNodeText(name, stored), stored, letterNodeDetails(globals::CurrentUser, stored));
        LetterNodeIndex += 8;
        TV2->topLevelItem(0)->setExpanded(true);
        TV2->setCurrentItem(nodeAt(TV2, 1));
    });
}

// ---------------------------------------------------------------- stored letters

std::optional<LettersPage::SelectedLetter> LettersPage::selectedLetter()
{
    QTreeWidgetItem* item = TV2->currentItem();
    // The root item has no parent, so selecting it counts as no selection, the same as an empty
    // tree.
    if (!item || !item->parent()) {
        Prompter::instance().showMessage(kSelectStoredText);
        return std::nullopt;
    }
    // A detail line stands for its letter.
    QTreeWidgetItem* node = item->parent()->parent() ? item->parent() : item;
    // For a detail line under letter L, node is L; for L itself, node is also L; either way the
    // key, node and text returned are L's.
    return SelectedLetter{keyOf(node), node, node->text(0)};
}

void LettersPage::btnLetterViewClick() { runStoredAction(StoredAction::Modify); }
void LettersPage::btnLetterPrevClick() { runStoredAction(StoredAction::Preview); }
void LettersPage::btnLetterPrintClick() { runStoredAction(StoredAction::Print); }
void LettersPage::btnLetterEmailClick() { runStoredAction(StoredAction::Email); }
void LettersPage::btnLetterFaxClick() { runStoredAction(StoredAction::Fax); }

void LettersPage::recordDate(const SelectedLetter& letter, int which)
{
    // which is a LetterDate passed as int; when recordLetterDate reports nothing recorded, nothing
    // is committed. Otherwise the date is committed and the letter's detail line for that date, if
    // present, shows today.
    const auto date = static_cast<LetterDate>(which);
    const QDate today = Clock::instance().now().date();
    if (!recordLetterDate(*dm->defaultTx, CurrentFileNo, letter.key, date, today))
        return;
    commit();
    if (QTreeWidgetItem* line = letter.node->child(letterDateDetailIndex(date)))
        line->setText(0, recordedDateDetail(date, today));
}

namespace {

// Stores the letter as it came back from the word processor: through the
// page's window while it is open, else in a transaction of its own.
void writeBack(QPointer<LettersPage> page, const QString& fileNo, const StoredLetter& key,
               const std::optional<QByteArray>& bytes)
{
    // Cleared first, so Delete accepts the letter again even when the returned document cannot be
    // stored.
    g_edited.reset();
    Prompter& prompter = Prompter::instance();
    // No bytes, or bytes that do not parse as a document, leave the stored letter unchanged.
    if (!bytes || !office::WordDocument::fromDocx(*bytes)) {
        prompter.error(kUnreadableEditText);
        return;
    }
    // Without a connected data module nothing is written and nothing is said.
    if (!dm || !dm->connected())
        return;
    const QDate today = Clock::instance().now().date();
    reportFailures([&] {
        // The window's path is taken only while the page still exists, its window is writable and
        // it still shows the same file; otherwise the letter goes through a read-committed
        // transaction of its own, leaving the window's transactions alone.
        const bool throughWindow = page && page->window().readOnlyMode() == FileReadOnly::None &&
                                   transaction::CurrentFileNo == fileNo;
        if (throughWindow) {
            if (!storeEditedLetter(*dm->defaultTx, fileNo, key, *bytes, today))
                return;
            // RelockFile commits the default transaction holding the stored letter and takes the
            // file's lock again.
            page->window().RelockFile();
            // Letter nodes are the items whose parent is the root; the one matching the key gets
            // its Modified detail line set to today.
            for (QTreeWidgetItemIterator it(page->TV2); *it; ++it)
                if ((*it)->parent() && (*it)->parent()->parent() == nullptr && keyOf(*it) == key)
                    if (QTreeWidgetItem* line = (*it)->child(letterDateDetailIndex(LetterDate::Modified)))
                        line->setText(0, recordedDateDetail(LetterDate::Modified, today));
        } else {
            db::Transaction tx(dm->dbQuillMar, db::TxKind::ReadCommitted);
            storeEditedLetter(tx, fileNo, key, *bytes, today);
            tx.commit();
        }
    });
}

} // namespace

void LettersPage::runStoredAction(StoredAction action)
{
    if (m_readOnly)
        return;
    const auto letter = selectedLetter();
    if (!letter)
        return;
    Prompter& prompter = Prompter::instance();
    BusyCursor busy;
    reportFailures([&] {
        db::Transaction& tx = *dm->defaultTx;
        // A letter whose document cannot be read ends the command with no message from here.
        const auto bytes = readLetterDocument(tx, CurrentFileNo, letter->key);
        if (!bytes)
            return;
        office::OfficeService& office = programPrintServices().office;
        // One document at a time can be edited, so Modify is refused while the word processor
        // already edits one; the other actions still run.
        if (action == StoredAction::Modify && office.editing()) {
            busy.off();
            prompter.showMessage(kAlreadyOpenText);
            return;
        }
        QString error;
        const auto document = office.fromBytes(*bytes, &error);
        if (!document) {
            busy.off();
            // The message names the template of the last precedent found by Create Selected Letter
            // on this page, which is empty when none was.
            prompter.showMessage(kMissingTemplateText + globals::TemplateDir + QLatin1Char('\\') +
                                 m_selectedTemplateFile);
            return;
        }
        const OfficeLetterPrinters printers = readOfficeLetterPrinters(tx);
        // The letter printer is chosen from the workstation's setting and the office's; the fax
        // printer uses its own pair and the fax is refused when that gives an empty name.
        const QString letterPrinter = choosePrinter(globals::LetterPrinter, printers.letter);
        bool done = false;
        // -1 means no date to record: Modify and Preview leave the letter's dates alone, while
        // Print, Email and Fax record theirs after success.
        int recorded = -1;
        switch (action) {
        case StoredAction::Modify: {
            const QString fileNo = CurrentFileNo;
            const StoredLetter key = letter->key;
            // The callback may run after this page is gone; the QPointer then reads null and
            // writeBack stores through a transaction of its own. fileNo and key are copies because
            // the selection and the current file may change meanwhile.
            QPointer<LettersPage> self(this);
            done = office.editDocument(
                *document, [self, fileNo, key](std::optional<QByteArray> b) { writeBack(self, fileNo, key, b); },
                &error);
            // g_edited is set only when the word processor actually took the document.
            if (done)
                g_edited = EditedLetter{fileNo, key};
            break;
        }
        case StoredAction::Preview:
            done = office.preview(*document, letter->name, letterPrinter, &error);
            break;
        case StoredAction::Print:
            done = office.print(*document, letterPrinter, letter->name, &error);
            recorded = int(LetterDate::Printed);
            break;
        case StoredAction::Email:
            done = office.email(*document, letter->name, {}, &error);
            recorded = int(LetterDate::Emailed);
            break;
        case StoredAction::Fax: {
            const QString faxPrinter = choosePrinter(globals::FaxPrinter, printers.fax);
            if (faxPrinter.isEmpty()) {
                busy.off();
                prompter.showMessage(kNoFaxPrinterText);
                return;
            }
            done = office.fax(*document, faxPrinter, letterFaxSubject(tx, CurrentFileNo), &error);
            recorded = int(LetterDate::Faxed);
            break;
        }
        }
        busy.off();
        // On failure the office service's error text is shown and no date is recorded.
        if (!done) {
            prompter.error(error);
            return;
        }
        if (recorded >= 0)
            recordDate(*letter, recorded);
    });
}

void LettersPage::btnLetterDeleteClick()
{
    if (m_readOnly)
        return;
    const auto letter = selectedLetter();
    if (!letter)
        return;
    Prompter& prompter = Prompter::instance();
    // The letter open in the word processor is refused, but only when both its file and its key
    // match.
    if (g_edited && g_edited->fileNo == CurrentFileNo && g_edited->key == letter->key) {
        prompter.warning(kOpenForEditingText);
        return;
    }
    if (!prompter.confirm(QStringLiteral("Delete the letter \"") + letter->name + QStringLiteral("\" created at ") +
                          letter->key.timeCreated + QStringLiteral("?")))
        return;
    reportFailures([&] {
        // When deleteLetter reports nothing deleted, nothing is committed and the node stays in
        // the tree.
        if (!deleteLetter(*dm->defaultTx, CurrentFileNo, letter->key))
            return;
        commit();
        // Deleting the node removes its detail lines with it.
        delete letter->node;
        LetterNodeIndex -= 8;
    });
}

// ---------------------------------------------------------------- precedents library

QTreeWidgetItem* LettersPage::selectedPrecedent() const
{
    QTreeWidgetItem* item = TV->currentItem();
    // A precedent is any item with a parent; a group is a top-level item (selectedGroup).
    return item && item->parent() ? item : nullptr;
}

QTreeWidgetItem* LettersPage::selectedGroup() const
{
    QTreeWidgetItem* item = TV->currentItem();
    return item && !item->parent() ? item : nullptr;
}

QString LettersPage::localTemplateFolder(const QString& stored) const
{
    // Empty when the mapping has no local form of the stored path.
    return templateMapping().toLocal(stored).value_or(QString());
}

QMenu* LettersPage::precedentMenu()
{
    // The menu is rebuilt on every request so that its actions match the current item and the
    // read-only state; the previous menu is deleted first, a null QPointer making that a no-op.
    delete m_menu.data();
    m_menu = new QMenu(TV);
    m_menu->setObjectName(QStringLiteral("pm_Precedents"));
    auto add = [this](const QString& text, void (LettersPage::*handler)()) {
        QAction* a = m_menu->addAction(text);
        // In read-only mode the actions are shown but disabled; an entry without a handler would
        // be disabled as well.
        a->setEnabled(handler && !m_readOnly);
        if (handler)
            connect(a, &QAction::triggered, this, handler);
    };
    // A selected precedent gets four actions, a selected group two, and no selection only the
    // new-group action.
    if (selectedPrecedent()) {
        add(QStringLiteral("Modify the selected Precedent"), &LettersPage::ModifyPrecedent);
        add(QStringLiteral("Delete the selected Precedent"), &LettersPage::DeletePrecedent);
        add(QStringLiteral("Rename the selected Precedent"), &LettersPage::RenamePrecedent);
        add(QStringLiteral("Check Precedent for field errors"), &LettersPage::CheckPrecedent);
    } else if (selectedGroup()) {
        add(QStringLiteral("Create a New Letter Group"), &LettersPage::NewLetterGroup);
        add(QStringLiteral("Create a New Letter within the selected Group"), &LettersPage::NewPrecedent);
    } else {
        add(QStringLiteral("Create a New Letter Group"), &LettersPage::NewLetterGroup);
    }
    m_menu->addSeparator();
    // This entry has no handler: choosing it only closes the menu.
    m_menu->addAction(QStringLiteral("Exit Menu"));
    return m_menu;
}

void LettersPage::NewLetterGroup()
{
    if (m_readOnly)
        return;
    Prompter& prompter = Prompter::instance();
    QString name;
    if (!prompter.inputQuery(QStringLiteral("Create New Letter Group"), QStringLiteral("Enter a New Letter Group Name"),
                             name))
        return;
    // The trimmed name is both the group's name and the last part of its stored folder, which is
    // TemplateDir followed by the name.
    name = name.trimmed();
    reportFailures([&] {
        const QString stored = globals::TemplateDir + name;
        const Decision d =
            createLetterGroup(*dm->defaultTx, name, name, std::nullopt, localTemplateFolder(stored), stored);
        // A refused decision is shown as a warning, any other one that is not done as an error;
        // only a done one is committed and added as a new group, sorted in and selected.
        if (d.kind == Decision::Kind::Refused) {
            prompter.warning(d.text);
            return;
        }
        if (!d.isDone()) {
            prompter.error(d.text);
            return;
        }
        commit();
        auto* group = new QTreeWidgetItem(TV, {name});
        group->setIcon(0, standardIcon(QStyle::SP_DirIcon));
        TV->sortItems(0, Qt::AscendingOrder);
        TV->setCurrentItem(group);
    });
}

void LettersPage::NewPrecedent()
{
    QTreeWidgetItem* group = selectedGroup();
    if (m_readOnly || !group)
        return;
    Prompter& prompter = Prompter::instance();
    reportFailures([&] {
        // A group whose folder cannot be read ends the command with no message from here.
        const auto folder = readGroupFolder(*dm->defaultTx, group->text(0));
        if (!folder)
            return;
        QString name;
        if (!prompter.inputQuery(QStringLiteral("Create a New Precedent"), QStringLiteral("Enter a Precedent Name"),
                                 name))
            return;
        name = name.trimmed();
        // The name becomes a file name inside the group's folder, so it must be a single path
        // component.
        if (!isSinglePathComponent(name)) {
            prompter.warning(badNameText(name));
            return;
        }
        // Number 0: the precedent has no stored row yet, as the tree item below also records.
        const Precedent precedent{0, name, name, 0, group->text(0), *folder};
        const auto path = localTemplatePath(templateMapping(), globals::TemplateDir, precedent);
        office::OfficeService& office = programPrintServices().office;
        // An existing template is never overwritten by a blank one.
        if (!path || QFile::exists(*path) || !office.saveNewTemplate(*path)) {
            prompter.error(QStringLiteral("ERROR - Unable to create template :") + globals::TemplateDir +
                           group->text(0) + QLatin1Char('\\') + name);
            return;
        }
        auto* item = new QTreeWidgetItem(group, {name});
        item->setIcon(0, standardIcon(QStyle::SP_FileIcon));
        item->setData(0, NumberRole, 0); // no LETTER row until the template is imported
        group->setExpanded(true);
        TV->setCurrentItem(item);
        // Once the author closes the new template its fields are read in, so
        // the precedent can be saved with them.
        const QPointer<LettersPage> alive(this);
        const QString group = precedent.group;
        QString error;
        // The callback holds copies and a QPointer, so it runs checkTemplate only if the page
        // still exists when the author closes the template; a failure to open the editor is shown,
        // the blank template staying on disk.
        if (!office.editFile(
                *path, [alive, path = *path, name, group] { if (alive) alive->checkTemplate(path, name, group); },
                &error))
            prompter.error(error);
    });
}

std::optional<Precedent> LettersPage::chosenPrecedent()
{
    QTreeWidgetItem* item = selectedPrecedent();
    // Read-only mode or no precedent selected gives nullopt silently; a failed lookup shows its
    // text first.
    if (m_readOnly || !item)
        return std::nullopt;
    const PrecedentLookup found = findPrecedent(*dm->defaultTx, item->data(0, NumberRole).toInt(), item->text(0));
    if (!found.decision.isDone()) {
        Prompter::instance().showMessage(found.decision.text);
        return std::nullopt;
    }
    return found.precedent;
}

void LettersPage::CheckPrecedent()
{
    reportFailures([&] {
        const auto precedent = chosenPrecedent();
        if (!precedent)
            return;
        const auto path = localTemplatePath(templateMapping(), globals::TemplateDir, *precedent);
        // The local path when the mapping gives one, else the stored path as it stands.
        checkTemplate(path.value_or(storedTemplatePath(globals::TemplateDir, *precedent)), precedent->letterName,
                      precedent->group);
    });
}

void LettersPage::checkTemplate(const QString& path, const QString& letterName, const QString& group)
{
    Prompter& prompter = Prompter::instance();
    reportFailures([&] {
        // The template columns come from a short transaction committed before the scan, so nothing
        // is held open during the scan and the dialog.
        db::Transaction tx(dm->dbQuillMar, db::TxKind::ReadCommitted);
        const TemplateColumns columns = readTemplateColumns(tx);
        tx.commit();
        const TemplateScanResult found = ScanTemplateFields(programPrintServices().office, path, columns);
        if (!found.decision.isDone()) {
            prompter.error(found.decision.text);
            return;
        }
        TDlg_TemplateAudit audit(dm->dbQuillMar, found.scan, path, group, TV);
        audit.edt_LetterName->setText(letterName);
        // Yes in the audit dialog reloads both trees, so whatever the dialog saved shows up in the
        // library.
        if (prompter.execDialog(audit) == ui::mrYes)
            LoadLetterTrees();
    });
}

void LettersPage::ModifyPrecedent()
{
    Prompter& prompter = Prompter::instance();
    reportFailures([&] {
        const auto precedent = chosenPrecedent();
        if (!precedent)
            return;
        const auto path = localTemplatePath(templateMapping(), globals::TemplateDir, *precedent);
        // A template missing on this workstation is reported before the word processor is asked to
        // open it.
        if (!path || !QFile::exists(*path)) {
            prompter.showMessage(missingTemplateText(globals::TemplateDir, *precedent));
            return;
        }
        office::OfficeService& office = programPrintServices().office;
        QString error;
        // No callback: nothing is read back when the author closes the template. A failure reads
        // as already open whenever the word processor is already editing a document.
        if (!office.editFile(*path, {}, &error))
            prompter.showMessage(office.editing() ? kAlreadyOpenText : error);
    });
}

void LettersPage::DeletePrecedent()
{
    QTreeWidgetItem* item = selectedPrecedent();
    if (m_readOnly || !item)
        return;
    Prompter& prompter = Prompter::instance();
    // Only the precedent and its letter fields are deleted; the confirmation tells the user the
    // template file stays.
    if (!prompter.confirm(QStringLiteral("Delete the precedent \"") + item->text(0) +
                          QStringLiteral("\" and its letter fields? Its template file is kept.")))
        return;
    reportFailures([&] {
        // The tree item is removed only after the delete and the commit have both succeeded.
        deletePrecedent(*dm->defaultTx, item->data(0, NumberRole).toInt());
        commit();
        delete item;
    });
}

void LettersPage::RenamePrecedent()
{
    QTreeWidgetItem* item = selectedPrecedent();
    if (m_readOnly || !item)
        return;
    Prompter& prompter = Prompter::instance();
    // The prompt starts with the current name; an answer that is empty after trimming changes
    // nothing.
    QString name = item->text(0);
    if (!prompter.inputQuery(QStringLiteral("Rename the selected Precedent"), QStringLiteral("Enter a Precedent Name"),
                             name))
        return;
    name = name.trimmed();
    if (name.isEmpty())
        return;
    reportFailures([&] {
        // When renamePrecedent reports no change, nothing is committed and the tree keeps the old
        // name; otherwise the new text is sorted into its group.
        if (!renamePrecedent(*dm->defaultTx, item->data(0, NumberRole).toInt(), name))
            return;
        commit();
        item->setText(0, name);
        TV->sortItems(0, Qt::AscendingOrder);
    });
}

} // namespace qm::trust
