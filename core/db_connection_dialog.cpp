/*
 * Builds the dialog for choosing a server profile or entering a new one, and closes it with a
 * result that tells the caller which fields to read. The list shows the profile names passed in,
 * and the constructor keeps that list for checking a new alias. Open closes with Accepted only
 * while a row is highlighted, after which the caller reads selectedProfile. Add checks the alias
 * and the path and closes with AddResult, after which the caller reads newProfile. Cancel rejects,
 * and each failed check warns and leaves the dialog open.
 */
#include "core/db_connection_dialog.h"

#include "platform/ui/help/html_help_api.h"
#include "platform/seams/prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

// m_profiles is kept only so that btn_AddClick can check a new alias against the existing names.
TDlg_DBConnection::TDlg_DBConnection(const QStringList& profiles, const QString& current, QWidget* parent)
    : QDialog(parent), m_profiles(profiles)
{
    setObjectName(QStringLiteral("Dlg_DBConnection"));
    setWindowTitle(QStringLiteral("Select Database Connection"));
    auto* layout = new QVBoxLayout(this);
    lst_Profiles = new QListWidget(this);
    lst_Profiles->setObjectName(QStringLiteral("lst_Profiles"));
    lst_Profiles->addItems(profiles);
    // The match is exact and case-sensitive. When `current` is not in the list, the first row is
    // highlighted so Open works without a click. An empty list highlights nothing, and Open then
    // only warns.
    const auto found = lst_Profiles->findItems(current, Qt::MatchExactly);
    if (!found.isEmpty())
        lst_Profiles->setCurrentItem(found.first());
    else if (lst_Profiles->count() > 0)
        lst_Profiles->setCurrentRow(0);
    layout->addWidget(lst_Profiles);

    auto* group = new QGroupBox(QStringLiteral("New connection"), this);
    auto* form = new QFormLayout(group);
    edt_Alias = new QLineEdit(group);
    edt_Alias->setObjectName(QStringLiteral("edt_Alias"));
    edt_Server = new QLineEdit(group);
    edt_Server->setObjectName(QStringLiteral("edt_Server"));
    edt_ServerPath = new QLineEdit(group);
    edt_ServerPath->setObjectName(QStringLiteral("edt_ServerPath"));
    cbo_ServerProtocol = new QComboBox(group);
    cbo_ServerProtocol->setObjectName(QStringLiteral("cbo_ServerProtocol"));
    // Only two protocol names are offered here, and cpTCP_IP is preselected; newProfile returns
    // the shown text unchanged.
    cbo_ServerProtocol->addItems({QStringLiteral("cpLocal"), QStringLiteral("cpTCP_IP")});
    cbo_ServerProtocol->setCurrentText(QStringLiteral("cpTCP_IP"));
    form->addRow(QStringLiteral("Server Alias"), edt_Alias);
    form->addRow(QStringLiteral("Server"), edt_Server);
    form->addRow(QStringLiteral("Server Path"), edt_ServerPath);
    form->addRow(QStringLiteral("Server Protocol"), cbo_ServerProtocol);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    btn_Open = new QPushButton(QStringLiteral("Open"), this);
    btn_Open->setObjectName(QStringLiteral("btn_Open"));
    // As the default button, Open is what Enter presses, even while the cursor is in one of the
    // new-profile fields.
    btn_Open->setDefault(true);
    btn_Add = new QPushButton(QStringLiteral("Add"), this);
    btn_Add->setObjectName(QStringLiteral("btn_Add"));
    btn_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    btn_Help = new QPushButton(QStringLiteral("&Help"), this);
    btn_Help->setObjectName(QStringLiteral("btn_Help"));
    buttons->addStretch();
    buttons->addWidget(btn_Open);
    buttons->addWidget(btn_Add);
    buttons->addWidget(btn_Cancel);
    buttons->addWidget(btn_Help);
    layout->addLayout(buttons);

    connect(btn_Open, &QPushButton::clicked, this, &TDlg_DBConnection::btn_OpenClick);
    // A double-click runs the same check as the Open button.
    connect(lst_Profiles, &QListWidget::itemDoubleClicked, this, &TDlg_DBConnection::btn_OpenClick);
    connect(btn_Add, &QPushButton::clicked, this, &TDlg_DBConnection::btn_AddClick);
    // Cancel closes with Rejected, which callers can tell apart from both Accepted and AddResult.
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("Quillmar.chm::/DatabaseConnection.htm")); });
    resize(420, 420);
}

QString TDlg_DBConnection::selectedProfile() const
{
    // With no current item the result is empty, and btn_OpenClick treats that as nothing chosen.
    const QListWidgetItem* item = lst_Profiles->currentItem();
    return item ? item->text() : QString();
}

ServerProfile TDlg_DBConnection::newProfile() const
{
    // The three text fields are trimmed, but the protocol is passed exactly as shown. The fields
    // go to ServerProfile in the order alias, server, path, protocol.
    return {edt_Alias->text().trimmed(), edt_Server->text().trimmed(), edt_ServerPath->text().trimmed(),
            cbo_ServerProtocol->currentText()};
}

void TDlg_DBConnection::btn_OpenClick()
{
    // The dialog stays open, so the user can pick a row and press Open again.
    if (selectedProfile().isEmpty()) {
        Prompter::instance().warning(QStringLiteral("Please select a database connection"));
        return;
    }
    done(Accepted);
}

void TDlg_DBConnection::btn_AddClick()
{
    // The alias is checked against the names given at construction, and the problem text is shown
    // exactly as profileAliasProblem returns it. The server field is not checked and may be empty.
    const QString problem = profileAliasProblem(edt_Alias->text(), m_profiles);
    if (!problem.isEmpty()) {
        Prompter::instance().warning(problem);
        edt_Alias->setFocus();
        return;
    }
    // A path made only of spaces counts as empty, because newProfile would trim it away.
    if (edt_ServerPath->text().trimmed().isEmpty()) {
        Prompter::instance().warning(QStringLiteral("Please enter the path of the database"));
        edt_ServerPath->setFocus();
        return;
    }
    // AddResult (6) differs from Accepted (1) and Rejected (0), so the caller of exec can tell
    // that Add was used.
    done(AddResult);
}

} // namespace qm
