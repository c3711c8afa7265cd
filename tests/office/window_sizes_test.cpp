// Every window and dialog the program opens, from its window registry and from
// its menus, on a laptop's 1366x768 screen. A window fails when it is larger
// than the screen or its workspace, when its content is squeezed below the
// size it needs (a row cut or under the status bar), when a dialog shows a
// scroll bar at its own size, or when a caption, button or column header is
// narrower than its text. Every window shown in the workspace also closes its
// frame, by its own close and by the frame's.
//
// The windows come from the registry and the menus as they are, so a window
// added later is covered without a change here.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/minimise_on_close.h"
#include "core/window_registry.h"
#include "platform/ui/widget_prompter.h"
#include "platform/ui/workspace_frames.h"
#include "support/fake_browser_view.h"
#include "support/main_form_fixture.h"
#include "support/recording_shell_opener.h"
#include "support/sample_postings.h"
#include "engine/payment_cancellation.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "admin/external_cheque_dialog.h"
#include "admin/file_and_balance_dialog.h"
#include "letters/letter_audit_dialog.h"
#include "letters/template_audit_dialog.h"
#include "admin/register_program_windows.h"
#include "admin/setup_assistant.h"
#include "platform/ui/title_width.h"
#include "platform/ui/pdf_preview_window.h"
#include "engine/money.h"
#include "platform/ui/grid_columns.h"
#include "platform/ui/data_binding.h"
#include "office/document_register_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <iostream>
#include <set>

using namespace qm;

namespace {

const QSize kScreen(1366, 768);

bool shownIn(const QWidget* w, const QWidget* top) { return w->isVisible() && w->isVisibleTo(top) && w->window() == top->window(); }

// Parts that Qt draws for itself (calendar navigation, tab scrollers, the
// workspace's frame buttons) are not the window's captions.
bool qtsOwn(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QCalendarWidget*>(p) ||
            qobject_cast<const QTabBar*>(p) || qobject_cast<const QScrollBar*>(p))
            return true;
        if (p->inherits("QMdiSubWindow") || p->isWindow())
            break;
    }
    return qobject_cast<const QTabBar*>(w->parentWidget()) != nullptr;
}

// Inside a scrolled area (other than the window itself) a part may stand beyond the edge.
bool inScrolledArea(const QWidget* w, const QWidget* top)
{
    for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p))
            return true;
    return false;
}

QString nameOf(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* l = qobject_cast<const QLabel*>(w))
        n += QStringLiteral(" \"") + l->text().left(40) + QLatin1Char('"');
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        n += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    return n;
}

