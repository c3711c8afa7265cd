/*
 * NoteGridModel adds to the generic dataset model: stored codes shown as picture texts, pick
 * lists, completion icons, agenda row colours and a switch that locks editing. NoteGridDelegate
 * reads the model's choices to decide between a combo box, a plain line edit and the default
 * editor. It can also paint choice cells as combo boxes. Preview mode switches the row height,
 * painting and size hints to the NOTES preview line. A viewport event filter records the cell last
 * clicked, so createEditor can drop a combo down at once.
 */
#include "office/note_grid.h"

#include "platform/seams/seams.h"
#include "platform/ui/data_grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QFont>
#include <QHeaderView>

namespace qm::notes {

using filenotes::AgendaLook;

// Field keys are trimmed and upper-cased, and a second call for the same field replaces the first.
// Lookups use the column's field exactly as the model holds it, so column fields must be upper
// case to match.
void NoteGridModel::setPicture(const QString& field, const QList<filenotes::Choice>& choices, bool numeric)
{
    m_pictures[field.trimmed().toUpper()] = Picture{choices, numeric};
}

void NoteGridModel::setPickList(const QString& field, const QStringList& items)
{
    m_lists[field.trimmed().toUpper()] = items;
}

// Only takes effect together with setPicture on the same field; without a picture the cell has no
// text and no icon.
void NoteGridModel::setPictureShownAsImage(const QString& field) { m_images[field.trimmed().toUpper()] = true; }

namespace {

// A tick for a completed item, an empty ring for one still open: drawn here,
// so they look the same under every style.
QIcon drawCompletionImage(bool completed)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (completed) {
        p.setPen(QPen(QColor(0, 128, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    } else {
        p.setPen(QPen(QColor(128, 128, 128), 1.5));
        p.drawEllipse(QRectF(3, 3, 10, 10));
    }
    return QIcon(pixmap);
}

// Drawn once: the grid asks for every visible row at each repaint.
const QIcon& completionImage(bool completed)
{
    static const QIcon done = drawCompletionImage(true);
    static const QIcon open = drawCompletionImage(false);
    return completed ? done : open;
}

} // namespace

// A picture takes precedence over a pick list registered for the same field.
QStringList NoteGridModel::choicesOf(int column) const
{
    const QString field = columns().value(column).field;
    if (auto p = m_pictures.find(field); p != m_pictures.end()) {
        QStringList texts;
        for (const filenotes::Choice& c : p->second.choices)
            texts << c.text;
        return texts;
    }
    if (auto l = m_lists.find(field); l != m_lists.end())
        return l->second;
    return {};
}

void NoteGridModel::setCellsEditable(bool on)
{
    m_cellsEditable = on;
    // The whole range is signalled so views ask again for flags; an empty model is skipped because
    // index(-1, -1) would be invalid.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant NoteGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !dataSet())
        return {};
    const QString field = columns().value(index.column()).field;
    // In image columns the display text is empty so only the icon shows, while edit, tool tip and
    // accessibility roles still carry the choice text.
    if (m_images.count(field)) {
        const auto p = m_pictures.find(field);
        const QString text = p == m_pictures.end()
                                 ? QString()
                                 : filenotes::choiceText(p->second.choices, DataSetModel::data(index, Qt::EditRole));
        switch (role) {
        case Qt::DisplayRole:
            return {};
        case Qt::EditRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleDescriptionRole:
            return text;
        case Qt::DecorationRole:
            // The last choice counts as completed: the tick is drawn when the cell's text equals
            // it, and the ring for any other value.
            if (p != m_pictures.end() && !p->second.choices.isEmpty())
                return completionImage(text == p->second.choices.back().text);
            return {};
        default:
            break;
        }
    }
    // Other picture columns give the choice text for both display and edit, so the combo editor
    // can find it with findText.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (auto p = m_pictures.find(field); p != m_pictures.end())
            return filenotes::choiceText(p->second.choices, DataSetModel::data(index, Qt::EditRole));
    }
    if (m_colours && (role == Qt::ForegroundRole || role == Qt::FontRole)) {
        const db::DataSet* ds = dataSet();
        AgendaLook look = AgendaLook::Plain;
        // A failed read of COMPLETED or ACTIONBY leaves the look Plain, and the row keeps the
        // default colours.
        try {
            look = filenotes::agendaLook(ds->valueAt(index.row(), QStringLiteral("COMPLETED")),
                                         ds->valueAt(index.row(), QStringLiteral("ACTIONBY")),
                                         Clock::instance().now());
        } catch (const db::DbError&) {
        }
        if (look == AgendaLook::Plain)
            return {};
        // Any look other than Plain or Red gets a black foreground; only StruckOut also gets a
        // struck-out font.
        if (role == Qt::ForegroundRole)
            return QColor(look == AgendaLook::Red ? Qt::red : Qt::black);
        if (look == AgendaLook::StruckOut) {
            QFont f;
            f.setStrikeOut(true);
            return f;
        }
        return {};
    }
    return DataSetModel::data(index, role);
}

Qt::ItemFlags NoteGridModel::flags(const QModelIndex& index) const
{
    // When locked, check box columns are also disabled, since clearing the edit flag alone does
    // not stop them being toggled.
    Qt::ItemFlags f = DataSetModel::flags(index);
    if (!m_cellsEditable)
        f &= ~Qt::ItemIsEditable;
    if (!m_cellsEditable && columns().value(index.column()).checkBox)
        f &= ~Qt::ItemIsEnabled;
    return f;
}

bool NoteGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Every role is refused while locked, including check state changes.
    if (!m_cellsEditable)
        return false;
    const QString field = columns().value(index.column()).field;
    if (role == Qt::EditRole) {
        if (auto p = m_pictures.find(field); p != m_pictures.end()) {
            // Maps the chosen text back to its stored code; a text not among the choices gives
            // null and nothing is written.
            QVariant stored = filenotes::choiceValue(p->second.choices, value.toString());
            if (stored.isNull())
                return false;
            if (p->second.numeric)
                stored = stored.toString().toDouble();
            return DataSetModel::setData(index, stored, role);
        }
    }
    return DataSetModel::setData(index, value, role);
}

// ---------------------------------------------------------------- delegate

NoteGridDelegate::NoteGridDelegate(ui::DataGrid* grid, NoteGridModel* model)
    : PreviewLineDelegate(grid, QStringLiteral("NOTES")), m_grid(grid), m_viewport(grid->viewport()), m_model(model)
{
    // Sets the initial row height to one line.
    setPreview(false);
    m_viewport->installEventFilter(this);
}

bool NoteGridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport) {
        // A key press clears the recorded cell, so an editor opened from the keyboard does not
        // drop its list down.
        if (event->type() == QEvent::MouseButtonPress)
            m_clicked = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress)
            m_clicked = QPersistentModelIndex();
    }
    return PreviewLineDelegate::eventFilter(watched, event);
}

