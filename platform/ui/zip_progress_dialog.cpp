/*
 * Builds the always-on-top "Compressing Quillmar" dialog: two named progress bars counting 0 to
 * 100, overall above per-file, in a fixed-size form window. The public members are how the packing
 * or unpacking code sets their values.
 */
#include "platform/ui/zip_progress_dialog.h"

#include <QFormLayout>
#include <QProgressBar>

namespace qm {

TDlg_ZipProgress::TDlg_ZipProgress(QWidget* parent) : QDialog(parent, Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Dlg_ZipProgress"));
    setWindowTitle(QStringLiteral("Compressing Quillmar"));
    auto* form = new QFormLayout(this);
    OverallProgress = new QProgressBar(this);
    OverallProgress->setObjectName(QStringLiteral("OverallProgress"));
    OverallProgress->setRange(0, 100);
    FileProgress = new QProgressBar(this);
    FileProgress->setObjectName(QStringLiteral("FileProgress"));
    FileProgress->setRange(0, 100);
    form->addRow(QStringLiteral("Overall Progress"), OverallProgress);
    form->addRow(QStringLiteral("File Progress"), FileProgress);
    setFixedSize(360, 110);
}

} // namespace qm