// What is wrong with `top` (a dialog, a window of its own or a workspace window) as shown.
QStringList problemsOf(QWidget* top, bool dialog)
{
    QStringList found;
    QWidget* win = top->window();
    const QRect screen = win->screen() ? win->screen()->availableGeometry() : QRect(QPoint(), kScreen);
    if (win->frameGeometry().width() > screen.width() || win->frameGeometry().height() > screen.height())
        found << QStringLiteral("larger than the screen: %1x%2").arg(win->frameGeometry().width()).arg(win->frameGeometry().height());
    if (auto* frame = qobject_cast<QMdiSubWindow*>(top->parentWidget())) {
        const QSize area = frame->mdiArea()->viewport()->size();
        if (frame->width() > area.width() || frame->height() > area.height())
            found << QStringLiteral("larger than the workspace: %1x%2 in %3x%4")
                         .arg(frame->width()).arg(frame->height()).arg(area.width()).arg(area.height());
    }
    // A window of its own shows its whole title (room left for the title
    // bar's icon and buttons).
    if (top->isWindow() && !top->windowTitle().isEmpty()) {
        const int title = ui::titleWidth(top);
        if (win->width() < title)
            found << QStringLiteral("title cut: %1 < %2").arg(win->width()).arg(title);
    }
    const QSize needs = top->minimumSizeHint();
    if (top->layout() && (top->width() < needs.width() || top->height() < needs.height()))
        found << QStringLiteral("content cut: %1x%2 shown, %3x%4 needed")
                     .arg(top->width()).arg(top->height()).arg(needs.width()).arg(needs.height());
    if (dialog)
        for (QScrollArea* s : top->findChildren<QScrollArea*>())
            if (shownIn(s, top) && (s->horizontalScrollBar()->isVisible() || s->verticalScrollBar()->isVisible()))
                found << QStringLiteral("scroll bar in ") + nameOf(s);
    for (QLabel* l : top->findChildren<QLabel*>()) {
        if (!shownIn(l, top) || qtsOwn(l) || inScrolledArea(l, top) || l->text().trimmed().isEmpty())
            continue;
        const QSize hint = l->wordWrap() ? l->minimumSizeHint() : l->sizeHint();
        if (l->width() < hint.width())
            found << QStringLiteral("label cut: ") + nameOf(l) +
                         QStringLiteral(" %1 < %2").arg(l->width()).arg(hint.width());
    }
    for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
        if (!shownIn(b, top) || qtsOwn(b) || inScrolledArea(b, top) || b->text().trimmed().isEmpty() ||
            qobject_cast<QToolBar*>(b->parentWidget()))
            continue;
        if (b->width() < b->sizeHint().width())
            found << QStringLiteral("button cut: ") + nameOf(b) +
                         QStringLiteral(" %1 < %2").arg(b->width()).arg(b->sizeHint().width());
    }
    // Every tab of a page control is in sight, none behind scroll arrows.
    for (QTabBar* bar : top->findChildren<QTabBar*>()) {
        if (!shownIn(bar, top) || bar->count() == 0)
            continue;
        const QRect last = bar->tabRect(bar->count() - 1);
        if (bar->tabRect(0).left() < 0 || last.right() >= bar->width())
            found << QStringLiteral("tabs behind scroll arrows: ") + nameOf(bar->parentWidget()) +
                         QStringLiteral(" %1 < %2").arg(bar->width()).arg(last.right() + 1);
    }
    // A box shows the whole of the text in it.
    for (QLineEdit* e : top->findChildren<QLineEdit*>()) {
        if (!shownIn(e, top) || qtsOwn(e) || inScrolledArea(e, top) || e->text().isEmpty() ||
            e->echoMode() != QLineEdit::Normal)
            continue;
        const QMargins m = e->textMargins();
        const int room = e->contentsRect().width() - m.left() - m.right() - 4; // the box's own inner margins
        const int needs = e->fontMetrics().horizontalAdvance(e->text());
        if (room < needs)
            found << QStringLiteral("text cut: ") + nameOf(e) + QStringLiteral(" \"") + e->text().left(40) +
                         QStringLiteral("\" %1 < %2").arg(room).arg(needs);
    }
    // A grid shows all its columns at the window's size.
    for (QAbstractItemView* v : top->findChildren<QAbstractItemView*>()) {
        auto* table = qobject_cast<QTableView*>(v);
        if (!table || !shownIn(v, top) || qtsOwn(v) || inScrolledArea(v, top) || table->horizontalHeader()->isHidden())
            continue;
        if (v->horizontalScrollBar()->isVisible())
            found << QStringLiteral("columns not all shown: ") + nameOf(v) +
                         QStringLiteral(" %1 of %2")
                             .arg(v->viewport()->width())
                             .arg(table->horizontalHeader()->length());
    }
    for (QHeaderView* h : top->findChildren<QHeaderView*>()) {
        if (!shownIn(h, top) || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0)
                continue;
            auto* view = qobject_cast<QAbstractItemView*>(h->parentWidget());
            const int values = view ? view->sizeHintForColumn(c) : 0;
            if (h->sectionSize(c) < std::min(values, ui::kMaxFittedColumnWidth))
                found << QStringLiteral("values cut in column \"") +
                             h->model()->headerData(c, Qt::Horizontal).toString() + QStringLiteral("\" of ") +
                             nameOf(h->parentWidget()) +
                             QStringLiteral(" %1 < %2").arg(h->sectionSize(c)).arg(values);
            if (h->sectionSize(c) < h->sectionSizeHint(c))
                found << QStringLiteral("column header cut: \"") +
                             h->model()->headerData(c, Qt::Horizontal).toString() +
                             QStringLiteral("\" in ") + nameOf(h->parentWidget()) +
                             QStringLiteral(" %1 < %2").arg(h->sectionSize(c)).arg(h->sectionSizeHint(c));
        }
    }
    return found;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Looks at every modal dialog before answering it as the script says (or Cancel).
