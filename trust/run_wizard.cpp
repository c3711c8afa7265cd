/*
 * Builds the frame shared by the run wizards: a four-page stacked notebook moved by link labels
 * and Back/Next, and helpers for combo lists, optional dates, definition rows and the screen steps
 * of test and live runs. Subclasses add the pages in order and supply the click handlers,
 * clearRun, definitions() and FormCreate. openOnPage runs FormCreate before the first navigation.
 * All navigation goes through btn_NextClick into showPage. showPage keeps m_runPending, so
 * clearRun runs only when page 2 is entered, not while it stays shown.
 */
#include "trust/run_wizard.h"

#include "core/access_rights.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/progress_dialog.h"
#include "core/saved_reports.h"
#include "engine/run_report_file.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/dates.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/date_edit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qm::trust {

namespace {
// What an empty date edit holds.
const QDate kNoDate(1899, 12, 30);
// Each holding-account item holds its number as plain item data and its short name under this
// second role, which chosenAccountName reads back.
const int kShortNameRole = Qt::UserRole + 1;
// Always item 0 of a holding-account list; the chosen* helpers treat index 0 as no choice.
const QString kSelectHoldingAccount = QStringLiteral("(Select Holding Account)");
} // namespace

RunWizard::RunWizard(const QString& objectName, const QString& caption, const Pages& pages, QWidget* parent)
    : QWidget(parent), m_pages(pages)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);

    notebook1 = new QStackedWidget(this);
    notebook1->setObjectName(QStringLiteral("notebook1"));
    auto* links = new QVBoxLayout;
    for (int i = 0; i < 4; ++i) {
        lbl_Links[i] = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(i).arg(pages.links[i].toHtmlEscaped()),
                                  this);
        lbl_Links[i]->setObjectName(QStringLiteral("lbl_Link%1").arg(i));
        QLabel* label = lbl_Links[i];
        // The label itself is passed as sender, and btn_NextClick matches it against lbl_Links.
        // The href index is not read.
        connect(label, &QLabel::linkActivated, this, [this, label] { btn_NextClick(label); });
        links->addWidget(label);
    }
    links->addStretch();

    btn_Back = new QPushButton(QStringLiteral("< Back"), this);
    btn_Back->setObjectName(QStringLiteral("btn_Back"));
    // Back starts disabled; once a page is shown, showPage sets both Back and Next.
    btn_Back->setEnabled(false);
    btn_Next = new QPushButton(QStringLiteral("Next >"), this);
    btn_Next->setObjectName(QStringLiteral("btn_Next"));
    btn_Help = new QPushButton(QStringLiteral("Help ?"), this);
    btn_Help->setObjectName(QStringLiteral("btn_Help"));
    btn_Close = new QPushButton(QStringLiteral("Close"), this);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    connect(btn_Back, &QPushButton::clicked, this, [this] { btn_NextClick(btn_Back); });
    connect(btn_Next, &QPushButton::clicked, this, [this] { btn_NextClick(btn_Next); });
    connect(btn_Help, &QPushButton::clicked, this, &RunWizard::btn_HelpClick);
    // Close goes through QWidget::close, so closeEvent's unsaved-definition question applies
    // first. WA_DeleteOnClose deletes the wizard only when the close is accepted.
    connect(btn_Close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btn_Back, btn_Next, btn_Help, btn_Close})
        buttons->addWidget(b);
    auto* body = new QHBoxLayout;
    body->addLayout(links);
    body->addWidget(notebook1, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
}

// A page's notebook index is the order of its addPage call. Pages must be added as 0..3 for the
// links, Back/Next, page 2's run logic and the help topics to agree.
QWidget* RunWizard::addPage(const QString& heading)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(heading, page);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);
    notebook1->addWidget(page);
    return page;
}

void RunWizard::addIntroductionPage(const QString& heading, const QStringList& lines)
{
    QWidget* page = addPage(heading);
    // The cast holds because addPage always gives the page a QVBoxLayout.
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    layout->addWidget(new QLabel(lines.join(QLatin1Char('\n')), page));
    layout->addStretch();
}

