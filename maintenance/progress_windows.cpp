/*
 * Two progress dialogs. The archive window is driven by its caller, which calls step() after each
 * record. step() updates the bar and counts and pumps the event loop, so a click on Stop is
 * delivered mid-run. Stop only writes "1" into a hidden label, and step() reads that label back as
 * its return value, which tells the run to end. The meter is a plain 0–100 bar centred on the
 * primary screen, and its caller sets the bar directly.
 */
#include "maintenance/progress_windows.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace qm::maint {

TDlg_ArchiveProgress::TDlg_ArchiveProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_ArchiveProgress"));
    setWindowTitle(QStringLiteral("Archive Progress"));
    // Giving only the title hint with CustomizeWindowHint leaves no close button. Together with
    // the empty reject() override, Escape and the title bar cannot end the window. It also stays
    // above other windows while the archive runs.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    layout->addWidget(ProgressBar);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Records Checked:"), this), 0, 0);
    Label3 = new QLabel(QStringLiteral("0"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Records Archived:"), this), 1, 0);
    Label4 = new QLabel(QStringLiteral("0"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    grid->addWidget(Label4, 1, 1);
    layout->addLayout(grid);
    Label5 = new QLabel(QStringLiteral("0"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    // This label is never shown. Its text is the stop flag: it starts at "0", and the Stop button
    // sets it to "1".
    Label5->hide();
    BitBtn1 = new QPushButton(QStringLiteral("Stop Archive"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    layout->addWidget(BitBtn1);
    // The click only sets the flag. The run sees it on its next step() call, so the record being
    // processed is finished first.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Label5->setText(QStringLiteral("1")); });
}

bool TDlg_ArchiveProgress::step(int checked, int archived, int total)
{
    // The maximum is clamped to at least 1 so that a total of 0 still gives a valid range. The
    // value is clamped to that maximum. For example, with total 0 and checked 3, the maximum is 1
    // and the bar shows full.
    ProgressBar->setMaximum(std::max(total, 1));
    ProgressBar->setValue(std::min(checked, ProgressBar->maximum()));
    Label3->setText(QString::number(checked));
    Label4->setText(QString::number(archived));
    // Without this, the run would hold the event loop and the click on Stop would never reach the
    // lambda above.
    QApplication::processEvents();
    return Label5->text() == QLatin1String("0");
}

TDlg_ProgressMeter::TDlg_ProgressMeter(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_ProgressMeter"));
    setWindowTitle(QStringLiteral("Progress Meter"));
    // Unlike the archive window, this one is not kept on top. Like it, the window has no close
    // button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    layout->addWidget(ProgressBar);
    // Centres the window on the primary screen's free area when a screen exists. Without a screen,
    // the window stays where the window system places it.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace qm::maint
