/*
 * Shows a fixed-size modal list of holding accounts read from dm->tbl_HoldingAcc, and reports the
 * choice through globals::SelectedNumber. OK, Enter or activating a row stores the focused
 * ACCOUNTNUMBER and accepts. Exit or Escape clear it and reject.
 */
#include "trust/hold_acc_list_dialog.h"

#include "core/data_module.h"
#include "core/globals.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

TDlg_HoldAccList::TDlg_HoldAccList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Dlg_HoldAccList"));
    setWindowTitle(QStringLiteral("Holding Account List"));
    // The flags leave only a title bar with no close button, so the buttons and Escape are the
    // ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(420, 320);

    db::DataSet* accounts = dm->tbl_HoldingAcc;
    // Closing and reopening the table reads it again, so the list holds the rows committed now.
    accounts->close();
    accounts->open();

    dbgrd_HoldAcc = new ui::DataGrid(this);
    dbgrd_HoldAcc->setObjectName(QStringLiteral("dbgrd_HoldAcc"));
    gridModel = new ui::DataSetModel(accounts, this);
    gridModel->addColumn(QStringLiteral("ACCOUNTNUMBER"), QStringLiteral("Account"));
    gridModel->addColumn(QStringLiteral("SHORTNAME"), QStringLiteral("Short Name"));
    dbgrd_HoldAcc->setDataSetModel(gridModel);
    dbgrd_HoldAcc->horizontalHeader()->setStretchLastSection(true);
    // The Account column is 100 pixels wide, and Short Name stretches over the rest.
    dbgrd_HoldAcc->setColumnWidth(0, 100);

    btn_SearchOk = new QPushButton(QStringLiteral("OK"), this);
    btn_SearchOk->setObjectName(QStringLiteral("btn_SearchOk"));
    btn_SearchOk->setDefault(true);
    btn_SearchExit = new QPushButton(QStringLiteral("Exit"), this);
    btn_SearchExit->setObjectName(QStringLiteral("btn_SearchExit"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_SearchOk);
    buttons->addWidget(btn_SearchExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgrd_HoldAcc);
    layout->addLayout(buttons);

    connect(btn_SearchOk, &QPushButton::clicked, this, &TDlg_HoldAccList::btn_SearchOkClick);
    connect(btn_SearchExit, &QPushButton::clicked, this, &TDlg_HoldAccList::btn_SearchExitClick);
    connect(dbgrd_HoldAcc, &ui::DataGrid::recordActivated, this, [this] { btn_SearchOkClick(); });
    connect(dbgrd_HoldAcc, &ui::DataGrid::enterPressed, this, &TDlg_HoldAccList::btn_SearchOkClick);
}

void TDlg_HoldAccList::btn_SearchOkClick()
{
    const QVariant number = dbgrd_HoldAcc->currentValue(QStringLiteral("ACCOUNTNUMBER"));
    // A null cell, such as when no row is current, stores an empty string instead.
    globals::SelectedNumber = number.isNull() ? QString() : number.toString();
    accept();
}

void TDlg_HoldAccList::btn_SearchExitClick() { reject(); }

void TDlg_HoldAccList::reject()
{
    // Cleared before the base reject, so Exit and Escape both leave SelectedNumber empty.
    globals::SelectedNumber.clear();
    QDialog::reject();
}

} // namespace qm::trust