void NoteGridDelegate::setPreview(bool on)
{
    m_preview = on;
    // For example, with a font height of 13 a line is 17 pixels, giving rows of 36 with the
    // preview and 19 without.
    const int line = m_grid->fontMetrics().height() + 4;
    m_grid->verticalHeader()->setDefaultSectionSize(on ? 2 * line + 2 : line + 2);
    m_grid->viewport()->update();
}

void NoteGridDelegate::setButtonsShown(bool on)
{
    m_buttonsShown = on;
    m_grid->viewport()->update();
}

void NoteGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Cells are drawn as combo boxes only when the buttons are on, the preview is off, the cell
    // can be edited and the column has choices.
    if (m_buttonsShown && !m_preview && (index.flags() & Qt::ItemIsEditable) &&
        !m_model->choicesOf(index.column()).isEmpty()) {
        // The cell drawn as the combo box its editor is.
        QStyleOptionComboBox box;
        box.initFrom(m_grid);
        box.rect = option.rect;
        box.currentText = index.data(Qt::DisplayRole).toString();
        box.frame = false;
        QStyle* style = m_grid->style();
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, m_grid);
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, m_grid);
        return;
    }
    if (m_preview)
        PreviewLineDelegate::paint(painter, option, index);
    else
        QStyledItemDelegate::paint(painter, option, index);
}

QSize NoteGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return m_preview ? PreviewLineDelegate::sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

QWidget* NoteGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const bool clicked = m_clicked.isValid() && m_clicked == index;
    // The click is used up here, so a later editor on the same cell opened another way does not
    // drop down.
    m_clicked = QPersistentModelIndex();
    const QStringList choices = m_model->choicesOf(index.column());
    if (choices.isEmpty()) {
        if (m_model->isDateColumn(index.column()))
            return new QLineEdit(parent); // typed in the column's picture, read by the model
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    auto* combo = new QComboBox(parent);
    combo->addItems(choices);
    if (clicked)
        QTimer::singleShot(0, combo, &QComboBox::showPopup); // once it stands in its cell
    return combo;
}

void NoteGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A text not found gives index -1, which leaves the combo with no selection; setModelData
        // then writes nothing.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
        return;
    }
    if (m_model->isDateColumn(index.column())) {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(m_model->displayText(index.row(), index.column()));
            return;
        }
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void NoteGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (m_model->isDateColumn(index.column())) {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // Leaving a date cell without changing its text writes nothing back to the row.
            if (line->text() != m_model->displayText(index.row(), index.column()))
                model->setData(index, line->text(), Qt::EditRole);
            return;
        }
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace qm::notes
