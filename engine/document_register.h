#pragma once
// The document tracking register: the DOCUMENT rows of documents the office
// holds for its files, what came in from whom and what went out to whom.
// The register's number (AUTONUMBER) comes from its generator when the row
// is posted, so a row added and cancelled uses no number.
#include "engine/decision.h"
#include "platform/db/dataset.h"

#include <QDateTime>

#include <optional>

namespace qm::trust {

enum class DocumentFilter { All, Received, Sent };

// Reopens the register's query on the rows the filter shows.
void showDocuments(db::DataSet& register_, DocumentFilter filter);

// A new row, neither received nor sent, for the edit dialog to fill.
void appendDocument(db::DataSet& register_);

enum class DocumentTick { Received, Sent };
// Ticking stamps the date and time and the user (DATERECEIVED and
// RECEIVEDBY, or DATESENT and SENTBY); unticking clears both.
void stampDocumentTick(db::DataSet& register_, DocumentTick tick, bool on, const QString& user, const QDateTime& now);

// Ends the edit dialog: `save` posts the row and commits, otherwise the row
// is cancelled; either way the query is read again. A failure rolls back,
// cancels the row and comes back Failed with the error's text.
Decision finishDocumentEdit(db::DataSet& register_, bool save);

// Deletes the current row and commits; Failed (rolled back) with the
// error's text when it cannot. An empty register does nothing.
Decision deleteDocument(db::DataSet& register_);

// Finds the first row whose `column` begins with the typed text, without
// regard to case. A file number is found by its stored form: the typed
// number trimmed and right-aligned in 10 characters.
bool locateDocument(db::DataSet& register_, const QString& column, const QString& typed);

// The file's main client's last name (TFILE.MAINVLASTNAME); nothing when
// there is no such file.
// The document types, by name (the edit dialog's list).
QStringList documentTypeNames(db::Transaction& tx);

std::optional<QString> fileMainLastName(db::Transaction& tx, const QString& fileNo);

// The receipt given for a document the register holds: the company, the
// register number, what the document is, for which file, and where it came
// from and went to as far as the row says. `row` holds DOCUMENT's columns.
QStringList documentReceiptLines(const QVariantMap& row, const QString& companyName, const QString& shortDateFormat);

// The register row the query stands on, by column name.
QVariantMap currentDocument(const db::DataSet& register_);

} // namespace qm::trust
