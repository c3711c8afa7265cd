#pragma once
// The office's users and their rights as a supervisor keeps them: the user
// list, the user's details (the password masked and write-only), the five
// access boxes and Add, Edit, Save, Delete and Cancel. The rules are the
// engine's (user_accounts.h); the panel gathers, asks and shows.
#include "platform/db/firebird.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

namespace qm {

class UserAccountsPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool contactEdits = true; // "Phone or Ext.", "Fax", "Mobile", "Home" too
        bool selectFirst = false; // the list opens on its first user, not "(Select User)"
    };
    // `writeTx` saves and deletes (and is committed by them); `readTx` reads.
    UserAccountsPanel(db::Transaction& writeTx, db::Transaction& readTx, std::function<QString()> loggedOnUser,
                      std::function<QDateTime()> now, Options options, QWidget* parent = nullptr);

    QComboBox* DBLookupCombo1;
    QLineEdit *dbed_UserName, *dbed_Password, *dbed_FirstName, *dbed_LastName, *dbed_Initials, *dbed_Prefix,
        *dbed_BusinessTitle, *dbed_Email;
    QLineEdit *dbed_Extension = nullptr, *dbed_Fax = nullptr, *dbed_Mobile = nullptr, *dbed_Home = nullptr;
    std::array<QCheckBox*, 5> cb_Access{};
    QPushButton *btnUserAdd, *btnUserEdit, *btnUserDelete, *btnUserSave, *btn_UserCancel;
    QHBoxLayout* buttonRow; // for a window's own buttons beside them

    void fillUsers(int selectUserCount);
    int selectedUserCount() const;
    bool editing() const { return m_mode != Mode::Browsing; }

    void DBLookupCombo1Change();
    void btnUserAddClick();
    void btnUserEditClick();
    void btnUserDeleteClick();
    void btnUserSaveClick();
    void btn_UserCancelClick();

private:
    enum class Mode { Browsing, Adding, Editing };
    QList<QLineEdit*> userEdits() const;
    void showUser(int userCount);
    void setMode(Mode mode);

    db::Transaction& m_writeTx;
    db::Transaction& m_readTx;
    std::function<QString()> m_loggedOnUser;
    std::function<QDateTime()> m_now;
    Options m_options;
    Mode m_mode = Mode::Browsing;
};

} // namespace qm