struct LookingPrompter : ScriptedPrompter {
    std::function<void(QDialog&)> look;
    int execDialog(QDialog& dialog) override
    {
        if (look && dialog.objectName() != QLatin1String("TDlg_Logon")) {
            dialog.show();
            settle();
            look(dialog);
            dialog.hide();
        }
        return ScriptedPrompter::execDialog(dialog);
    }
};

struct WindowSizes : test::MainFormFixture {
    LookingPrompter looking;
    RecordingShellOpener shell;
    std::map<QString, QStringList> problems; // by window
    std::set<QString> seen;

    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        Prompter::install(&looking);
        registerProgramWindows();
        test::FakeBrowserView::install();
        ShellOpener::install(&shell);
        looking.look = [this](QDialog& d) { look(&d, true, QStringLiteral("dialog ")); };
        writeIni(QStringLiteral("[Directories]\r\nReportsDir=%1/reports/\r\n").arg(QStringLiteral(QUILLMAR_SOURCE_DIR)));
        sql(QStringLiteral("UPDATE CONTROL SET MAINREPORTSDIR = ?"), {QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/")});
        markOfficeSetUp();
        // A file with a client, so the file window has something to show.
        sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, OPENEDBY, TRANDESCRIPTION) VALUES (?, ?, ?, ?, ?)",
            {"         7", "AB", "Open", "Administrator", "Purchase of 12 Harbour Street"});
        test::postMovement(db.conn(), QStringLiteral("         7"), QDateTime(QDate(2026, 12, 13), QTime(9, 15)), 1250.0);
        test::postMovement(db.conn(), QStringLiteral("         7"), QDateTime(QDate(2026, 12, 13), QTime(9, 45)), -250.0);
        db.detachFirst();
        start();
        looking.dialog(test::logonAs(QStringLiteral("Administrator")));
        w->show();
        w->FormActivate();
        w->showMaximized();
        settle();
    }
    void TearDown() override
    {
        ShellOpener::install(nullptr);
        setBrowserViewFactory({});
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        Prompter::install(nullptr);
        test::MainFormFixture::TearDown();
    }

    void look(QWidget* top, bool dialog, const QString& prefix)
    {
        const QString title = top->windowTitle().isEmpty() ? top->objectName() : top->windowTitle();
        const QString key = prefix + title + QStringLiteral(" (") + top->metaObject()->className() + QLatin1Char(')');
        seen.insert(key);
        // QM_WINDOW_SHOTS=<folder>: a picture of each window looked at, to see them by eye.
        if (const QString shots = qEnvironmentVariable("QM_WINDOW_SHOTS"); !shots.isEmpty()) {
            QString file = key;
            file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            QWidget* shown = top->parentWidget() && qobject_cast<QMdiSubWindow*>(top->parentWidget()) ? w.get() : top;
            shown->grab().save(QDir(shots).filePath(file.left(80) + QStringLiteral(".png")));
        }
        QStringList p = problemsOf(top, dialog);
        // A dialog, centred on the main window, leaves its menu bar in sight.
        if (dialog && top->isWindow() && w && w->isVisible() && w->menuBar()->isVisible()) {
            QMenuBar* bar = w->menuBar();
            const QRect menus(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            if (top->frameGeometry().intersects(menus))
                p << QStringLiteral("over the menu bar: top %1, menu bar %2 to %3")
                         .arg(top->frameGeometry().top())
                         .arg(menus.top())
                         .arg(menus.bottom());
        }
        if (!p.isEmpty())
            problems[key] = p;
    }

    // Every window now shown: the workspace's and those of their own.
    void lookAtEverything(const QString& how)
    {
        settle();
        for (QMdiSubWindow* frame : w->mdiArea()->subWindowList())
            if (frame->isVisible() && frame->widget())
                look(frame->widget(), false, how + QStringLiteral(": "));
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != w.get() && t->isVisible() && !t->inherits("QMenu") && !t->inherits("QCalendarPopup") &&
                !t->inherits("QComboBoxPrivateContainer"))
                look(t, qobject_cast<QDialog*>(t) != nullptr, how + QStringLiteral(": "));
    }

    void closeEverything()
    {
        // The web browser only minimises on the user's close: here it goes too.
        for (QMdiSubWindow* frame : w->mdiArea()->subWindowList())
            if (frame->widget() && minimisesOnClose(frame->widget()))
                allowRealClose(frame->widget());
        w->closeAllChildren();
        for (QMdiSubWindow* frame : w->mdiArea()->subWindowList())
            frame->close();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != w.get() && t->isVisible() && !t->inherits("QMenu"))
                t->close();
        settle();
    }

    // As the main window opens a registered window: its frame in the workspace.
    void open(const QString& name)
    {
        try {
            w->addChildWindow(WindowRegistry::instance().windows.at(name)(w->mdiArea(), QString()));
        } catch (const std::exception&) {
        }
        settle();
    }

    QString report() const
    {
        QStringList lines;
        for (const auto& [window, p] : problems)
            lines << window + QStringLiteral(":\n    ") + p.join(QStringLiteral("\n    "));
        return lines.join(QLatin1Char('\n'));
    }
};

} // namespace

