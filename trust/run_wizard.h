#pragma once
// The frame both run wizards (interest and fee) share: a notebook of four
// pages (introduction, definitions, the run, its reversal), the link labels
// and the Back / Next / Help / Close buttons, the lists the pages choose
// from, and the steps a test or live run goes through on the screen: the
// progress window, the report file in the saved-reports folder and opening
// it through the shell.
#include "engine/decision.h"
#include "engine/money.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QDateEdit;
class QLabel;
class QMdiArea;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qm::db {
class DataSet;
class Transaction;
}

namespace qm::trust {

inline const QString kUnsavedDefinitionText =
    QStringLiteral("The definition you are editing has not been saved. Close and discard the changes?");

class PendingRunReport;

class RunWizard : public QWidget {
    Q_OBJECT
public:
    // The captions of the four link labels and the help topics of the pages.
    struct Pages {
        std::array<QString, 4> links;
        std::array<QString, 4> helpTopics;
    };

    QStackedWidget* notebook1;
    std::array<QLabel*, 4> lbl_Links{};
    QPushButton* btn_Back;
    QPushButton* btn_Next;
    QPushButton* btn_Help;
    QPushButton* btn_Close;
    // Page 1's buttons and page 2's.
    QPushButton* btn_Add = nullptr;
    QPushButton* btn_Edit = nullptr;
    QPushButton* btn_Delete = nullptr;
    QPushButton* btn_Save = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QPushButton* btn_TestProcess = nullptr;
    QPushButton* btn_Process = nullptr;

    virtual void btn_AddClick() = 0;
    virtual void btn_EditClick() = 0;
    virtual void btn_SaveClick() = 0;
    virtual void btn_CancelClick() = 0;
    virtual void btn_DeleteClick() = 0;
    // "Test" and "Process" both; the sender tells them apart.
    virtual void btn_TestProcessClick(QObject* sender) = 0;

    // Page navigation: "Next >" and "< Back" move one page, a link label goes
    // to its page, any other sender (the main window's menu item) moves
    // nothing; then the buttons follow the page shown.
    void btn_NextClick(QObject* sender);
    void btn_HelpClick();

    // Opens the data sets and shows the first definition.
    virtual void FormCreate() = 0;
    // As the main window opens a wizard: a child of `area` (a window of its
    // own without one), built, on `page` ("0".."3") and shown; nullptr with
    // the error shown when its data could not be read.
    static QWidget* openOnPage(RunWizard* wizard, QMdiArea* area, const QString& page);

protected:
    RunWizard(const QString& objectName, const QString& caption, const Pages& pages, QWidget* parent);

    // A page with its heading; the caller fills its layout.
    QWidget* addPage(const QString& heading);
    // Page 0: its heading and its text, line by line.
    void addIntroductionPage(const QString& heading, const QStringList& lines);
    static QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption);
    static QLineEdit* makeLineEdit(QWidget* parent, const QString& name);
    static QComboBox* makeCombo(QWidget* parent, const QString& name);
    // Page 1's five buttons in the order given ("Add", "Edit", "Delete",
    // "Save", "Cancel" by their captions), connected.
    QHBoxLayout* definitionButtons(QWidget* page, const QStringList& order);
    // At rest the inputs, Save and Cancel are disabled and the others
    // enabled; while adding or editing the other way round.
    void setDefinitionEditing(bool editing, const QList<QWidget*>& inputs, QComboBox* list);
    // Page 2's "Test" and "Process", connected.
    QHBoxLayout* runButtons(QWidget* page);
    // Page 3's display-only fields of the chosen run, one a caption, and the
    // "Reversed" tick.
    QList<QLabel*> runFields(QWidget* page, QFormLayout* form, const QStringList& captions);
    QCheckBox* reversedBox(QWidget* page, QFormLayout* form);
    // Entering page 2 starts a new run (clearRun) unless one is pending;
    // leaving it by the navigation drops the pending one.
    virtual void clearRun() = 0;
    // The definitions page's data set: an Add or Edit still pending when the
    // wizard closes is cancelled, so it neither lingers in the shared data
    // set nor is posted by the next wizard.
    virtual db::DataSet* definitions() const = 0;
    void closeEvent(QCloseEvent* event) override;

public:
    // ------------------------------------------------------------ lists
    // A list of `ds`'s rows by one column, with `none` first.
    static void fillList(QComboBox* box, const QString& none, db::DataSet* ds, const QString& column);
    // The same keeping the place chosen where it still exists.
    static void refillList(QComboBox* box, const QString& none, db::DataSet* ds, const QString& column);
    // Closes the data sets, makes them live and opens them again.
    static void openLive(const QList<db::DataSet*>& sets);
    // Holding accounts (number and short name), "(Select Holding Account)" first.
    static void fillHoldingAccounts(QComboBox* box);
    // The holding account a list shows; empty for none.
    static QString chosenAccount(const QComboBox* box);
    // Its short name.
    static QString chosenAccountName(const QComboBox* box);
    static void chooseAccount(QComboBox* box, const QString& account);
    // File types, `none` first; the chosen type (empty for none).
    static void fillFileTypes(QComboBox* box, const QString& none);
    static QString chosenFileType(const QComboBox* box);