QPushButton* RunWizard::makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* RunWizard::makeLineEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QComboBox* RunWizard::makeCombo(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

QWidget* RunWizard::openOnPage(RunWizard* wizard, QMdiArea* area, const QString& page)
{
    QMdiSubWindow* frame = area ? area->addSubWindow(wizard) : nullptr;
    try {
        wizard->FormCreate();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        // Closing the sub-window, or the bare wizard, deletes the wizard through WA_DeleteOnClose.
        // The caller gets nullptr and must not use the pointer again.
        if (frame)
            frame->close();
        else
            wizard->close();
        return nullptr;
    }
    // The menu item is the sender: it sets the page and moves nothing.
    wizard->notebook1->setCurrentIndex(std::clamp(page.toInt(), 0, 3));
    // The page text is clamped: "7" gives 3, and text that is not a number gives 0. A nullptr
    // sender only runs showPage, which sets Back/Next and starts a run if the page is 2.
    wizard->btn_NextClick(nullptr);
    if (frame) {
        frame->show();
        const QRect free = area->viewport()->rect();
        // The frame is centred in the viewport, and max(0, …) pins a frame larger than the area to
        // the top-left. Example: viewport 800 wide and frame 600 wide gives x = 100.
        frame->move(std::max(0, (free.width() - frame->width()) / 2), std::max(0, (free.height() - frame->height()) / 2));
    } else {
        wizard->show();
    }
    return wizard;
}

QHBoxLayout* RunWizard::definitionButtons(QWidget* page, const QStringList& order)
{
    const struct {
        QString caption;
        QPushButton** member;
        void (RunWizard::*click)();
    } buttons[] = {
        {QStringLiteral("Add"), &btn_Add, &RunWizard::btn_AddClick},
        {QStringLiteral("Edit"), &btn_Edit, &RunWizard::btn_EditClick},
        {QStringLiteral("Delete"), &btn_Delete, &RunWizard::btn_DeleteClick},
        {QStringLiteral("Save"), &btn_Save, &RunWizard::btn_SaveClick},
        {QStringLiteral("Cancel"), &btn_Cancel, &RunWizard::btn_CancelClick},
    };
    // Buttons are made in the order of `order`, and captions not in the table make nothing. Each
    // object name is "btn_" plus the caption, e.g. "btn_Add".
    auto* row = new QHBoxLayout;
    for (const QString& caption : order)
        for (const auto& b : buttons)
            if (b.caption == caption) {
                *b.member = makeButton(page, QStringLiteral("btn_") + caption, caption);
                connect(*b.member, &QPushButton::clicked, this, b.click);
                row->addWidget(*b.member);
            }
    return row;
}

// Needs all five definition buttons to exist, since each of them is enabled or disabled here.
void RunWizard::setDefinitionEditing(bool editing, const QList<QWidget*>& inputs, QComboBox* list)
{
    for (QWidget* w : inputs)
        w->setEnabled(editing);
    for (QWidget* w : {btn_Save, btn_Cancel})
        w->setEnabled(editing);
    for (QWidget* w : {btn_Add, btn_Edit, btn_Delete})
        w->setEnabled(!editing);
    list->setEnabled(!editing);
}

QHBoxLayout* RunWizard::runButtons(QWidget* page)
{
    btn_TestProcess = makeButton(page, QStringLiteral("btn_TestProcess"), QStringLiteral("Test"));
    btn_Process = makeButton(page, QStringLiteral("btn_Process"), QStringLiteral("Process"));
    connect(btn_TestProcess, &QPushButton::clicked, this, [this] { btn_TestProcessClick(btn_TestProcess); });
    // Both buttons call the same handler, with the button as sender.
    connect(btn_Process, &QPushButton::clicked, this, [this] { btn_TestProcessClick(btn_Process); });
    auto* row = new QHBoxLayout;
    row->addWidget(btn_TestProcess);
    row->addWidget(btn_Process);
    return row;
}

QList<QLabel*> RunWizard::runFields(QWidget* page, QFormLayout* form, const QStringList& captions)
{
    QList<QLabel*> fields;
    for (const QString& caption : captions) {
        // The labels have no object name and come back in the order of `captions`, one form row
        // each.
        fields << new QLabel(page);
        form->addRow(caption, fields.back());
    }
    return fields;
}

QCheckBox* RunWizard::reversedBox(QWidget* page, QFormLayout* form)
{
    auto* box = new QCheckBox(QStringLiteral("Reversed"), page);
    box->setObjectName(QStringLiteral("dbcbx_Reversed"));
    // The tick only displays the run's state; the user cannot change it.
    box->setEnabled(false);
    form->addRow(box);
    return box;
}

void RunWizard::btn_NextClick(QObject* sender)
{
    const int before = notebook1->currentIndex();
    int page = before;
    // Next on page 3 stays on 3, and Back on page 0 stays on 0.
    if (sender == btn_Next)
        page = std::min(page + 1, 3);
    else if (sender == btn_Back)
        page = std::max(page - 1, 0);
    for (int i = 0; i < 4; ++i)
        if (sender == lbl_Links[i])
            page = i;
    // Leaving page 2 by any sender drops the pending run. Example: on page 2, Back goes to page 1
    // and clears the flag; Next then returns to page 2 and calls clearRun. Staying on page 2
    // (nullptr or link 2) keeps the run.
    if (before == 2 && page != 2)
        m_runPending = false;
    showPage(page);
}

void RunWizard::showPage(int page)
{
    notebook1->setCurrentIndex(page);
    // clearRun runs before the flag is set, and only on entering page 2 with no run pending.
    if (page == 2 && !m_runPending) {
        clearRun();
        m_runPending = true;
    }
    btn_Next->setEnabled(page != 3);
    btn_Back->setEnabled(page != 0);
}

// The index is clamped so an empty notebook (index -1) still picks a valid help topic.
void RunWizard::btn_HelpClick() { ShowHelpTopic(m_pages.helpTopics[std::clamp(notebook1->currentIndex(), 0, 3)]); }

void RunWizard::fillList(QComboBox* box, const QString& none, db::DataSet* ds, const QString& column)
{
    // Signals stay blocked while the list is rebuilt, so currentIndexChanged handlers do not react
    // to the cleared and partly filled list.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(none);
    // A null or closed data set leaves only `none`. Otherwise item i+1 is row i, which
    // moveOnFromPostedRun relies on.
    if (ds && ds->isOpen())
        for (int row = 0; row < ds->recordCount(); ++row)
            box->addItem(ds->valueAt(row, column).toString());
}

void RunWizard::refillList(QComboBox* box, const QString& none, db::DataSet* ds, const QString& column)
{
    const int kept = box->currentIndex();
    fillList(box, none, ds, column);
    // A kept index of -1, or one past the new end, falls back to 0. Example: kept 5 in a new list
    // of 3 items gives 0. The blocker in fillList has ended by now, so a change of place here does
    // signal.
    box->setCurrentIndex(kept < box->count() ? std::max(kept, 0) : 0);
}

void RunWizard::openLive(const QList<db::DataSet*>& sets)
{
    for (db::DataSet* ds : sets) {
        // Each set is closed before its mode changes, and reopening it reads its rows again as
        // writable.
        ds->close();
        ds->setReadOnly(false);
        ds->open();
    }
}

void RunWizard::fillHoldingAccounts(QComboBox* box)
{
    // The chosen account number is read before the clear and chosen again by number after the
    // refill.
    const QString kept = chosenAccount(box);
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(kSelectHoldingAccount);
    db::DataSet* accounts = dm->tbl_HoldingAcc;
    // The shared holding-account table is opened only when closed and is left open.
    if (!accounts->isOpen())
        accounts->open();
    for (int row = 0; row < accounts->recordCount(); ++row) {
        const QString number = accounts->valueAt(row, QStringLiteral("ACCOUNTNUMBER")).toString();
        const QString shortName = accounts->valueAt(row, QStringLiteral("SHORTNAME")).toString();
        box->addItem(number + QStringLiteral("  ") + shortName, number);
        box->setItemData(box->count() - 1, shortName, kShortNameRole);
    }
    // This runs while `quiet` still blocks signals, so restoring the choice sends no signal. A
    // number no longer listed falls back to the placeholder.
    chooseAccount(box, kept);
}

QString RunWizard::chosenAccount(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData().toString() : QString();
}

QString RunWizard::chosenAccountName(const QComboBox* box)
{
    return box->currentIndex() > 0 ? box->currentData(kShortNameRole).toString() : QString();
}

void RunWizard::chooseAccount(QComboBox* box, const QString& account)
{
    // The account is trimmed. A blank account, or one not found (findData gives -1), selects index
    // 0.
    const int at = account.trimmed().isEmpty() ? -1 : box->findData(account.trimmed());
    box->setCurrentIndex(std::max(at, 0));
}

void RunWizard::fillFileTypes(QComboBox* box, const QString& none)
{
    db::DataSet* types = dm->qry_FileType;
    // The query is reopened read-only on every fill, so the list shows the file types as they are
    // now.
    types->close();
    types->setReadOnly(true);
    types->open();
    fillList(box, none, types, QStringLiteral("FILETYPE"));
}

QString RunWizard::chosenFileType(const QComboBox* box)
{
    // The item text is the file type, since fillList stores no item data.
    return box->currentIndex() > 0 ? box->currentText() : QString();
}

QDateEdit* RunWizard::makeDateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new ui::DateEdit(parent);
    edit->setObjectName(name);
    edit->setOptional(true);
    // kNoDate stands for empty: dateOf maps it to a null QDate, and clearDate writes it back.
    edit->setDate(kNoDate);
    return edit;
}

