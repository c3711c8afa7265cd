#pragma once
// What the two grids of FILENOTES rows share (the file window's notes page
// and the daily agenda): pictures for stored codes (NTYPE "A" shows as
// "Agenda", PRIORITY 2 as "Normal"), pick lists edited in a combo box, the
// agenda's row colours, and a preview line of the note's text that can be
// switched on and off.
#include <QPersistentModelIndex>
#include "engine/file_notes.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/preview_line_delegate.h"

#include <functional>
#include <map>

namespace qm::notes {

class NoteGridModel : public ui::DataSetModel {
    Q_OBJECT
public:
    using DataSetModel::DataSetModel;

    // A column whose stored codes show as the choices' texts; `numeric`
    // stores the code as a number.
    void setPicture(const QString& field, const QList<filenotes::Choice>& choices, bool numeric = false);
    // The picture column `field` shows an image for each choice instead of
    // its text; the text is the image's description (its tool tip and what
    // a screen reader says) and what the cell's editor offers.
    void setPictureShownAsImage(const QString& field);
    // A column edited by picking one of these texts.
    void setPickList(const QString& field, const QStringList& items);
    // The texts the editor of a column offers; empty for a free cell.
    QStringList choicesOf(int column) const;
    // Colours each row by its COMPLETED and ACTIONBY against the clock's now.
    void setAgendaColours(bool on) { m_colours = on; }
    // Whether the editable columns can be edited now.
    void setCellsEditable(bool on);
    bool cellsEditable() const { return m_cellsEditable; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Picture {
        QList<filenotes::Choice> choices;
        bool numeric = false;
    };
    std::map<QString, Picture> m_pictures;
    std::map<QString, bool> m_images;
    std::map<QString, QStringList> m_lists;
    bool m_colours = false;
    bool m_cellsEditable = true;
};

// The grid's delegate: combo boxes for pictures and pick lists, and the
// NOTES preview line while switched on.
class NoteGridDelegate : public ui::PreviewLineDelegate {
    Q_OBJECT
public:
    NoteGridDelegate(ui::DataGrid* grid, NoteGridModel* model);

    void setPreview(bool on);
    bool preview() const { return m_preview; }
    // While a note is entered the pick-list cells show their drop-down
    // button in every row, not only in the cell being edited.
    void setButtonsShown(bool on);
    bool buttonsShown() const { return m_buttonsShown; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ui::DataGrid* m_grid;
    // The grid's viewport, taken once: its events still come while the grid
    // is being destroyed, when the grid can no longer be asked for it.
    QObject* m_viewport;
    NoteGridModel* m_model;
    bool m_preview = false;
    bool m_buttonsShown = false;
    // The cell last clicked: a pick list opened by a click drops down at once.
    mutable QPersistentModelIndex m_clicked;
};

} // namespace qm::notes
