#pragma once
// A job's log shown in a text box of its window.
#include "maintenance/job_runner.h"

#include <QTextEdit>

namespace qm::maint {

class TextEditLogView : public JobLogView {
public:
    explicit TextEditLogView(QTextEdit* edit) : m_edit(edit) {}
    void clear() override { m_edit->clear(); }
    void addLine(const QString& line) override { m_edit->append(line); }
    QStringList lines() const override { return m_edit->toPlainText().split(QLatin1Char('\n')); }

private:
    QTextEdit* m_edit;
};

} // namespace qm::maint
