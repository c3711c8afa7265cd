/*
 * Keeps the office's user list and one user's details on a panel that switches between browsing
 * and editing. fillUsers loads the drop-down through the read transaction and shows the chosen
 * user; Add, Edit and Cancel only move between modes and reload fields, while Save and Delete hand
 * their work to the engine on the write transaction and then refill the list. Each read refreshes
 * the read transaction and commits it straight after, so every lookup sees rows committed since
 * the last one. setMode must follow any change of mode so the edits and buttons match it.
 */
#include "admin/user_accounts_panel.h"

#include "admin/control_fields.h"
#include "engine/user_accounts.h"
#include "platform/seams/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {
// Its item data is 0, which the rest of the panel reads as "no user selected".
const QString kSelectUser = QStringLiteral("(Select User)");
} // namespace

UserAccountsPanel::UserAccountsPanel(db::Transaction& writeTx, db::Transaction& readTx,
                                     std::function<QString()> loggedOnUser, std::function<QDateTime()> now,
                                     Options options, QWidget* parent)
    : QWidget(parent), m_writeTx(writeTx), m_readTx(readTx), m_loggedOnUser(std::move(loggedOnUser)),
      m_now(std::move(now)), m_options(options)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    DBLookupCombo1 = new QComboBox(this);
    DBLookupCombo1->setObjectName(QStringLiteral("DBLookupCombo1"));
    // activated fires only on a user's choice, not on setCurrentIndex, so code that changes the
    // selection must call showUser itself, as fillUsers does.
    connect(DBLookupCombo1, &QComboBox::activated, this, &UserAccountsPanel::DBLookupCombo1Change);
    auto* select = new QFormLayout;
    select->addRow(QStringLiteral("Select User"), DBLookupCombo1);
    v->addLayout(select);
    auto* form = new QFormLayout;
    const auto edit = [&](QLineEdit*& e, const char* name, const char* caption) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        form->addRow(QLatin1String(caption), e);
    };
    edit(dbed_UserName, "dbed_UserName", "User Name:");
    edit(dbed_Password, "dbed_Password", "Password:");
    dbed_Password->setEchoMode(QLineEdit::Password);
    edit(dbed_FirstName, "dbed_FirstName", "First Names");
    edit(dbed_LastName, "dbed_LastName", "Last Name");
    edit(dbed_Initials, "dbed_Initials", "Initials");
    edit(dbed_Prefix, "dbed_Prefix", "Prefix");
    dbed_Prefix->setToolTip(QStringLiteral("This will be used to Prefix each new Conveyancing File"));
    edit(dbed_BusinessTitle, "dbed_BusinessTitle", "Business Title");
    // When contactEdits is off these four pointers stay null, and every loop over edits skips
    // them.
    if (options.contactEdits) {
        edit(dbed_Extension, "dbed_Extension", "Phone or Ext.");
        edit(dbed_Fax, "dbed_Fax", "Fax");
        edit(dbed_Mobile, "dbed_Mobile", "Mobile");
        edit(dbed_Home, "dbed_Home", "Home");
    }
    edit(dbed_Email, "dbed_Email", "Email");
    v->addLayout(form);
    auto* access = new QGroupBox(QStringLiteral("Access Options"), this);
    auto* av = new QVBoxLayout(access);
    const char* rights[] = {"Supervisor Options", "Accounting Maintenance", "Database Maintenance",
                            "Letter Template Maintenance", "Trust Account Processing"};
    for (size_t i = 0; i < cb_Access.size(); ++i) {
        cb_Access[i] = new QCheckBox(QLatin1String(rights[i]), access);
        cb_Access[i]->setObjectName(QStringLiteral("cb_Access%1").arg(i + 1));
        av->addWidget(cb_Access[i]);
    }
    v->addWidget(access);
    const auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // Not auto-default, so Enter in an edit does not press one of these buttons.
        b->setAutoDefault(false);
        return b;
    };
    btnUserAdd = button(QStringLiteral("&Add"), QStringLiteral("btnUserAdd"));
    btnUserEdit = button(QStringLiteral("&Edit"), QStringLiteral("btnUserEdit"));
    btnUserDelete = button(QStringLiteral("&Delete"), QStringLiteral("btnUserDelete"));
    btnUserSave = button(QStringLiteral("&Save"), QStringLiteral("btnUserSave"));
    btn_UserCancel = button(QStringLiteral("&Cancel"), QStringLiteral("btn_UserCancel"));
    connect(btnUserAdd, &QPushButton::clicked, this, &UserAccountsPanel::btnUserAddClick);
    connect(btnUserEdit, &QPushButton::clicked, this, &UserAccountsPanel::btnUserEditClick);
    connect(btnUserDelete, &QPushButton::clicked, this, &UserAccountsPanel::btnUserDeleteClick);
    connect(btnUserSave, &QPushButton::clicked, this, &UserAccountsPanel::btnUserSaveClick);
    connect(btn_UserCancel, &QPushButton::clicked, this, &UserAccountsPanel::btn_UserCancelClick);
    buttonRow = new QHBoxLayout;
    for (QPushButton* b : {btnUserAdd, btnUserEdit, btnUserDelete, btnUserSave, btn_UserCancel})
        buttonRow->addWidget(b);
    v->addLayout(buttonRow);
    // The panel starts in browsing mode, with its edits disabled and the drop-down enabled.
    setMode(Mode::Browsing);
}

