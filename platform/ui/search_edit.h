#pragma once
// The incremental-search edit: typing moves a data set to the first row
// whose data field matches the text (case-insensitive, partial key by
// default); when the data set moves for another reason, the edit shows the
// field of the new current row.
//
// TCustomSearchEdit holds the link (data set, field) and the search;
// TSearchEdit is the edit windows place, with the usual search options.
#include "platform/db/dataset.h"

#include <QLineEdit>
#include <QPointer>

namespace qm::ui {

class TCustomSearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomSearchEdit(QWidget* parent = nullptr);
    ~TCustomSearchEdit() override;

    // The data set searched; forgotten when it is destroyed.
    void setDataSource(db::DataSet* dataSet);
    db::DataSet* dataSource() const { return m_ds; }
    // The field searched ("Lastname"); may be changed at any time.
    void setDataField(const QString& field);
    QString dataField() const { return m_field; }
    void setSearchOptions(db::DataSet::LocateOptions options) { m_options = options; }
    db::DataSet::LocateOptions searchOptions() const { return m_options; }

    // Locates the data set on the data field with `text`; false when no row
    // matches (the data set then stays where it is). An empty text does nothing.
    bool search(const QString& text);

private:
    void showField();

    QPointer<db::DataSet> m_ds;
    QString m_field;
    db::DataSet::LocateOptions m_options;
    bool m_locating = false;
    QList<QMetaObject::Connection> m_links;
};

class TSearchEdit : public TCustomSearchEdit {
    Q_OBJECT
public:
    // Search options: case-insensitive, partial key.
    explicit TSearchEdit(QWidget* parent = nullptr);
};

} // namespace qm::ui