    // A date edit that can be empty (it then shows a blank).
    static QDateEdit* makeDateEdit(QWidget* parent, const QString& name);
    static QDate dateOf(const QDateEdit* edit);
    static void clearDate(QDateEdit* edit);

protected:
    QDateEdit* makeDateEdit(const QString& name) { return makeDateEdit(this, name); }

    // ------------------------------------------------------------ definitions
    // The definition tables have no key: their rows are known by a key that
    // lasts one transaction, so they are read again after each commit.
    // Appends a definition (or edits the current one); false with the error shown.
    static bool startDefinition(db::DataSet& ds, bool append);
    // Gives the pending definition its values through `fill`, posts and
    // commits; false with the error shown.
    static bool postDefinition(db::DataSet& ds, const std::function<void(db::DataSet&)>& fill);
    // Asks `question`; Yes deletes the current definition and commits.
    static void deleteDefinition(db::DataSet& ds, const QString& question);

    // ------------------------------------------------------------ runs
    // The Trust Account Processing right of the logged-on user, else the
    // warning; live runs and reversals need it.
    static bool mayProcess();
    // Shows an engine decision: information, warning, error; nothing for an
    // empty text. True when it was Done.
    static bool showDecision(const Decision& d);
    // The progress window of a run: caption, counters at "0", the bar from 1
    // to `files`; `step` then shows each file processed with the count of
    // files credited or charged.
    struct Progress {
        std::function<void(int processed, int counted)> step;
        std::function<void()> close;
    };
    Progress showProgress(const QString& caption, int files);
    // The same stepped over the lines of a computed run; `counted` tells the
    // files credited or charged.
    template <class Line>
    Progress showProgressOver(const QString& caption, const std::vector<Line>& lines,
                              bool (*counted)(const Line&))
    {
        Progress p = showProgress(caption, static_cast<int>(lines.size()));
        int processed = 0, count = 0;
        for (const Line& line : lines) {
            count += counted(line) ? 1 : 0;
            p.step(++processed, count);
        }
        return p;
    }
    // Ends a test run: writes its report in the saved-reports folder, closes
    // the progress window and opens the report (openSavedReport). When the
    // report cannot be written the file error is shown and the progress
    // window stays until the wizard closes.
    void finishTestRun(Progress& progress, const QString& name, const QStringList& lines);
    // After a live run's commit: gives its report its name, reads the runs
    // again, says that `run` ("The Fee Run") was posted and where its report
    // is, and opens the report.
    void finishLiveRun(PendingRunReport& report, db::DataSet& runs, const QString& run);
    // After a live run: page 2 starts the next run and the wizard moves on
    // to the reversal page, where `list` shows the run just posted (the row
    // of `runs` whose `column` holds `runNo`), so that nothing invites a
    // second Process of the same run.
    void moveOnFromPostedRun(QComboBox* list, const db::DataSet& runs, const QString& column, int runNo);
    // As the window opens: the reports of live runs left pending by a
    // program that stopped between writing and publishing them are settled
    // by `settle` (an engine function taking a fresh transaction and the
    // saved-reports folder); its file errors are shown.
    static void settleLeftoverReports(
        const std::function<QStringList(db::Transaction&, const QString&)>& settle);
    // Page 3's reversal of the run in row `row` of `runs` (-1: none chosen):
    // the right, the checks in their order with the wizard's texts, the
    // question, then `reverse`; an overdraw question is asked and a Yes
    // reverses again with it accepted. The runs are read again.
    struct ReversalTexts {
        QString alreadyReversed;
        QString selectRun;
        QString question;
    };
    static void reverseChosenRun(int row, bool reversed, const ReversalTexts& texts,
                                 const std::function<Decision(bool overdrawAccepted)>& reverse, db::DataSet& runs);
    // Offers `name` as the run's name in `edit`: a name the user typed is
    // kept, one offered before is replaced.
    void offerRunName(QLineEdit* edit, const QString& name);
    // " " and the site's short date ("ddddd") of the run's Ledger Date Stamp,
    // empty while it has none: the default run names end with it.
    static QString runDateSuffix(const QDateEdit* dateStamp);

private:
    void showPage(int page);
    Pages m_pages;
    bool m_runPending = false;
    QString m_offeredRunName;
};

} // namespace qm::trust