TEST_F(WindowSizes, TheScreenIsALaptops)
{
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kScreen);
    EXPECT_LE(w->frameGeometry().width(), kScreen.width());
    EXPECT_LE(w->frameGeometry().height(), kScreen.height());
    const QStringList p = problemsOf(w.get(), false);
    EXPECT_TRUE(p.isEmpty()) << p.join('\n').toStdString();
}

TEST_F(WindowSizes, EveryRegisteredWindowFitsAndShowsItsContent)
{
    QStringList names;
    for (const auto& [name, opener] : WindowRegistry::instance().windows)
        names << name;
    ASSERT_GT(names.size(), 15);
    for (const QString& name : names) {
        closeEverything();
        open(name);
        lookAtEverything(name);
    }
    // The file window, on its first page and on each of the others.
    closeEverything();
    globals::SelectedNumber = QStringLiteral("7");
    w->Search(Tfrm_MainForm::SearchFrom::Caller);
    settle();
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    QWidget* file = w->mdiArea()->subWindowList().front()->widget();
    lookAtEverything(QStringLiteral("file window"));
    if (qEnvironmentVariableIsSet("QM_DUMP"))
        for (QWidget* c : file->findChildren<QWidget*>())
            if (c->minimumSizeHint().height() > 250 && c->isVisibleTo(file))
                std::cout << c->metaObject()->className() << " " << c->objectName().toStdString() << " "
                          << c->minimumSizeHint().height() << " parent "
                          << (c->parentWidget() ? c->parentWidget()->objectName().toStdString() : "") << "\n";
    // Every page and every page within a page.
    auto* pages = file->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        lookAtEverything(QStringLiteral("file window page ") + pages->tabText(i));
        for (QTabWidget* inner : pages->widget(i)->findChildren<QTabWidget*>())
            for (int j = 0; j < inner->count(); ++j) {
                inner->setCurrentIndex(j);
                lookAtEverything(QStringLiteral("file window page ") + pages->tabText(i) + QStringLiteral(" - ") +
                                 inner->tabText(j));
            }
    }
    closeEverything();
    EXPECT_GT(seen.size(), 15u);
    if (qEnvironmentVariableIsSet("QM_LIST_WINDOWS"))
        for (const QString& s : seen)
            std::cout << s.toStdString() << "\n";
    EXPECT_TRUE(problems.empty()) << report().toStdString();
}

TEST_F(WindowSizes, EveryMenuCommandsWindowFitsAndShowsItsContent)
{
    const std::vector<QAction*> actions = menuCommands(true);
    const std::set<QString> leaveTheProgram = {"FileExitItem", "TB97Exit", "Logon1"};
    for (QAction* a : actions) {
        if (leaveTheProgram.count(a->objectName()))
            continue;
        closeEverything();
        for (QMenu* m : w->menuBar()->findChildren<QMenu*>())
            emit m->aboutToShow();
        if (!a->isEnabled())
            continue;
        a->trigger();
        lookAtEverything(a->text().remove(QLatin1Char('&')));
    }
    closeEverything();
    EXPECT_GT(seen.size(), 20u);
    if (qEnvironmentVariableIsSet("QM_LIST_WINDOWS"))
        for (const QString& s : seen)
            std::cout << s.toStdString() << "\n";
    EXPECT_TRUE(problems.empty()) << report().toStdString();
}

