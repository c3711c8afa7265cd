/*
 * Builds the widgets that edit CONTROL columns and keeps track of which ones the user changed. The
 * factories (text, flag, period) each make a child of m_owner and record a Field of column, kind
 * and widget. Each also connects a signal that fires only on user action (textEdited, clicked,
 * activated), so that the column is added to m_edited. show loads every widget from a row and then
 * empties m_edited, so values loaded by code never count as changes. edits walks m_fields in the
 * order they were made, keeps only the columns in m_edited and converts each one through valueOf.
 * Fields must therefore be made before show and read after the user's input.
 */
#include "admin/control_fields.h"

#include "engine/supervisor_options.h"
#include "platform/seams/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>

#include <algorithm>

namespace qm {

namespace {
// Flag columns hold "T" for checked and "F" for unchecked. show and set treat any other text,
// including "t" or an empty value, as unchecked.
const QString kT = QStringLiteral("T");
const QString kF = QStringLiteral("F");
} // namespace

QLineEdit* ControlFields::text(const QString& column, Kind kind)
{
    auto* e = new QLineEdit(m_owner);
    e->setObjectName(QStringLiteral("dbed_") + column);
    // Integer edits accept only 0 to 999999999, so a minus sign can't be typed. Text kind gets no
    // validator at all.
    if (kind == Kind::Integer)
        e->setValidator(new QIntValidator(0, 999999999, e));
    else if (kind == Kind::Number)
        e->setValidator(new QDoubleValidator(e));
    // textEdited fires on typing but not on setText, so show can fill the edit without marking it.
    // The edit is the context object, so the connection ends when the edit is destroyed.
    QObject::connect(e, &QLineEdit::textEdited, e, [this, column] { m_edited.insert(column); });
    m_fields.push_back({column, kind, e});
    return e;
}

QCheckBox* ControlFields::flag(const QString& column, const QString& caption)
{
    auto* c = new QCheckBox(caption, m_owner);
    c->setObjectName(QStringLiteral("dbcbx_") + column);
    QObject::connect(c, &QCheckBox::clicked, c, [this, column] { m_edited.insert(column); });
    m_fields.push_back({column, Kind::Flag, c});
    return c;
}

QComboBox* ControlFields::period(const QString& column)
{
    auto* c = new QComboBox(m_owner);
    c->addItems(trust::reconciliationPeriods());
    // activated fires only when the user picks an entry, unlike currentIndexChanged, so
    // setCurrentText in show leaves the column unmarked.
    QObject::connect(c, &QComboBox::activated, c, [this, column] { m_edited.insert(column); });
    m_fields.push_back({column, Kind::Period, c});
    return c;
}

QWidget* ControlFields::widget(const QString& column) const
{
    // This is a linear search. If a column was registered twice, the first field wins; an unknown
    // column gives nullptr.
    for (const Field& f : m_fields)
        if (f.column == column)
            return f.widget;
    return nullptr;
}

// The reverse lookup of widget; a widget not made here gives an empty QString.
QString ControlFields::columnOf(const QWidget* w) const
{
    for (const Field& f : m_fields)
        if (f.widget == w)
            return f.column;
    return {};
}

void ControlFields::show(const QVariantMap& row)
{
    for (const Field& f : m_fields) {
        const QVariant v = row.value(f.column);
        switch (f.kind) {
        case Kind::Text:
            static_cast<QLineEdit*>(f.widget)->setText(v.toString());
            break;
        case Kind::Integer:
            // A null value shows an empty edit rather than "0".
            static_cast<QLineEdit*>(f.widget)->setText(v.isNull() ? QString() : QString::number(v.toInt()));
            break;
        case Kind::Number:
            // Number fields show two decimals, so 3.456 is shown as "3.46".
            static_cast<QLineEdit*>(f.widget)->setText(v.isNull() ? QString() : QString::number(v.toDouble(), 'f', 2));
            break;
        case Kind::Flag:
            static_cast<QCheckBox*>(f.widget)->setChecked(v.toString() == kT);
            break;
        case Kind::Period:
            static_cast<QComboBox*>(f.widget)->setCurrentText(trust::reconciliationPeriodShown(v.toString()));
            break;
        }
    }
    m_edited.clear();
}

void ControlFields::set(const QString& column, const QVariant& value)
{
    for (const Field& f : m_fields) {
        if (f.column != column)
            continue;
        // A Bool variant is used as it is; any other value is checked only when its text is
        // exactly "T". A Period field is neither a check box nor a line edit, so its widget keeps
        // its entry, yet the column is still marked.
        if (f.kind == Kind::Flag)
            static_cast<QCheckBox*>(f.widget)->setChecked(
                value.typeId() == QMetaType::Bool ? value.toBool() : value.toString() == kT);
        else if (auto* e = qobject_cast<QLineEdit*>(f.widget))
            e->setText(value.toString());
        // The column is marked inside the match, so a column with no field leaves m_edited as it
        // was.
        m_edited.insert(column);
    }
}

QVariant ControlFields::valueOf(const Field& f) const
{
    switch (f.kind) {
    case Kind::Text:
        return static_cast<QLineEdit*>(f.widget)->text();
    case Kind::Integer: {
        bool ok = false;
        // Text is trimmed before parsing; empty or non-numeric text yields an invalid QVariant
        // rather than 0.
        const int n = static_cast<QLineEdit*>(f.widget)->text().trimmed().toInt(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case Kind::Number: {
        bool ok = false;
        const double d = static_cast<QLineEdit*>(f.widget)->text().trimmed().toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case Kind::Flag:
        // A flag is returned as the text "T" or "F", never as a bool.
        return static_cast<QCheckBox*>(f.widget)->isChecked() ? kT : kF;
    case Kind::Period:
        return trust::reconciliationPeriodStored(static_cast<QComboBox*>(f.widget)->currentText());
    }
    return {};
}

QVariantMap ControlFields::edits() const
{
    QVariantMap edits;
    for (const Field& f : m_fields) {
        if (!m_edited.contains(f.column))
            continue;
        const QVariant v = valueOf(f);
        // A changed period whose stored form is empty is skipped, so edits never carries an empty
        // period.
        if (f.kind == Kind::Period && v.toString().isEmpty())
            continue;
        edits.insert(f.column, v);
    }
    return edits;
}

QStringList ControlFields::editedColumns() const
{
    // QSet has no defined order, so the list is sorted to give callers a stable order.
    QStringList columns = m_edited.values();
    columns.sort();
    return columns;
}

// Done shows information only when it has text, and returns true. Refused and Failed return false
// after a warning or an error. Ask returns the user's answer. The final return covers a kind
// outside the enum.
bool showDecision(const Decision& d)
{
    Prompter& p = Prompter::instance();
    switch (d.kind) {
    case Decision::Kind::Done:
        if (!d.text.isEmpty())
            p.information(d.text);
        return true;
    case Decision::Kind::Refused:
        p.warning(d.text);
        return false;
    case Decision::Kind::Failed:
        p.error(d.text);
        return false;
    case Decision::Kind::Ask:
        return p.confirm(d.text);
    }
    return false;
}

} // namespace qm
