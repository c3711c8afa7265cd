/*
 * Keeps a list of links from widgets to upper-cased field names of one data set. The data set's
 * signals call show for the links, and each widget's change signal calls write with the value to
 * store. Two members stop the loop between them: m_showing makes write ignore changes raised while
 * a value is shown, and m_writing makes show skip the widget being written. Read-only state is
 * pushed to the widgets whenever the set's changes, and undone only on widgets this class changed.
 */
#include "platform/ui/data_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qm::ui {

namespace {
QString textOf(const QVariant& v)
{
    // Invalid and null values both show as empty text; a byte array is read as UTF-8.
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QVariant nullIfEmpty(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Tells a date-only box from one that shows time; the date binding uses this to keep the stored
// time of day.
bool hasTime(const QDateTimeEdit* e) { return (e->displayedSections() & QDateTimeEdit::TimeSections_Mask) != 0; }
} // namespace

DataBinding::DataBinding(db::DataSet* dataSet, QObject* parent) : QObject(parent), m_ds(dataSet)
{
    using db::DataSet;
    connect(m_ds, &DataSet::currentChanged, this, &DataBinding::showAll);
    connect(m_ds, &DataSet::stateChanged, this, &DataBinding::showAll);
    connect(m_ds, &DataSet::reloaded, this, &DataBinding::showAll);
    // Only a change to the current row is shown again, since only that row is on the controls.
    connect(m_ds, &DataSet::dataChanged, this, [this](int row) {
        if (m_ds && row == m_ds->currentRow())
            showAll();
    });
    connect(m_ds, &DataSet::readOnlyChanged, this, [this] {
        for (Link& l : m_links)
            applyReadOnly(l);
    });
}

DataBinding::~DataBinding() = default;

DataBinding::Link& DataBinding::add(QWidget* w, const QString& field, Kind kind)
{
    unbind(w);
    // Fields are trimmed and upper-cased, so every lookup in the data set uses one spelling.
    m_links.push_back(Link{w, field.trimmed().toUpper(), kind});
    // unbind matches either the widget itself or any link whose pointer is already null, so the
    // dead link is found either way.
    connect(w, &QObject::destroyed, this, [this, w] { unbind(w); });
    Link& link = m_links.back();
    // Read-only state is applied before the first show, so a read-only set never presents an
    // editable box.
    applyReadOnly(link);
    show(link);
    return link;
}

DataBinding::Link* DataBinding::find(QWidget* w)
{
    for (Link& l : m_links)
        if (l.widget == w)
            return &l;
    return nullptr;
}

void DataBinding::unbind(QWidget* widget)
{
    for (auto it = m_links.begin(); it != m_links.end(); ++it) {
        if (it->widget.data() == widget || it->widget.isNull()) {
            // Dropping all of the widget's connections to this object also removes its destroyed
            // handler and its change writer.
            if (it->widget)
                it->widget->disconnect(this);
            m_links.erase(it);
            return;
        }
    }
}

void DataBinding::bind(QLineEdit* edit, const QString& field)
{
    add(edit, field, Kind::LineEdit);
    // textEdited fires only for user typing, not for setText, so showing a value does not write it
    // back.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& t) { write(edit, nullIfEmpty(t)); });
}

void DataBinding::bind(QPlainTextEdit* edit, const QString& field)
{
    add(edit, field, Kind::PlainText);
    // textChanged also fires on setPlainText; m_showing keeps that from writing.
    connect(edit, &QPlainTextEdit::textChanged, this,
            [this, edit] { write(edit, nullIfEmpty(edit->toPlainText())); });
}

void DataBinding::bind(QComboBox* combo, const QString& field)
{
    add(combo, field, Kind::Combo);
    connect(combo, &QComboBox::currentTextChanged, this,
            [this, combo](const QString& t) { write(combo, nullIfEmpty(t)); });
}

void DataBinding::bind(QCheckBox* box, const QString& field)
{
    add(box, field, Kind::Check);
    // clicked fires only on user action, not on setChecked.
    connect(box, &QCheckBox::clicked, this,
            [this, box](bool on) { write(box, on ? QStringLiteral("T") : QStringLiteral("F")); });
}

void DataBinding::bind(QDateTimeEdit* edit, const QString& field)
{
    add(edit, field, Kind::DateTime);
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, edit](const QDateTime& dt) {
        // With a special value text, the minimum date stands for null, matching how show displays
        // null.
        if (!edit->specialValueText().isEmpty() && dt == edit->minimumDateTime()) {
            write(edit, QVariant());
            return;
        }
        QDateTime stored = dt;
        if (!hasTime(edit)) {
            // A date box changes the date only.
            const QVariant old = m_ds && m_ds->currentRow() >= 0 ? m_ds->value(find(edit)->field) : QVariant();
            // The time of day comes from the stored value when that is a date-time; otherwise it
            // is midnight.
            const QTime t = old.typeId() == QMetaType::QDateTime ? old.toDateTime().time() : QTime(0, 0);
            stored = QDateTime(dt.date(), t);
        }
        write(edit, stored);
    });
}

