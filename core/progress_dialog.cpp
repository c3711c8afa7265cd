/*
 * Builds the non-modal progress window and keeps a process-wide list of every live instance. Each
 * window is added in its constructor and removed in its destructor, so the list runs in creation
 * order. The stop request is stored as the hidden Label5's text: the button sets it to "1" and
 * stopRequested() compares against that.
 */
#include "core/progress_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace qm {

namespace {
// A function-local static is made on first use, so registering from a constructor does not depend
// on the order in which globals start.
QList<TDlg_Progress*>& registry()
{
    static QList<TDlg_Progress*> list;
    return list;
}
} // namespace

TDlg_Progress::TDlg_Progress(QWidget* parent, const QString& runData)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_runData(runData)
{
    setObjectName(QStringLiteral("Dlg_Progress"));
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setTextVisible(true);
    Label1 = new QLabel(QStringLiteral("Ledgers Checked:"), this);
    Label2 = new QLabel(QStringLiteral("Interest Paid:"), this);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5 = new QLabel(QStringLiteral("0"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setVisible(false);
    BitBtn1 = new QPushButton(QStringLiteral("Stop Process"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TDlg_Progress::BitBtn1Click);

    auto* grid = new QGridLayout(this);
    grid->addWidget(ProgressBar, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Label3, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Label4, 2, 1);
    grid->addWidget(Label5, 3, 0);
    grid->addWidget(BitBtn1, 4, 0, 1, 2, Qt::AlignHCenter);

    // The destructor's removeAll drops this entry, so a destroyed window is never reported by
    // runInProgress().
    registry().append(this);
}

TDlg_Progress::~TDlg_Progress() { registry().removeAll(this); }

void TDlg_Progress::BitBtn1Click() { Label5->setText(QStringLiteral("1")); }

bool TDlg_Progress::stopRequested() const { return Label5->text() == QLatin1String("1"); }

bool TDlg_Progress::runInProgress(const QString& runData)
{
    for (const TDlg_Progress* d : std::as_const(registry()))
        if (runData.isEmpty() || d->m_runData.compare(runData, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns the list by value, so later registrations do not change what the caller holds.
QList<TDlg_Progress*> TDlg_Progress::running() { return registry(); }

} // namespace qm
