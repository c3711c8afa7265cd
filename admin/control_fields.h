#pragma once
// The edits, check boxes and drop-downs that show CONTROL columns in a
// settings window, which of them the user changed, and the CONTROL values
// they stand for. Only changed columns are ever written back, under a lock
// taken afresh (see saveControlEdits).
#include "engine/decision.h"

#include <QSet>
#include <QVariantMap>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace qm {

class ControlFields {
public:
    enum class Kind { Text, Integer, Number, Flag, Period };

    // The widgets are made as children of `owner`.
    explicit ControlFields(QWidget* owner) : m_owner(owner) {}

    // An edit "dbed_<column>"; Integer and Number take only numbers.
    QLineEdit* text(const QString& column, Kind kind = Kind::Text);
    // A check box "dbcbx_<column>" for a "T"/"F" column.
    QCheckBox* flag(const QString& column, const QString& caption);
    // The reconciliation period drop-down: words shown, first letter stored.
    QComboBox* period(const QString& column);

    QWidget* widget(const QString& column) const;
    QString columnOf(const QWidget* w) const;

    // Shows the row's values; nothing counts as changed afterwards.
    void show(const QVariantMap& row);
    // Sets a value as the user would (a flag from a bool or "T"); the column
    // counts as changed.
    void set(const QString& column, const QVariant& value);
    // The changed columns with the values to store; a period left at
    // "(Select Period)" stores nothing and is left out.
    QVariantMap edits() const;
    QStringList editedColumns() const; // sorted
    void clearEdited() { m_edited.clear(); }

private:
    struct Field {
        QString column;
        Kind kind;
        QWidget* widget;
    };
    QVariant valueOf(const Field& f) const;

    QWidget* m_owner;
    std::vector<Field> m_fields;
    QSet<QString> m_edited;
};

// Shows an engine decision through the prompter (information, warning,
// error, or the question); true when it was carried out or answered Yes.
bool showDecision(const Decision& d);

} // namespace qm
