/*
 * Implements the file-picker hooks: a single registry holding two optional functions, plus a
 * dialog search and an input-box search behind the FileSearch interface. makeFileSearch and
 * askOpenFileNumber use the registered function when one is set and fall back to a Prompter input
 * box otherwise.
 */
#include "core/file_pickers.h"

#include "core/globals.h"
#include "platform/text/format.h"
#include "platform/seams/prompter.h"

#include <QDialog>

namespace qm {

FilePickers& FilePickers::instance()
{
    // The registry is a function-local static, created on first use and shared by every caller.
    static FilePickers pickers;
    return pickers;
}

DialogFileSearch::DialogFileSearch(QDialog* dialog, int createNewResult) : m_dialog(dialog), m_createNew(createNewResult)
{
}

DialogFileSearch::~DialogFileSearch()
{
    // m_dialog is a QPointer, so if the dialog was already destroyed this deletes null and does
    // nothing.
    delete m_dialog;
}

FileSearchOutcome DialogFileSearch::run(const QString& caption)
{
    FileSearchOutcome out;
    // A null or already destroyed dialog yields Cancelled without showing anything.
    if (!m_dialog)
        return out;
    // SelectedNumber is left as it is: the dialog shows up on the file chosen
    // last. Only an accepted dialog has chosen anything this time.
    m_dialog->setWindowTitle(caption);
    const int r = Prompter::instance().execDialog(*m_dialog);
    // The create-new result is tested before Accepted. An accepted dialog that left SelectedNumber
    // empty counts as Cancelled.
    if (r == m_createNew) {
        out.result = FileSearchOutcome::CreateNewFile;
    } else if (r == QDialog::Accepted && !globals::SelectedNumber.isEmpty()) {
        out.result = FileSearchOutcome::Chosen;
        out.selectedNumber = globals::SelectedNumber;
    }
    return out;
}

FileSearchOutcome InputBoxFileSearch::run(const QString& caption)
{
    FileSearchOutcome out;
    QString typed;
    if (!Prompter::instance().inputQuery(caption, QStringLiteral("Enter File Number"), typed) ||
        typed.trimmed().isEmpty())
        return out;
    out.result = FileSearchOutcome::Chosen;
    // Blank input was treated as cancel above; any other input is passed through text::fileNumber.
    out.selectedNumber = text::fileNumber(typed);
    return out;
}

std::unique_ptr<FileSearch> makeFileSearch(QWidget* owner)
{
    if (const auto& f = FilePickers::instance().createFileSearch) {
        // A registered factory that returns null also falls back to the input box.
        if (auto s = f(owner))
            return s;
    }
    return std::make_unique<InputBoxFileSearch>();
}

std::optional<QString> askOpenFileNumber(QWidget* owner)
{
    if (const auto& f = FilePickers::instance().openFileNumber)
        return f(owner);
    QString typed;
    if (!Prompter::instance().inputQuery(QStringLiteral("Enter File Number to Open"), QStringLiteral("File Number"),
                                         typed))
        return std::nullopt;
    // Unlike the search fallback, this returns the text untouched, even when it is empty or blank.
    return typed;
}

} // namespace qm