// The password edit is included, so clearing and enabling treat it like the others; the contact
// edits are added only when they exist.
QList<QLineEdit*> UserAccountsPanel::userEdits() const
{
    QList<QLineEdit*> edits{dbed_UserName, dbed_Password, dbed_FirstName, dbed_LastName, dbed_Initials,
                            dbed_Prefix,   dbed_BusinessTitle, dbed_Email};
    for (QLineEdit* e : {dbed_Extension, dbed_Fax, dbed_Mobile, dbed_Home})
        if (e)
            edits << e;
    return edits;
}

void UserAccountsPanel::fillUsers(int selectUserCount)
{
    DBLookupCombo1->clear();
    DBLookupCombo1->addItem(kSelectUser, 0);
    try {
        // A failed read leaves only "(Select User)" in the list, and the selection below still
        // runs.
        m_readTx.refresh();
        for (const auto& [name, count] : trust::listUsers(m_readTx))
            DBLookupCombo1->addItem(name, count);
        m_readTx.commit();
    } catch (const std::exception& e) {
        m_readTx.rollbackQuietly();
        Prompter::instance().error(db::errorText(e));
    }
    // findData returns -1 for a user that is not listed, and max turns it into 0. For example,
    // with selectFirst set, fillUsers(0) or fillUsers of a deleted user lands on index 0 and moves
    // to index 1, the first user, when there is one.
    int index = std::max(0, DBLookupCombo1->findData(selectUserCount));
    if (index == 0 && m_options.selectFirst && DBLookupCombo1->count() > 1)
        index = 1;
    DBLookupCombo1->setCurrentIndex(index);
    showUser(selectedUserCount());
}

int UserAccountsPanel::selectedUserCount() const { return DBLookupCombo1->currentData().toInt(); }

// Fields are cleared before anything is read, so user 0, a missing user or a failed read all leave
// a blank form.
void UserAccountsPanel::showUser(int userCount)
{
    for (QLineEdit* e : userEdits())
        e->clear();
    for (QCheckBox* c : cb_Access)
        c->setChecked(false);
    if (userCount == 0)
        return;
    try {
        m_readTx.refresh();
        const std::optional<trust::UserDetails> user = trust::readUser(m_readTx, userCount);
        m_readTx.commit();
        if (!user)
            return;
        // The password is not among these, so its edit stays empty whatever is stored.
        const std::pair<QLineEdit*, QString> values[] = {
            {dbed_UserName, user->userName},   {dbed_FirstName, user->firstName}, {dbed_LastName, user->lastName},
            {dbed_Initials, user->initials},   {dbed_Prefix, user->prefix},       {dbed_BusinessTitle, user->businessTitle},
            {dbed_Extension, user->extension}, {dbed_Fax, user->fax},             {dbed_Mobile, user->mobile},
            {dbed_Home, user->home},           {dbed_Email, user->email}};
        for (const auto& [e, value] : values)
            if (e)
                e->setText(value);
        for (size_t i = 0; i < cb_Access.size(); ++i)
            cb_Access[i]->setChecked(user->rights[i]);
    } catch (const std::exception& e) {
        m_readTx.rollbackQuietly();
        Prompter::instance().error(db::errorText(e));
    }
}