QVariant DataBinding::current(const Link& link) const
{
    // Anything missing (no set, a closed set, no current row, an unknown field) reads as null,
    // which shows as an empty control.
    if (!m_ds || !m_ds->isOpen() || m_ds->currentRow() < 0 || !m_ds->hasField(link.field))
        return {};
    return m_ds->value(link.field);
}

void DataBinding::limitToColumn(QLineEdit* edit, const QString& field) const
{
    // A box takes no more than its column holds: a longer text would be
    // refused by the server only when the row is posted, and lost with it.
    // A window's own smaller limit stands.
    if (const int length = m_ds ? m_ds->textLength(field) : 0; length > 0 && edit && edit->maxLength() > length)
        edit->setMaxLength(length);
}

QList<QPair<QWidget*, QString>> DataBinding::boundControls() const
{
    QList<QPair<QWidget*, QString>> controls;
    for (const Link& l : m_links)
        if (l.widget)
            controls.append({l.widget.data(), l.field});
    return controls;
}

void DataBinding::show(Link& link)
{
    QWidget* w = link.widget;
    // The widget being written is not refreshed. The signals raised by setValue would otherwise
    // reset what the user is typing.
    if (!w || w == m_writing)
        return;
    const QVariant v = current(link);
    // The earlier flag is restored rather than cleared, so a show nested inside another keeps the
    // outer one's guard.
    const bool was = m_showing;
    m_showing = true;
    switch (link.kind) {
    case Kind::LineEdit: {
        auto* e = static_cast<QLineEdit*>(w);
        limitToColumn(e, link.field);
        // Text is set only when it differs, so the cursor position survives a refresh of an
        // unchanged value.
        if (e->text() != textOf(v))
            e->setText(textOf(v));
        break;
    }
    case Kind::PlainText: {
        auto* e = static_cast<QPlainTextEdit*>(w);
        if (e->toPlainText() != textOf(v))
            e->setPlainText(textOf(v));
        break;
    }
    case Kind::Combo: {
        auto* c = static_cast<QComboBox*>(w);
        if (c->isEditable())
            limitToColumn(c->lineEdit(), link.field);
        const QString t = textOf(v);
        if (c->isEditable())
            c->setEditText(t);
        else
            c->setCurrentIndex(t.isEmpty() ? -1 : c->findText(t));
        break;
    }
    case Kind::Check:
        // Any letter case of "T" after trimming ticks the box; null or any other text clears it.
        static_cast<QCheckBox*>(w)->setChecked(textOf(v).trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) ==
                                               0);
        break;
    case Kind::DateTime: {
        auto* e = static_cast<QDateTimeEdit*>(w);
        QDateTime dt;
        if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (v.isValid() && !v.isNull())
            dt = v.toDateTime();
        // Null or an invalid date shows the minimum date, which is the value a special value text
        // displays.
        e->setDateTime(dt.isValid() ? dt : e->minimumDateTime());
        break;
    }
    }
    m_showing = was;
}

void DataBinding::showAll()
{
    for (Link& l : m_links)
        show(l);
}

void DataBinding::write(QWidget* w, const QVariant& value)
{
    // Changes raised while show sets a value are not written back.
    if (m_showing || !m_ds)
        return;
    Link* link = find(w);
    if (!link)
        return;
    const QString field = link->field;
    if (!m_ds->isOpen() || m_ds->currentRow() < 0 || m_ds->isReadOnly()) {
        // With nothing to write to, the control returns to the stored value so the user's change
        // does not linger.
        show(*link); // nothing to write to: show what is stored
        return;
    }
    m_writing = w;
    try {
        // The first change puts the set into edit; later changes go straight to setValue.
        if (m_ds->state() == db::DataSet::State::Browse)
            m_ds->edit();
        m_ds->setValue(field, value);
        m_writing = nullptr;
    } catch (const db::DbError& e) {
        // m_writing is cleared before show, otherwise show would skip this very widget.
        m_writing = nullptr;
        if (Link* l = find(w))
            show(*l);
        emit editFailed(e.text(), e.isLockConflict());
    }
}

void DataBinding::applyReadOnly(Link& link)
{
    QWidget* w = link.widget;
    if (!w || !m_ds)
        return;
    const bool ro = m_ds->isReadOnly();
    // madeReadOnly records that this class set the flag. A widget that the window made read-only
    // itself therefore stays read-only when the set becomes writable.
    auto setRo = [&](auto* widget) {
        if (ro && !widget->isReadOnly()) {
            widget->setReadOnly(true);
            link.madeReadOnly = true;
        } else if (!ro && link.madeReadOnly) {
            widget->setReadOnly(false);
            link.madeReadOnly = false;
        }
    };
    switch (link.kind) {
    case Kind::LineEdit: setRo(static_cast<QLineEdit*>(w)); break;
    case Kind::PlainText: setRo(static_cast<QPlainTextEdit*>(w)); break;
    case Kind::DateTime: setRo(static_cast<QDateTimeEdit*>(w)); break;
    case Kind::Combo:
    case Kind::Check:
        // Combos and check boxes are disabled instead of made read-only.
        if (ro && w->isEnabled()) {
            w->setEnabled(false);
            link.madeReadOnly = true;
        } else if (!ro && link.madeReadOnly) {
            w->setEnabled(true);
            link.madeReadOnly = false;
        }
        break;
    }
}

} // namespace qm::ui