QDate RunWizard::dateOf(const QDateEdit* edit) { return edit->date() == kNoDate ? QDate() : edit->date(); }

void RunWizard::clearDate(QDateEdit* edit) { edit->setDate(kNoDate); }

void RunWizard::closeEvent(QCloseEvent* event)
{
    // A definition being added or changed is not dropped without a word.
    if (db::DataSet* ds = definitions(); db::editing(ds)) {
        // No keeps the window open with the edit still pending. Yes cancels the pending row, then
        // the close goes ahead.
        if (!Prompter::instance().confirm(kUnsavedDefinitionText)) {
            event->ignore();
            return;
        }
        ds->cancel();
    }
    QWidget::closeEvent(event);
}

bool RunWizard::startDefinition(db::DataSet& ds, bool append)
{
    // An exception from append or edit becomes an error message and false, so the caller can stay
    // at rest.
    try {
        if (append)
            ds.append();
        else
            ds.edit();
        return true;
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return false;
    }
}

bool RunWizard::postDefinition(db::DataSet& ds, const std::function<void(db::DataSet&)>& fill)
{
    try {
        // In any state but Insert or Edit, nothing is filled or posted and the result is still
        // true.
        if (ds.state() == db::DataSet::State::Insert || ds.state() == db::DataSet::State::Edit) {
            fill(ds);
            ds.post();
            // The commit is on the shared default transaction. The refresh after it reads the rows
            // again, since their keys last one transaction.
            dm->defaultTx->commit();
            ds.refresh();
        }
        return true;
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return false;
    }
}