TEST_F(WindowSizes, NoDataAwareBoxTakesMoreThanItsColumnHolds)
{
    // Each box bound to a text column, in every window and dialog the walk
    // reaches, against the column's length as the database declares it.
    std::set<QString> boxes;
    QStringList wrong;
    const auto checkBoxes = [&](QWidget* top) {
        for (ui::DataBinding* binding : top->findChildren<ui::DataBinding*>()) {
            if (!binding->dataSet())
                continue;
            const QString table = binding->dataSet()->writeTable();
            // Read through the window's own connection (the test's is detached).
            const QHash<QString, int> lengths = db::columnLengths(binding->dataSet()->transaction(), table);
            for (const auto& [control, field] : binding->boundControls()) {
                const int length = lengths.value(field);
                if (length == 0)
                    continue; // not a text column
                QLineEdit* edit = qobject_cast<QLineEdit*>(control);
                if (auto* combo = qobject_cast<QComboBox*>(control))
                    edit = combo->isEditable() ? combo->lineEdit() : nullptr;
                const QString key = top->metaObject()->className() + QStringLiteral(" ") + control->objectName() +
                                    QStringLiteral(" (") + table + QLatin1Char('.') + field + QLatin1Char(')');
                if (qobject_cast<QComboBox*>(control) && !edit)
                    continue; // chooses from a list
                boxes.insert(key);
                if (!edit)
                    wrong << key + QStringLiteral(": no limit of its own");
                else if (edit->maxLength() > length)
                    wrong << key + QStringLiteral(": holds %1, the column %2").arg(edit->maxLength()).arg(length);
            }
        }
    };
    looking.look = [&](QDialog& d) { checkBoxes(&d); };
    const auto checkEverything = [&] {
        settle();
        for (QMdiSubWindow* frame : w->mdiArea()->subWindowList())
            if (frame->widget())
                checkBoxes(frame->widget());
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != w.get() && t->isVisible())
                checkBoxes(t);
    };
    for (const auto& [name, opener] : WindowRegistry::instance().windows) {
        closeEverything();
        open(name);
        checkEverything();
        // The register's entry dialog opens from its window.
        if (auto* reg = window<trust::Tfrm_DocumentRegister>())
            reg->btn_Add->click();
    }
    for (QAction* a : menuCommands(false)) {
        if (a->objectName() == QLatin1String("FileExitItem") || a->objectName() == QLatin1String("Logon1"))
            continue;
        closeEverything();
        for (QMenu* m : w->menuBar()->findChildren<QMenu*>())
            emit m->aboutToShow();
        if (!a->isEnabled())
            continue;
        a->trigger();
        checkEverything();
    }
    closeEverything();
    globals::SelectedNumber = QStringLiteral("7");
    w->Search(Tfrm_MainForm::SearchFrom::Caller);
    checkEverything();
    closeEverything();
    EXPECT_GT(boxes.size(), 40u);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(QLatin1Char('\n')).toStdString();
    if (qEnvironmentVariableIsSet("QM_LIST_WINDOWS"))
        for (const QString& b : boxes)
            std::cout << b.toStdString() << "\n";
}

TEST_F(WindowSizes, TheSetupAssistantsPagesAndItsDialogsFit)
{
    closeEverything();
    // An office that has not yet transferred its trust account.
    {
        db::Transaction tx(dm->dbQuillMar, db::TxKind::Snapshot);
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET EASYSETUPCOMPLETE = 0"));
        db::exec(tx, QStringLiteral("DELETE FROM LEDGER"));
        tx.commit();
    }
    open(QStringLiteral("Tfrm_SetupAssistant"));
    trust::Tfrm_SetupAssistant* assistant = nullptr;
    for (QMdiSubWindow* frame : w->mdiArea()->subWindowList())
        if (auto* a = qobject_cast<trust::Tfrm_SetupAssistant*>(frame->widget()))
            assistant = a;
    ASSERT_NE(assistant, nullptr);
    for (int i = 0; i < int(assistant->links.size()); ++i) {
        assistant->links[i]->click();
        lookAtEverything(QStringLiteral("setup assistant page ") + assistant->links[i]->text());
    }
    // The trust pages after the first.
    for (int i = 0; i < 3; ++i) {
        assistant->btn_Next->click();
        lookAtEverything(QStringLiteral("setup assistant trust page %1").arg(i + 1));
    }
    EXPECT_EQ(assistant->currentPage(), trust::Tfrm_SetupAssistant::Reconcile);
    closeEverything();

    // Its dialogs, and the date and time dialog under its longest title.
    trust::TDlg_ExternalCheque cheque(dm->dbQuillMar, QString(), w.get());
    // A cheque being corrected, with a payee and a description as long as
    // they usually are: both show whole.
    cheque.setCheque({QStringLiteral("100234"), QDate(2026, 3, 2), Money::cents(125000),
                      QStringLiteral("Registrar-General of Land Titles Office"),
                      QStringLiteral("Settlement of 12 Harbour Street, transfer duty")});
    trust::TDlg_FileAndBalance balance(w.get());
    ui::TDlg_DateTimeEntry cancellation(w.get());
    cancellation.setWindowTitle(trust::cancellationDateCaption());
    for (QDialog* d : std::initializer_list<QDialog*>{&cheque, &balance, &cancellation}) {
        d->show();
        settle();
        look(d, true, QStringLiteral("dialog "));
        d->hide();
    }
    EXPECT_TRUE(problems.empty()) << report().toStdString();
}

