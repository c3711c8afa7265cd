#pragma once
// What the bulk receipts and bulk payments windows share: the account number
// field with its name and balance, the grid's rows restricted to that
// account, and the two search buttons that fill the number field and run its
// Enter handler.
#include "engine/bulk_postings.h"

#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLabel;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace qm::db {
class DataSet;
}

namespace qm::trust {

class BulkWindow : public QWidget {
    Q_OBJECT
public:
    // Idle (Add and the grid) or entering one receipt or payment (its fields, Save and Cancel).
    enum class EntryState { Idle, Entering };
    EntryState state() const { return m_state; }
    // How the last Save's posting ended; none when it stopped before posting.
    std::optional<PostingOutcome> lastPosting() const { return m_lastPosting; }

    QLabel* lbl_Name = nullptr;
    QLabel* lbl_Balance = nullptr;

protected:
    // `rows` is the data module's set the grid shows (RECEIPT or CHEQUE);
    // it starts restricted to one blank number, so the grid starts empty.
    BulkWindow(db::DataSet* rows, QWidget* parent);
    ~BulkWindow() override;

    // The number field, its two search buttons ("Search for a File", "Search
    // for a Holding Account to Debit"), lbl_Name and lbl_Balance on the first
    // two rows of `grid`.
    struct AccountRow {
        QLineEdit* number;
        QPushButton* fileSearch;
        QPushButton* holdingSearch;
    };
    AccountRow addAccountRow(QGridLayout* grid, const char* numberName, const char* fileSearchName,
                             const char* holdingSearchName);

    // The number field, built by the window.
    virtual QLineEdit* numberField() const = 0;
    // Enter in the number field.
    virtual void numberEntered() = 0;

    // The account typed in the number field; a missing one clears the field
    // and is warned about with `missing`.
    std::optional<BulkAccount> lookUp(const MissingAccountTexts& missing);
    // lbl_Balance := a balance in the office's left-aligned money format.
    void showBalance(Money balance);
    // Enter: the account found (`missing` otherwise), its name as `name`
    // gives it and its balance shown, and the grid restricted to it.
    void enterNumber(const MissingAccountTexts& missing, QString (BulkAccount::*name)() const);
    // The open-file search or the holding-account picker; a choice goes
    // into the number field, then Enter.
    void search(bool holdingAccount);
    // settlePosting; when the refusal it ends with is `accountRefusal` (the
    // account is missing), the number field is cleared as well.
    bool settleBulk(PostingSequence& sequence, const std::function<Decision()>& next, const QString& accountRefusal);
    // What a print of the receipt or payment `row` shows of its account: a
    // file's prefix and clients, a holding account's short name.
    struct PrintedAccount {
        QString prefix;
        QString reference;
    };
    PrintedAccount printedAccount(const QVariantMap& row) const;
    // Closes the window, and its MDI frame when it has one.
    void closeWindow();
    // After a posting: the posting transaction committed and the rows read again.
    void reloadRows();

    db::DataSet* m_rows;
    EntryState m_state = EntryState::Idle;
    bool m_busy = false; // a Save is running
    std::optional<PostingOutcome> m_lastPosting;

private:
    void restrictTo(const QString& number);
};

} // namespace qm::trust
