#pragma once
// TDlg_ClientReference: asks for the client reference and the contact
// initials of a new file. Both boxes write into the file's own row, which
// is being inserted while the dialog is shown.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qm::db {
class DataSet;
}
namespace qm::ui {
class DataBinding;
}

namespace qm::trust {

class TDlg_ClientReference : public QDialog {
    Q_OBJECT
public:
    // `file` is the TFILE row being created (REFERENCE, CONTACTINITIALS).
    explicit TDlg_ClientReference(db::DataSet* file, QWidget* parent = nullptr);

    // OK: a reference of fewer than two characters, or empty initials, shows
    // its error and keeps the dialog open; otherwise it closes with OK.
    // Lengths are of the text as typed (blanks count).
    void Button1Click();

    QLineEdit* dbed_ClientRef = nullptr;
    QLineEdit* dbed_ContactInitials = nullptr;
    QPushButton* Button1 = nullptr; // OK
    QPushButton* Button2 = nullptr; // Cancel

private:
    ui::DataBinding* m_binding = nullptr;
};

} // namespace qm::trust
