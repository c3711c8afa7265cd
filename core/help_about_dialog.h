#pragma once
// "About Quillmar": the versions, the office's user ID and facts about this
// computer.
#include "platform/db/firebird.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qm {

// "Memory Available to Windows:" for a total in kilobytes: thousands
// separators and " KB".
QString physicalMemoryText(qint64 kilobytes);
// The operating system line: "<name> <major>.<minor>".
QString operatingSystemText(const QString& name, const QString& kernelVersion);

class TDlg_HelpAbout : public QDialog {
    Q_OBJECT
public:
    // CONTROL's version and user ID are read from `conn` when there is one.
    explicit TDlg_HelpAbout(db::ConnectionPtr conn, QWidget* parent = nullptr);

    QLabel* lbVerNum;
    QLabel* lbl_BVersion;
    QLabel* lbl_UserID;
    QLabel* PhysMem;
    QLabel* OS;
    QPushButton* btn_Ok;
};

} // namespace qm
