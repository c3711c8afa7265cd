#pragma once
// Where print jobs go: the spooler (CUPS), a folder chosen by a local
// setting, or memory (tests). One job at a time per sink object.
#include <QByteArray>
#include <QString>

#include <memory>

namespace qm::print {

enum class JobFormat { Raw, Pdf };

class PrintJobSink {
public:
    virtual ~PrintJobSink() = default;

    // The spooler's default printer; empty when there is none.
    virtual QString defaultPrinter() = 0;
    // Opens the named printer; false when it is not available.
    virtual bool openPrinter(const QString& name) = 0;
    // Starts one job with one document on the open printer.
    virtual bool startJob(const QString& title, JobFormat format) = 0;
    // Sends bytes of the running job's document; false when not all were taken.
    virtual bool write(const QByteArray& data) = 0;
    // Ends the document and hands the job to the printer.
    virtual bool finishJob() = 0;
    // Withdraws the running job; nothing of it is printed.
    virtual bool cancelJob() = 0;
    virtual void closePrinter() = 0;
    // True when jobs are written to files in a folder instead of printed.
    virtual bool writesToFolder() const { return false; }
};

// The sink a workstation uses: a folder sink when the local setting names one
// (`folderOverride`, else the environment variable QUILLMAR_RAW_PRINT_DIR),
// otherwise the spooler. A printer name never selects the folder sink.
std::unique_ptr<PrintJobSink> makeLocalPrintSink(const QString& folderOverride = {});

// The name under which the printer lists offer the print folder. The folder
// sink prints to the folder whatever the name; this one says where it goes.
inline const QString kPrintFolderName = QStringLiteral("Print Folder");

// Prints a whole document as one job; on any failure the job is cancelled.
// Returns an empty string on success, else what went wrong.
QString printDocument(PrintJobSink& sink, const QString& printer, const QString& title, JobFormat format,
                      const QByteArray& data);

} // namespace qm::print