TEST_F(WindowSizes, TheAuditGridsHaveHeadersOverTheirColumns)
{
    const QList<letters::AuditLine> lines = {
        {QStringLiteral("TFILE"), QStringLiteral("File Number"), QStringLiteral("         7"), letters::kAuditOk},
        {QStringLiteral("CLIENT"), QStringLiteral("Mailing Name of the First Purchaser"), QString(),
         letters::kAuditMissingInfo}};
    trust::TDlg_LetterAudit letter({QStringLiteral("Welcome"), QStringLiteral("Welcome.docx"), QStringLiteral("/tmp/"), 2},
                                   lines, w.get());
    trust::TDlg_TemplateAudit templ(dm->dbQuillMar, letters::TemplateScan{}, QStringLiteral("/tmp/Welcome.docx"),
                                    QString(), w.get());
    for (QDialog* d : std::initializer_list<QDialog*>{&letter, &templ}) {
        d->show();
        settle();
        auto* grid = d->findChild<QTableWidget*>(QStringLiteral("sg_Audit"));
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->horizontalHeader()->isVisible()) << d->windowTitle().toStdString();
        QStringList captions;
        for (int c = 0; c < grid->columnCount(); ++c)
            captions << grid->horizontalHeaderItem(c)->text();
        EXPECT_FALSE(captions.contains(QString())) << captions.join('|').toStdString();
        look(d, true, QStringLiteral("dialog "));
        d->hide();
    }
    EXPECT_EQ(letter.findChild<QTableWidget*>(QStringLiteral("sg_Audit"))->horizontalHeaderItem(1)->text(), "Field");
    EXPECT_TRUE(problems.empty()) << report().toStdString();
}

