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

class QComboBox;
class QDateEdit;
class QLabel;
class QMdiArea;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qm::db {
class DataSet;
}

namespace qm::trust {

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
    static QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption);
    static QLineEdit* makeLineEdit(QWidget* parent, const QString& name);
    static QComboBox* makeCombo(QWidget* parent, const QString& name);
    // Called when page 2 is left by the navigation and when it is entered.
    virtual void runPageLeft() = 0;
    virtual void runPageEntered() = 0;

    // ------------------------------------------------------------ lists
    // A list of `ds`'s rows by one column, with `none` first.
    static void fillList(QComboBox* box, const QString& none, db::DataSet* ds, const QString& column);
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
    QDateEdit* makeDateEdit(const QString& name);
    static QDate dateOf(const QDateEdit* edit);
    static void clearDate(QDateEdit* edit);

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
    // Ends a test run: writes its report in the saved-reports folder, closes
    // the progress window and opens the report. When the report cannot be
    // written the file error is shown and the progress window stays until
    // the wizard closes.
    static void finishTestRun(Progress& progress, const QString& name, const QStringList& lines);
    // After a live run's commit: gives its report `name` and opens it.
    static void publishLiveReport(PendingRunReport& report, const QString& name);
    // Runs a reversal: an overdraw question is asked, and a Yes reverses
    // again with it accepted; then the decision is shown.
    static void reverseRun(const std::function<Decision(bool overdrawAccepted)>& reverse);
    // The site's short date ("ddddd") of today.
    static QString today();

private:
    void showPage(int page);
    Pages m_pages;
};

} // namespace qm::trust
