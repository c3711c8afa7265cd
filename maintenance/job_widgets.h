#pragma once
// What the windows that run jobs show alike: the log and the protocol box.
#include "maintenance/job_runner.h"

#include <QComboBox>
#include <QStandardItemModel>
#include <QTextEdit>

namespace qm::maint {

// A job's log shown in a text box of its window.
class TextEditLogView : public JobLogView {
public:
    explicit TextEditLogView(QTextEdit* edit) : m_edit(edit) {}
    void clear() override { m_edit->clear(); }
    void addLine(const QString& line) override { m_edit->append(line); }
    QStringList lines() const override { return m_edit->toPlainText().split(QLatin1Char('\n')); }

private:
    QTextEdit* m_edit;
};

// The job protocols by their numbers; those that do not exist here (SPX,
// named pipes) are offered greyed, never chosen.
inline QComboBox* protocolBox(QWidget* parent, const QString& objectName)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItems({QStringLiteral("TCP"), QStringLiteral("SPX"), QStringLiteral("Named Pipes"),
                   QStringLiteral("Local")});
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        for (int i = 0; i < box->count(); ++i)
            if (!protocolAvailable(static_cast<unsigned char>(i)))
                model->item(i)->setEnabled(false);
    return box;
}

} // namespace qm::maint
