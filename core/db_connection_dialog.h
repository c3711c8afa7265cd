#pragma once
// "Select Database Connection": the server profiles of this workstation
// ([ServerOptions]) to switch to, and the fields of a new one.
#include "core/server_profile.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qm {

class TDlg_DBConnection : public QDialog {
    Q_OBJECT
public:
    // "Add" closes the dialog with this result (Open with Accepted).
    static constexpr int AddResult = 6;

    explicit TDlg_DBConnection(const QStringList& profiles, const QString& current, QWidget* parent = nullptr);

    QListWidget* lst_Profiles;
    QLineEdit* edt_Alias;
    QLineEdit* edt_Server;
    QLineEdit* edt_ServerPath;
    QComboBox* cbo_ServerProtocol;
    QPushButton* btn_Open;
    QPushButton* btn_Cancel;
    QPushButton* btn_Help;
    QPushButton* btn_Add;

    // The profile highlighted in the list (after Open).
    QString selectedProfile() const;
    // The new profile typed (after Add).
    ServerProfile newProfile() const;

    void btn_OpenClick();
    void btn_AddClick();

private:
    QStringList m_profiles;
};

} // namespace qm