// A letter's audit lists a dozen fields or more (the shipped Welcome Letter
// eighteen, five of them missing on a new office): the grid shows every line
// at once, the error text whole, and the dialog and the letter's preview fit
// the screen.
TEST_F(WindowSizes, TheLetterAuditShowsEveryLineAndThePreviewFits)
{
    QList<letters::AuditLine> lines;
    for (int i = 0; i < 13; ++i)
        lines.append({QStringLiteral("CLIENT"), QStringLiteral("FIELD%1").arg(i), QStringLiteral("Value %1").arg(i),
                      letters::kAuditOk});
    lines[3].value.clear();
    lines[3].status = letters::kAuditMissingInfo;
    lines[3].fieldText = QStringLiteral("SALUTATION");
    lines.append({QStringLiteral("FILE"), QStringLiteral("FILEPREFIX"), QString(), letters::kAuditMissingInfo});
    for (const char* column : {"FIRSTNAME", "LASTNAME", "BUSINESSTITLE"})
        lines.append({QStringLiteral("USER"), QLatin1String(column), QString(), letters::kAuditMissingInfo});
    lines.append({QStringLiteral("COMPANY"), QStringLiteral("COMPANYNAME"), QString(), letters::kAuditMissingInfo});
    trust::TDlg_LetterAudit audit({QStringLiteral("Welcome Letter"), QStringLiteral("WelcomeLetter.docx"),
                                   QStringLiteral("/tmp/"), 18},
                                  lines, w.get());
    audit.show();
    settle();
    auto* grid = audit.findChild<QTableWidget*>(QStringLiteral("sg_Audit"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 18);
    const int lastRowBottom = grid->rowViewportPosition(17) + grid->rowHeight(17);
    EXPECT_LE(lastRowBottom, grid->viewport()->height()) << "rows hidden below the grid's bottom";
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    auto* errors = audit.findChild<QPlainTextEdit*>(QStringLiteral("mem_Errors"));
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(errors->toPlainText().contains("SALUTATION: the \"Salutation\" box")) << errors->toPlainText().toStdString();
    EXPECT_FALSE(errors->verticalScrollBar()->isVisible()) << "the error text is cut";
    look(&audit, true, QStringLiteral("dialog "));
    audit.hide();

    PdfPreviewWindow preview(QByteArray(), QStringLiteral("Welcome Letter"), {}, w.get());
    preview.show();
    settle();
    look(&preview, false, QStringLiteral("window "));
    EXPECT_LE(preview.frameGeometry().height(), kScreen.height());
    preview.hide();
    EXPECT_TRUE(problems.empty()) << report().toStdString();
}

// Template Maintenance opens no larger than its bound of 485 by 415, with its
// content whole.
TEST_F(WindowSizes, TemplateMaintenanceOpensWithinItsBound)
{
    closeEverything();
    open(QStringLiteral("Tfrm_TemplateDB"));
    QMdiSubWindow* frame = w->mdiArea()->activeSubWindow();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->widget(), nullptr);
    EXPECT_EQ(frame->widget()->windowTitle(), "Template Maintenance");
    EXPECT_LE(frame->width(), 485);
    EXPECT_LE(frame->height(), 415);

    auto* pages = frame->widget()->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        lookAtEverything(QStringLiteral("Template Maintenance page ") + pages->tabText(i));
    }
    closeEverything();
    EXPECT_TRUE(problems.empty()) << report().toStdString();
}

