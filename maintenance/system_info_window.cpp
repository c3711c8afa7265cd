/*
 * Shows the name/value pairs from systemInformation() in a two-column table, one row per pair, in
 * the order given. The dialog's only button is Close, which rejects the dialog.
 */
#include "maintenance/system_info_window.h"

#include "maintenance/system_information.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qm::maint {

Tfrm_SysInfo::Tfrm_SysInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_SysInfo"));
    setWindowTitle(QStringLiteral("System Information"));
    auto* layout = new QVBoxLayout(this);
    const auto rows = systemInformation();
    // The table is created with one row per pair up front, so each setItem below fills a row that
    // already exists.
    grid = new QTableWidget(int(rows.size()), 2, this);
    grid->setObjectName(QStringLiteral("grid"));
    // With no edit triggers the cells cannot be changed, but they can still be selected.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    grid->verticalHeader()->hide();
    // The first column is sized to fit the names below, and the value column takes the remaining
    // width.
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r) {
        grid->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        grid->setItem(r, 1, new QTableWidgetItem(rows[r].second));
    }
    grid->resizeColumnToContents(0);
    layout->addWidget(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btn_Close"));
    // The Close button has the reject role, so it emits rejected, and that closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(520, 360);
}

} // namespace qm::maint