void UserAccountsPanel::setMode(Mode mode)
{
    m_mode = mode;
    const bool on = editing();
    for (QLineEdit* e : userEdits())
        e->setEnabled(on);
    for (QCheckBox* c : cb_Access)
        c->setEnabled(on);
    // While editing, the drop-down is disabled, so the user being edited stays the selected one
    // until Save or Cancel.
    DBLookupCombo1->setEnabled(!on);
    btnUserAdd->setEnabled(!on);
    btnUserEdit->setEnabled(!on);
    btnUserDelete->setEnabled(!on);
    btnUserSave->setEnabled(on);
    btn_UserCancel->setEnabled(on);
}

void UserAccountsPanel::DBLookupCombo1Change() { showUser(selectedUserCount()); }

void UserAccountsPanel::btnUserAddClick()
{
    showUser(0);
    setMode(Mode::Adding);
    dbed_UserName->setFocus();
}

void UserAccountsPanel::btnUserEditClick()
{
    if (selectedUserCount() == 0) {
        Prompter::instance().warning(QStringLiteral("Please select a user first"));
        return;
    }
    showUser(selectedUserCount());
    setMode(Mode::Editing);
}

void UserAccountsPanel::btnUserDeleteClick()
{
    const int user = selectedUserCount();
    // The first call passes false and its decision is shown; only if showDecision returns true is
    // the call repeated with true.
    const Decision asked = trust::deleteUser(m_writeTx, user, m_loggedOnUser(), false);
    if (!showDecision(asked))
        return;
    if (!showDecision(trust::deleteUser(m_writeTx, user, m_loggedOnUser(), true)))
        return;
    // fillUsers(0) shows "(Select User)", or the first user when selectFirst is set.
    fillUsers(0);
}

void UserAccountsPanel::btnUserSaveClick()
{
    trust::UserDetails u;
    // Fields this panel does not show keep what is stored.
    if (m_mode == Mode::Editing) {
        // If this read fails, the error is dropped and the save goes on from a default record, so
        // fields the panel does not show lose their stored values.
        try {
            m_readTx.refresh();
            if (const auto stored = trust::readUser(m_readTx, selectedUserCount()))
                u = *stored;
            m_readTx.commit();
        } catch (const std::exception&) {
            m_readTx.rollbackQuietly();
        }
    }
    // A count of 0 marks a new user; the engine's result carries the count it was given.
    u.userCount = m_mode == Mode::Adding ? 0 : selectedUserCount();
    // The password is taken as typed, even when empty; what an empty value means is left to
    // saveUser.
    u.password = dbed_Password->text();
    const std::pair<QString*, QLineEdit*> fields[] = {
        {&u.userName, dbed_UserName},   {&u.firstName, dbed_FirstName}, {&u.lastName, dbed_LastName},
        {&u.initials, dbed_Initials},   {&u.prefix, dbed_Prefix},       {&u.businessTitle, dbed_BusinessTitle},
        {&u.extension, dbed_Extension}, {&u.fax, dbed_Fax},             {&u.mobile, dbed_Mobile},
        {&u.home, dbed_Home},           {&u.email, dbed_Email}};
    for (const auto& [value, e] : fields)
        if (e)
            *value = e->text();
    for (size_t i = 0; i < cb_Access.size(); ++i)
        u.rights[i] = cb_Access[i]->isChecked();
    const trust::UserSaveResult r = trust::saveUser(m_writeTx, u, m_now());
    // On a refusal the panel stays in its mode with the typed values, so the user can correct them
    // and save again.
    if (!showDecision(r.decision))
        return;
    dbed_Password->clear();
    setMode(Mode::Browsing);
    // The list is reloaded to pick up a new or renamed user, with the saved one selected.
    fillUsers(r.userCount);
}

void UserAccountsPanel::btn_UserCancelClick()
{
    // Reloading the selected user throws away what was typed; after an Add this is whichever user
    // was selected before it.
    setMode(Mode::Browsing);
    showUser(selectedUserCount());
}

} // namespace qm