// A window opened from a maximised one (a report from the reconciliation or
// the document register) comes in front of it, active and maximised.
TEST_F(WindowSizes, ANewWindowOpensInFrontMaximisedLikeTheActiveOne)
{
    closeEverything();
    open(QStringLiteral("Tfrm_DailyAgenda"));
    QMdiSubWindow* first = w->mdiArea()->activeSubWindow();
    ASSERT_NE(first, nullptr);
    first->showMaximized();
    settle();
    auto* report = new QWidget;
    report->setWindowTitle(QStringLiteral("Quillmar Report"));
    w->addChildWindow(report);
    settle();
    QMdiSubWindow* second = w->mdiArea()->activeSubWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->widget(), report);
    EXPECT_TRUE(second->isMaximized());
    EXPECT_EQ(w->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), second);

    // A window of a fixed size comes to the front at its own size.
    auto* fixed = new QWidget;
    fixed->setFixedSize(300, 200);
    w->addChildWindow(fixed);
    settle();
    ASSERT_NE(w->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(w->mdiArea()->activeSubWindow()->widget(), fixed);
    EXPECT_FALSE(w->mdiArea()->activeSubWindow()->isMaximized());
    w->mdiArea()->activeSubWindow()->close();
    settle();

    // Not maximised: the new one is shown in front, at its own size.
    second->close();
    first->showNormal();
    settle();
    auto* another = new QWidget;
    w->addChildWindow(another);
    settle();
    ASSERT_NE(w->mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(w->mdiArea()->activeSubWindow()->widget(), another);
    EXPECT_FALSE(w->mdiArea()->activeSubWindow()->isMaximized());
    closeEverything();
}

TEST_F(WindowSizes, EveryWorkspaceWindowClosesItsFrameByEveryWayOfClosing)
{
    QStringList left;
    int closed = 0;
    // Opens a window by `open`, closes the workspace window it showed by its
    // own Close or Exit button (or its own close without one), then by the frame's.
    const auto closeEachWay = [&](const QString& what, const std::function<void()>& open) {
        for (const bool byItsOwnClose : {true, false}) {
            closeEverything();
            const QList<QMdiSubWindow*> before = w->mdiArea()->subWindowList();
            open();
            settle();
            QMdiSubWindow* frame = nullptr;
            for (QMdiSubWindow* f : w->mdiArea()->subWindowList())
                if (!before.contains(f) && f->isVisible())
                    frame = f;
            if (!frame || !frame->widget())
                return; // a dialog or a window of its own
            QPointer<QWidget> window = frame->widget();
            if (minimisesOnClose(window))
                return; // the web browser serves the whole run: a close minimises it
            QPointer<QMdiSubWindow> alive(frame);
            if (byItsOwnClose) {
                QPushButton* own = nullptr;
                for (QPushButton* b : window->findChildren<QPushButton*>()) {
                    const QString text = b->text().remove(QLatin1Char('&'));
                    if (b->isVisible() && b->isEnabled() && (text == QLatin1String("Close") || text == QLatin1String("Exit")))
                        own = b;
                }
                if (own)
                    own->click();
                else
                    window->close();
            } else {
                frame->close();
            }
            settle();
            if (window && window->isVisible())
                continue; // it asked and was refused
            ++closed;
            if (alive && alive->isVisible())
                left << what + (byItsOwnClose ? QStringLiteral(" (its own close)") : QStringLiteral(" (the frame's)"));
        }
    };
    QStringList names;
    for (const auto& [name, opener] : WindowRegistry::instance().windows)
        names << name;
    for (const QString& name : names)
        closeEachWay(name, [&] { open(name); });
    // The windows of the menu commands (the reports among them).
    const std::vector<QAction*> actions = menuCommands(false);
    const std::set<QString> leaveTheProgram = {"FileExitItem", "TB97Exit", "Logon1"};
    for (QAction* a : actions)
        if (!leaveTheProgram.count(a->objectName()))
            closeEachWay(a->text().remove(QLatin1Char('&')), [&] {
                for (QMenu* m : w->menuBar()->findChildren<QMenu*>())
                    emit m->aboutToShow();
                if (a->isEnabled())
                    a->trigger();
            });
    EXPECT_GT(closed, 20);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

TEST(WorkspaceFrames, AWindowClosingItselfTakesItsFrameAndIsAskedOnce)
{
    QMdiArea area;
    ui::closeFramesWithTheirWindows(&area);
    area.resize(800, 600);
    area.show();
    // The count lives outside the window: a window that closed is deleted with its frame.
    int asked = 0;
    struct Counting : QWidget {
        int* asked = nullptr;
        bool refuse = false;
        void closeEvent(QCloseEvent* e) override
        {
            ++*asked;
            if (refuse)
                e->ignore();
        }
    };
    // Closing itself: the frame goes, the window was asked once.
    auto* window = new Counting;
    window->asked = &asked;
    QPointer<QMdiSubWindow> frame = area.addSubWindow(window);
    frame->show();
    settle();
    window->close();
    settle();
    EXPECT_TRUE(!frame || !frame->isVisible());
    EXPECT_EQ(asked, 1);
    settle();
    EXPECT_TRUE(area.subWindowList().isEmpty());

    // A window that refuses to close keeps its frame.
    auto* stubborn = new Counting;
    stubborn->asked = &asked;
    stubborn->refuse = true;
    QPointer<QMdiSubWindow> kept = area.addSubWindow(stubborn);
    kept->show();
    settle();
    stubborn->close();
    kept->close();
    settle();
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isVisible());
    stubborn->refuse = false;

    // A window that minimises its frame instead of closing keeps it.
    struct Minimising : QWidget {
        void closeEvent(QCloseEvent* e) override
        {
            e->ignore();
            qobject_cast<QMdiSubWindow*>(parentWidget())->showMinimized();
        }
    };
    auto* minimising = new Minimising;
    QPointer<QMdiSubWindow> minimised = area.addSubWindow(minimising);
    minimised->show();
    settle();
    minimised->close();
    settle();
    ASSERT_TRUE(minimised);
    EXPECT_TRUE(minimised->isMinimized());
    delete minimised;

    // A window deleted outright takes its frame too.
    delete stubborn;
    settle();
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

int main(int argc, char** argv)
{
    // The offscreen screen of a 1366x768 laptop.
    const QString config = QDir::temp().filePath(QStringLiteral("qm-screen-1366x768-%1.json").arg(QCoreApplication::applicationPid()));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        useScreenPrompter();
        result = RUN_ALL_TESTS();
    }
    QFile::remove(config);
    return result;
}
