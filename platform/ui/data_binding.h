#pragma once
// Data-aware controls: edits, text boxes, combos, "T"/"F" check boxes and
// date boxes that show a column of a data set's current row and write the
// user's changes back. The first change puts the set in edit (which takes
// the row lock); posting is left to the window. Controls are made read-only
// while the data set is read-only.
#include "platform/db/dataset.h"

#include <QObject>
#include <QList>
#include <QPair>
#include <QPointer>

#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace qm::ui {

class DataBinding : public QObject {
    Q_OBJECT
public:
    explicit DataBinding(db::DataSet* dataSet, QObject* parent = nullptr);
    ~DataBinding() override;

    db::DataSet* dataSet() const { return m_ds; }

    // Text as typed; an emptied box stores null.
    void bind(QLineEdit* edit, const QString& field);
    void bind(QPlainTextEdit* edit, const QString& field);
    // The chosen or typed text (an editable combo stores what is typed).
    void bind(QComboBox* combo, const QString& field);
    // Ticked for "T"; stores "T" or "F".
    void bind(QCheckBox* box, const QString& field);
    // QDateEdit and QDateTimeEdit. A box without time sections keeps the
    // stored time of day. Null shows the minimum date; when the box has a
    // special value text, choosing the minimum date stores null.
    void bind(QDateTimeEdit* edit, const QString& field);
    void unbind(QWidget* widget);

    // Shows the current row again in every bound control. Text boxes take no
    // more characters than their column holds.
    void showAll();

    // Every bound control with the field it shows.
    QList<QPair<QWidget*, QString>> boundControls() const;

signals:
    // A change could not be written: the row is locked elsewhere
    // (lockConflict) or the data set refused it. The control shows the stored
    // value again; the window shows its own message.
    void editFailed(const QString& message, bool lockConflict);

private:
    enum class Kind { LineEdit, PlainText, Combo, Check, DateTime };
    struct Link {
        QPointer<QWidget> widget;
        QString field;
        Kind kind;
        bool madeReadOnly = false;
    };
    Link& add(QWidget* w, const QString& field, Kind kind);
    Link* find(QWidget* w);
    void show(Link& link);
    void write(QWidget* w, const QVariant& value);
    void applyReadOnly(Link& link);
    void limitToColumn(QLineEdit* edit, const QString& field) const;
    QVariant current(const Link& link) const;

    QPointer<db::DataSet> m_ds;
    std::vector<Link> m_links;
    bool m_showing = false;
    QWidget* m_writing = nullptr;
};

} // namespace qm::ui
