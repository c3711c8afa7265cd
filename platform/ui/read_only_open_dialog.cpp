#include "platform/ui/read_only_open_dialog.h"

#include <QCheckBox>
#include <QGridLayout>

namespace qm {

ReadOnlyOpenDialog::ReadOnlyOpenDialog(QWidget* parent, const QString& caption, const QString& dir,
                                       const QString& filter)
    : QFileDialog(parent, caption, dir, filter)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFile);
    readOnlyBox = new QCheckBox(QStringLiteral("Open as &read-only"), this);
    readOnlyBox->setObjectName(QStringLiteral("chk_ReadOnly"));
    // Qt's own dialog lays its controls out in a grid; the box takes a row of its own below them.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(readOnlyBox, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(readOnlyBox);
}

bool ReadOnlyOpenDialog::readOnly() const { return readOnlyBox->isChecked(); }

} // namespace qm
