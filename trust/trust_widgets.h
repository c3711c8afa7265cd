#pragma once
// Small builders the trust windows share: named controls, the bold banner,
// the short-date and time edits, the hourglass of a posting, and showing
// an engine decision through the prompter.
#include "engine/decision.h"
#include "platform/ui/dataset_model.h"

#include <QString>

#include <functional>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent);
QLineEdit* lineEdit(const char* name, QWidget* parent);
QDateEdit* dateEdit(const char* name, QWidget* parent);
QTimeEdit* timeEdit(const char* name, QWidget* parent);
QLabel* banner(const QString& caption, QWidget* parent);

// The hourglass while a posting works; a balanced on/off however often it is called.
class BusyCursor {
public:
    void set(bool on);
    ~BusyCursor() { set(false); }

private:
    bool m_on = false;
};

// The entry fields of a journal with their four account search buttons, laid
// out in a grid of four columns (date and time; From; To; description;
// amount), as the file window's journal page and the bulk journals show them.
// The account fields are read-only: only the search buttons fill them.
struct JournalEntryFields {
    explicit JournalEntryFields(QWidget* parent);
    QDateEdit* date;          // dte_JournalDate
    QTimeEdit* time;          // tme_JournalTime
    QLineEdit* from;          // ed_FromAccount
    QLineEdit* to;            // ed_ToAccount
    QLineEdit* description;   // ed_JnlDescription
    ui::MoneyEdit* amount;    // ced_JnlAmount
    QPushButton* fromFile;    // btn_JFAFileSearch
    QPushButton* fromHolding; // btn_JFAHoldAccSearch
    QPushButton* toFile;      // btn_JTAFileSearch
    QPushButton* toHolding;   // btn_JTAHoldAccSearch
    QGridLayout* grid;
};

// Shows the holding-account list or the open-file search (with the
// hourglass while it is built) and returns the trimmed number chosen, or
// empty when nothing was.
QString pickLedgerAccount(QWidget* parent, bool holdingAccount);

// The journal grid's columns (GENJNL): "Ref.", "Date Time", "User",
// "Description", "Debit", "Credit".
QList<ui::DataSetModel::Column> journalGridColumns();

// Shows a decision that needs no answer: Done's text as information (none
// when empty), Refused's as a warning (none when empty), Failed's as an
// error. True for Done.
bool showDecision(const Decision& d);

// Runs `next` until it stops asking: each question is put through the
// prompter (a confirmation when `isConfirmation()` says so, else a warning
// with Yes and No) and its answer handed to `answer`. Then shows the last
// decision (showDecision) and returns true when it was Done.
bool settleDecisions(const std::function<Decision()>& next, const std::function<void(bool)>& answer,
                     const std::function<bool()>& isConfirmation);

} // namespace qm::trust
