#pragma once
// "Progress": the non-modal window of a long run (interest and fee test
// runs, the movie download). The caller creates it, shows it, updates the
// bar and the two counters as the run proceeds, and frees it when the run
// ends. "Stop Process" only records the request (Label5 becomes "1"); the
// run polls stopRequested().
//
// While a run shows this window its commands must not start again, nor the
// commands that work on the same data: every TDlg_Progress is registered
// from construction to destruction under the name of the data its run works
// on (runData, for example "Ledger"), and command handlers test
// TDlg_Progress::runInProgress(data) before they start and refuse while it
// is true. runInProgress() without a name is true while any run shows one.
#include <QDialog>
#include <QList>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qm {

class TDlg_Progress : public QDialog {
    Q_OBJECT
public:
    explicit TDlg_Progress(QWidget* parent = nullptr, const QString& runData = {});
    ~TDlg_Progress() override;

    QProgressBar* ProgressBar;
    QLabel* Label1; // "Ledgers Checked:"
    QLabel* Label2; // "Interest Paid:"
    QLabel* Label3; // counter beside Label1
    QLabel* Label4; // counter beside Label2
    QLabel* Label5; // hidden; "1" once a stop was asked for
    QPushButton* BitBtn1; // "Stop Process"

    void BitBtn1Click();
    bool stopRequested() const;
    QString runData() const { return m_runData; }

    // Whether a run that works on `runData` (any run when empty) shows a
    // progress window now.
    static bool runInProgress(const QString& runData = {});
    // The windows of the runs now in progress, oldest first.
    static QList<TDlg_Progress*> running();

private:
    QString m_runData;
};

} // namespace qm
