/*
 * Builds report errors whose what() text and message() both read "Error <number>: <text>", keeping
 * the number and text apart.
 */
#include "platform/report/report_error.h"

namespace qm::report {

ReportError::ReportError(int number, const QString& text)
    : std::runtime_error(QStringLiteral("Error %1: %2").arg(number).arg(text).toStdString()),
      m_number(number), m_text(text)
{
}

QString ReportError::message() const { return QStringLiteral("Error %1: %2").arg(m_number).arg(m_text); }

} // namespace qm::report
