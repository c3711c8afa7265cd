/*
 * Modal client picker over the data module's client dataset. The constructor reopens and refreshes
 * that dataset and shows it in a grid sorted by last name. It links an incremental-search edit to
 * the same dataset. Every way of choosing or leaving the dialog goes through btnSearchOkClick or
 * btn_CancelClick, which set or clear globals::SelectedNumber before done(). Enter in the edit is
 * caught by eventFilter, and Enter in the grid arrives as enterPressed; both open the focused
 * client.
 */
#include "core/search_client_dialog.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "platform/ui/modal_result.h"
#include "platform/seams/prompter.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

namespace {
// Key_Return is the main keyboard's key and Key_Enter the keypad's; both count.
bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
} // namespace

Tfrm_SearchClient::Tfrm_SearchClient(QWidget* parent) : QDialog(parent)
{
    // Precondition: the data module must exist and be connected, because dsNewClient is used below
    // without a check.
    Q_ASSERT(dm && dm->connected());
    setObjectName(QStringLiteral("frm_SearchClient"));
    setWindowTitle(QStringLiteral("Search for existing clients"));
    resize(720, 420);

    GroupBox1 = new QGroupBox(QStringLiteral("Enter Lastname to search by"), this);
    srch_FileSearch = new ui::TSearchEdit(GroupBox1);
    srch_FileSearch->setObjectName(QStringLiteral("srch_FileSearch"));
    // The filter lets Enter in the edit choose the client before the edit handles the key.
    srch_FileSearch->installEventFilter(this);
    auto* gl = new QHBoxLayout(GroupBox1);
    gl->addWidget(srch_FileSearch);

    dxDBGrid1 = new ui::DataGrid(this);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));

    btnSearchOk = new QPushButton(QStringLiteral("Open"), this);
    btnSearchOk->setObjectName(QStringLiteral("btnSearchOk"));
    // With no auto-default button, Enter is never turned into a click on "Open" by the dialog; the
    // edit and the grid handle it themselves.
    btnSearchOk->setAutoDefault(false);
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Cancel->setAutoDefault(false);

    auto* v = new QVBoxLayout(this);
    v->addWidget(GroupBox1);
    v->addWidget(dxDBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSearchOk);
    buttons->addWidget(btn_Cancel);
    v->addLayout(buttons);

    connect(btnSearchOk, &QPushButton::clicked, this, &Tfrm_SearchClient::btnSearchOkClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &Tfrm_SearchClient::btn_CancelClick);
    connect(dxDBGrid1, &ui::DataGrid::recordClicked, this, &Tfrm_SearchClient::dxDBGrid1Click);
    connect(dxDBGrid1, &ui::DataGrid::recordActivated, this, &Tfrm_SearchClient::dxDBGrid1DblClick);
    connect(dxDBGrid1, &ui::DataGrid::enterPressed, this, &Tfrm_SearchClient::dxDBGrid1KeyPress);
    connect(dxDBGrid1, &ui::DataGrid::columnClicked, this, &Tfrm_SearchClient::dxDBGrid1ColumnClick);

    // FormCreate: the grid and the edit on the client list, read again so
    // that clients added elsewhere are there.
    db::DataSet* clients = dm->dsNewClient.DataSet;
    // A database error is shown and construction goes on, so the grid shows whatever the dataset
    // holds.
    try {
        if (!clients->isOpen())
            clients->open();
        clients->refresh();
    } catch (const db::DbError& e) {
        Prompter::instance().error(e.text());
    }

    gridModel = new ui::DataSetModel(clients, this);
    const QList<QPair<QString, QString>> shown = {
        {QStringLiteral("NUMBER"), QStringLiteral("Number")},
        {QStringLiteral("LASTNAME"), QStringLiteral("Lastname")},
        {QStringLiteral("FIRSTNAME"), QStringLiteral("Firstname")},
        {QStringLiteral("TITLE"), QStringLiteral("Title")},
        {QStringLiteral("ADDRESS1"), QStringLiteral("Address1")},
    };
    // These widths belong, in order, to the five shown columns.
    const QList<int> widths = {70, 122, 110, 76, 187};
    QList<ui::DataSetModel::Column> cols;
    QStringList shownFields;
    for (const auto& [field, caption] : shown) {
        cols.append({field, caption, {}, false, false});
        shownFields << field;
    }
    // The other client columns are in the grid too, hidden.
    for (const QString& f : clients->fieldNames())
        if (!shownFields.contains(f) && f != QLatin1String("NOTES"))
            cols.append({f, f, {}, false, false});
    gridModel->setColumns(cols);
    dxDBGrid1->setDataSetModel(gridModel);
    // Columns past the five with widths are the extra fields, and they are hidden.
    for (int i = 0; i < cols.size(); ++i) {
        if (i < widths.size())
            dxDBGrid1->setColumnWidth(i, widths.at(i));
        else
            dxDBGrid1->setColumnHidden(i, true);
    }
    // Rows start in ascending last-name order.
    dxDBGrid1->setSortKeys({ui::SortKey{dxDBGrid1->columnOf(QStringLiteral("LASTNAME")), Qt::AscendingOrder}});

    srch_FileSearch->setDataSource(clients);
    srch_FileSearch->setDataField(QStringLiteral("Lastname"));
}

// Read from the grid's current row, so it follows clicks, keys and the incremental search.
QString Tfrm_SearchClient::chosenClientNumber() const
{
    return dxDBGrid1->currentValue(QStringLiteral("NUMBER")).toString();
}

void Tfrm_SearchClient::btnSearchOkClick()
{
    globals::SelectedNumber = chosenClientNumber();
    // mrOk is QDialog::Accepted, so callers can test exec() against Accepted.
    done(ui::mrOk);
}

void Tfrm_SearchClient::btn_CancelClick()
{
    globals::SelectedNumber.clear();
    // mrAbort, not Rejected, marks a cancel.
    done(ui::mrAbort);
}

// Escape and the close box go through the same path as "Cancel", so SelectedNumber is cleared and
// the result is mrAbort.
void Tfrm_SearchClient::reject() { btn_CancelClick(); }

// A negative record leaves the current row as it is, yet SelectedNumber is still set again from
// that row.
void Tfrm_SearchClient::dxDBGrid1Click(int record)
{
    if (record >= 0)
        dxDBGrid1->setCurrentRecord(record);
    globals::SelectedNumber = chosenClientNumber();
}

void Tfrm_SearchClient::dxDBGrid1DblClick() { btnSearchOkClick(); }

void Tfrm_SearchClient::dxDBGrid1KeyPress() { btnSearchOkClick(); }

// A header click moves the search to that column's field; clicking "Firstname", for example,
// retitles the box "Enter Firstname to search by".
void Tfrm_SearchClient::dxDBGrid1ColumnClick(int column)
{
    srch_FileSearch->setDataField(dxDBGrid1->fieldOf(column));
    GroupBox1->setTitle(QStringLiteral("Enter ") + dxDBGrid1->captionOf(column) + QStringLiteral(" to search by"));
    srch_FileSearch->setFocus();
}

// Returning false lets every other key reach the edit.
bool Tfrm_SearchClient::srch_FileSearchKeyPress(int key)
{
    if (!isEnter(key))
        return false;
    btnSearchOkClick();
    return true;
}

bool Tfrm_SearchClient::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the edit are inspected; everything else takes the base handling.
    if (watched == srch_FileSearch && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key->key()))
            return srch_FileSearchKeyPress(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace qm
