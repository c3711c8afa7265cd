#pragma once
// A print sink that writes each job to a file in a folder, for a workstation
// without a printer (chosen only by a local setting, never by a printer name).
#include "platform/print/print_job_sink.h"

#include <QFile>

namespace qm::print {

class FolderPrintSink : public PrintJobSink {
public:
    explicit FolderPrintSink(QString folder);
    ~FolderPrintSink() override;

    const QString& folder() const { return m_folder; }
    // The file of the last finished job.
    const QString& lastFile() const { return m_lastFile; }

    QString defaultPrinter() override { return QStringLiteral("file"); }
    bool openPrinter(const QString& name) override;
    bool startJob(const QString& title, JobFormat format) override;
    bool write(const QByteArray& data) override;
    bool finishJob() override;
    bool cancelJob() override;
    void closePrinter() override;
    bool writesToFolder() const override { return true; }

private:
    QString m_folder;
    QString m_printer;
    bool m_isOpen = false;
    QFile m_file;
    QString m_lastFile;
};

} // namespace qm::print
