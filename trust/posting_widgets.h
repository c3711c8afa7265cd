#pragma once
// What the posting windows (the file window's trust page, bulk receipts and
// bulk payments) build their entry pages from, and how they settle a posting
// sequence's decisions with the user.
#include "engine/decision.h"
#include "engine/posting_sequence.h"
#include "platform/db/dataset.h"

#include <QString>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QVBoxLayout;
class QWidget;

namespace qm::trust {

// Raises a flag for the life of a scope (a save or commit running now).
struct FlagWhile {
    explicit FlagWhile(bool& f) : flag(f) { flag = true; }
    ~FlagWhile() { flag = false; }
    bool& flag;
};

// The hourglass while a posting works; a balanced on/off however often it is called.
class BusyCursor {
public:
    void set(bool on);
    ~BusyCursor() { set(false); }

private:
    bool m_on = false;
};

// The short date and the time to the second, for grid columns.
QString dateTimeFormat();

template <typename W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* button(const QString& caption, const char* name, QWidget* parent);
QLineEdit* lineEdit(const char* name, QWidget* parent);
// The editable list of receipt and payment types ("Cheque", "Cash", "EFT", "Credit Card"), none chosen.
QComboBox* typeList(const char* name, QWidget* parent);
QDateEdit* dateEdit(const char* name, QWidget* parent);
QTimeEdit* timeEdit(const char* name, QWidget* parent);
// A bold caption over a page.
QLabel* banner(const QString& caption, QWidget* parent);
// The entry fields with their Add / Cancel / Save column beside them.
void addEntryRow(QVBoxLayout* layout, QGridLayout* fields, QPushButton* add, QPushButton* cancel, QPushButton* save);
// The row under a grid: an optional print button on the left, Help on the right.
void addButtonRow(QVBoxLayout* layout, QPushButton* print, QPushButton* help);

// The current row of a data set by column name; empty when none is current.
QVariantMap currentRowOf(const db::DataSet& ds);

// The posting date-time from a date and a time field, to the whole second.
QDateTime postingDateTime(const QDateEdit* date, const QTimeEdit* time);

// Shows and asks each decision of `next` through the Prompter until one is
// not a question: a confirmation is asked with Yes and No, the overdraw
// question as a warning; Done shows its information, Refused its warning,
// Failed its error. True when the last decision was Done.
bool settlePosting(PostingSequence& sequence, const std::function<Decision()>& next);

} // namespace qm::trust
