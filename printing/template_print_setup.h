#pragma once
// What the cheque and receipt prints need to know of the site and the
// workstation, and the services they print through.
#include "platform/office/office_service.h"
#include "platform/print/print_job_sink.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/template_fill_result.h"

#include <QString>

#include <functional>

namespace qm::trust {

struct TemplatePrintServices {
    print::PrintJobSink& sink;        // raw jobs of text templates
    office::OfficeService& office;    // Word templates
    // A template path as stored (a Windows path) to the local file; as it is when empty.
    std::function<QString(const QString&)> mapPath;
};

enum class PrintOutcome {
    Printed,
    Stopped,   // a message told the user why
    Declined,  // the user said the stationery was not ready
};

// Reads up to 2048 bytes of a text template; the messages name the document.
struct TextTemplateMessages {
    QString cannotName;
    QString cannotOpen;  // followed by the path and cannotOpenTail
    QString cannotOpenTail;
    QString cannotRead;
};
std::optional<QByteArray> readTextTemplate(const QString& storedPath, const TemplatePrintServices& services,
                                           const TextTemplateMessages& messages);

// The texts and fills that make one document kind's print sequence.
struct TemplatePrintSequence {
    QString noPrinter;             // no printer named anywhere
    QString noKind;                // neither the text nor the Word template chosen
    QString textWithoutTemplate;   // text chosen, no text template named
    QString laserWithoutTemplate;  // Word chosen, no Word template named
    bool laserCheckedFirst = false; // which of the two template checks comes first
    TextTemplateMessages readMessages;
    QString stationeryQuestion;
    QString missingWordTemplate;   // followed by the stored path
    QString jobTitle;
    std::function<TextFillResult(const QByteArray& templateBytes)> fillText;
    std::function<FieldFillResult(const QStringList& fieldTexts)> fillWord;
};

// The print sequence shared by cheques and receipts: the printer (workstation,
// else office), the template kind and name checks, a text template read and
// filled before the stationery question, then a raw job, or a Word template
// filled and printed as a document. Every message goes through the Prompter.
PrintOutcome runTemplatePrint(const TemplatePrintSequence& sequence, const TemplatePrintSetup& setup,
                              TemplatePrintServices& services);

} // namespace qm::trust
