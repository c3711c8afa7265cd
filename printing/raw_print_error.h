#pragma once
// Failures of raw printing, each carrying the text the user sees.
#include <QString>

#include <stdexcept>

namespace qm::trust {

class ERAWPrintError : public std::runtime_error {
public:
    explicit ERAWPrintError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The printer cannot be found or opened.
class ERAWPrintErrorPrinterName : public ERAWPrintError {
public:
    using ERAWPrintError::ERAWPrintError;
};

} // namespace qm::trust
