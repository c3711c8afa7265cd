#pragma once
// A grid's view of a data set: the columns the window chooses, with their
// captions and display pictures; read-only except the columns the window
// names editable, whose edits go through the data set (edit takes the row
// lock, then post).
#include "platform/db/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

class QItemSelectionModel;

namespace qm::ui {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString caption;
        // Numbers: a picture of formatFloat ("$#####,0.00"); dates: a Qt date
        // format ("dd/MM/yyyy hh:mm"); empty: the data set's display format
        // of the field, else the value as it stands.
        QString format;
        bool editable = false;
        bool checkBox = false; // a "T"/"F" flag shown as a check box
    };

    // Without columns of its own the model shows every field, captioned by its name.
    explicit DataSetModel(db::DataSet* dataSet, QObject* parent = nullptr);

    db::DataSet* dataSet() const { return m_ds; }
    int addColumn(const QString& field, const QString& caption, const QString& format = {}, bool editable = false);
    int addCheckColumn(const QString& field, const QString& caption, bool editable = false);
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const { return m_columns; }
    int columnOf(const QString& field) const; // -1 when not shown
    // Whether an edit in the grid is posted at once (default) or left pending
    // until the data set moves or the window posts.
    void setAutoPost(bool on) { m_autoPost = on; }
    // A window's own refusal of an edit before it is made: given the row, the
    // field and the value to be stored, the text to show (editFailed), or
    // empty to let it through.
    using EditCheck = std::function<QString(int row, const QString& field, const QVariant& value)>;
    void setEditCheck(EditCheck check) { m_editCheck = std::move(check); }

    // The text a cell shows.
    QString displayText(int row, int column) const;
    // The column's picture (its own, else the data set's display format of
    // the field), and whether that is a date picture ("dd/MM/yyyy"): a date
    // typed into such a cell is read in that picture's order and stored as a
    // date, or refused with the date box's own message.
    QString pictureOf(int column) const;
    bool isDateColumn(int column) const;

    // Keeps the view's current row and the data set's current row together.
    void followCurrent(QItemSelectionModel* selection);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // An edit could not be made: the row is locked elsewhere (lockConflict) or
    // the server refused it. The window shows its own message.
    void editFailed(const QString& message, bool lockConflict);

private:
    Column columnAt(int column) const;
    QVariant cellData(const QModelIndex& index, int role) const;
    void selectCurrent();

    QPointer<db::DataSet> m_ds;
    QList<Column> m_columns;
    bool m_autoPost = true;
    QPointer<QItemSelectionModel> m_selection;
    bool m_syncing = false;
    EditCheck m_editCheck;
};

} // namespace qm::ui