void RunWizard::deleteDefinition(db::DataSet& ds, const QString& question)
{
    // An empty set asks nothing, and No deletes nothing.
    if (ds.isEmpty() || !Prompter::instance().confirm(question))
        return;
    try {
        // The refresh before deleteRecord gives the current row a key of the current transaction;
        // the one after shows the set without it.
        ds.refresh();
        ds.deleteRecord();
        dm->defaultTx->commit();
        ds.refresh();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

bool RunWizard::mayProcess()
{
    // The check is the "TrustAcc" right, on the default transaction, for the logged-on user.
    if (HasAccessRight(*dm->defaultTx, globals::CurrentUser, QStringLiteral("TrustAcc")))
        return true;
    Prompter::instance().warning(kNoAccessText);
    return false;
}

bool RunWizard::showDecision(const Decision& d)
{
    if (!d.text.isEmpty()) {
        switch (d.kind) {
        case Decision::Kind::Done: Prompter::instance().information(d.text); break;
        case Decision::Kind::Refused: Prompter::instance().warning(d.text); break;
        case Decision::Kind::Failed: Prompter::instance().error(d.text); break;
        // An Ask is shown as a question, but its answer is not used. The result comes from isDone
        // alone, also when the text is empty.
        case Decision::Kind::Ask: Prompter::instance().confirm(d.text); break;
        }
    }
    return d.isDone();
}

RunWizard::Progress RunWizard::showProgress(const QString& caption, int files)
{
    auto* dialog = new TDlg_Progress(this, QStringLiteral("Ledger"));
    dialog->setWindowTitle(caption);
    dialog->Label3->setText(QStringLiteral("0"));
    dialog->Label4->setText(QStringLiteral("0"));
    // The max keeps a valid range for zero files: the bar then runs 1 to 1.
    dialog->ProgressBar->setRange(1, std::max(files, 1));
    dialog->show();
    Progress p;
    p.step = [dialog, files](int processed, int counted) {
        dialog->Label3->setText(QString::number(processed));
        dialog->ProgressBar->setFormat(QString::number(processed) + QStringLiteral(" of ") + QString::number(files));
        dialog->ProgressBar->setValue(processed);
        dialog->Label4->setText(QString::number(counted));
    };
    // The dialog is a child of the wizard, and close deletes it. Call close at most once and step
    // not after it, since both capture the same pointer.
    p.close = [dialog] { delete dialog; };
    return p;
}

void RunWizard::finishTestRun(Progress& progress, const QString& name, const QStringList& lines)
{
    const QString folder = savedReportsFolder();
    // On a write error the function returns before close, so the progress dialog stays until the
    // wizard deletes it.
    if (const auto error = writeRunReport(folder, name, lines)) {
        Prompter::instance().error(*error);
        return;
    }
    progress.close();
    openSavedReport(QDir(folder).filePath(name), this);
}

void RunWizard::finishLiveRun(PendingRunReport& report, db::DataSet& runs, const QString& run)
{
    const auto error = report.publish();
    // The runs are read again before either message, also when publishing failed. The report is
    // opened only when it was published.
    runs.refresh();
    const QString posted = run + QStringLiteral(" has been posted.\n");
    if (error) {
        Prompter::instance().warning(posted + QStringLiteral("Its report could not be saved under its name: ") + *error);
        return;
    }
    Prompter::instance().information(posted + QStringLiteral("Its report is saved as ") +
                                     QDir::toNativeSeparators(report.path()));
    openSavedReport(report.path(), this);
}

void RunWizard::moveOnFromPostedRun(QComboBox* list, const db::DataSet& runs, const QString& column, int runNo)
{
    clearRun();
    // With the offer cleared, any text left in the name edit counts as typed at the next
    // offerRunName.
    m_offeredRunName.clear();
    // Going from page 2 to link 3 also clears m_runPending, so the next visit to page 2 calls
    // clearRun.
    btn_NextClick(lbl_Links[3]);
    // List item row+1 matches data set row `row` because item 0 is the `none` entry. The loop
    // stops at the list's end. Example: runNo in row 2 selects item 3.
    for (int row = 0; row < runs.recordCount() && row + 1 < list->count(); ++row)
        if (runs.valueAt(row, column).toInt() == runNo)
            list->setCurrentIndex(row + 1);
}

void RunWizard::settleLeftoverReports(const std::function<QStringList(db::Transaction&, const QString&)>& settle)
{
    // Without a connection nothing is settled and no error is shown.
    if (!dm->connected())
        return;
    // A new snapshot transaction is made here for `settle`, separate from the default one.
    db::Transaction tx(dm->dbQuillMar, db::TxKind::Snapshot);
    const QStringList errors = settle(tx, savedReportsFolder());
    // All file errors are joined, one per line, into a single error message.
    if (!errors.isEmpty())
        Prompter::instance().error(errors.join(QLatin1Char('\n')));
}

void RunWizard::reverseChosenRun(int row, bool reversed, const ReversalTexts& texts,
                                 const std::function<Decision(bool)>& reverse, db::DataSet& runs)
{
    // The checks run in a fixed order: right, already reversed, run chosen, then the question.
    // Each early return skips the refresh at the end.
    if (!mayProcess())
        return;
    Prompter& prompter = Prompter::instance();
    if (reversed) {
        prompter.warning(texts.alreadyReversed);
        return;
    }
    if (row < 0) {
        prompter.warning(texts.selectRun);
        return;
    }
    if (!prompter.confirm(texts.question))
        return;
    Decision d = reverse(false);
    // No to the overdraw question becomes a refusal with empty text, which showDecision does not
    // display.
    if (d.kind == Decision::Kind::Ask)
        d = prompter.confirm(d.text) ? reverse(true) : Decision::refused(QString());
    showDecision(d);
    // The runs are read again whatever the decision was; a failed refresh is shown as an error.
    try {
        runs.refresh();
    } catch (const std::exception& e) {
        prompter.error(db::errorText(e));
    }
}

void RunWizard::offerRunName(QLineEdit* edit, const QString& name)
{
    const QString typed = edit->text();
    // Example: an empty edit gets the name. An edit still holding the last offer gets the new one.
    // Text the user typed is kept, and m_offeredRunName is left as it was.
    if (!typed.isEmpty() && typed != m_offeredRunName)
        return;
    m_offeredRunName = name;
    edit->setText(name);
}

QString RunWizard::runDateSuffix(const QDateEdit* dateStamp)
{
    const QDate day = dateOf(dateStamp);
    // An empty date gives an empty suffix; otherwise a space, then the short date.
    return day.isValid() ? QLatin1Char(' ') + text::formatShortDate(day) : QString();
}

} // namespace qm::trust
