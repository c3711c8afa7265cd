#pragma once
// The open dialog with an "Open as read-only" tick box below the file
// choice. It is Qt's own dialog: a desktop's native dialog takes no extra
// controls.
#include <QFileDialog>

class QCheckBox;

namespace qm {

class ReadOnlyOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    ReadOnlyOpenDialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

    bool readOnly() const;
    QCheckBox* readOnlyBox = nullptr;
};

} // namespace qm
