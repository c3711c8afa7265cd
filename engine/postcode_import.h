#pragma once
// The postcode import of the database maintenance window: a comma-separated
// file of postcode, suburb and state lines updates the POSTCODE row that
// matches a line's postcode and suburb exactly and appends the others.
// Every row is committed on its own, so the rows stored before a failure
// stay; the import stops at the first line it cannot store and names it.
#include "engine/decision.h"
#include "engine/file_queries.h"
#include "platform/db/firebird.h"

#include <functional>
#include <optional>

namespace qm::trust {

struct PostcodeImportCounts {
    int records = 0; // data lines read (heading lines not counted)
    int updated = 0; // rows whose suburb was rewritten
    int added = 0;   // rows appended
    bool operator==(const PostcodeImportCounts&) const = default;
};

// The three result labels as the window shows them.
QString postcodeRecordLabel(int records);  // "Record Count = 25"
QString postcodeUpdatedLabel(int updated); // "Postcodes Updated = 0"
QString postcodeNewLabel(int added);       // "New Postcodes = 25"

// The labels to refresh after a line, in this order: the record count when
// it reaches a multiple of 10, then each other counter while it stands at a
// multiple of 10 (0 included). Empty for a label left alone.
struct PostcodeLabelRefresh {
    std::optional<QString> records, updated, added;
};
PostcodeLabelRefresh postcodeLabelRefresh(const PostcodeImportCounts& counts);

struct PostcodeImportResult {
    PostcodeImportCounts counts;
    // Done after the last line; Failed when the file could not be read
    // (`fileError`, the run still completes with the counts reached) or a
    // line stopped the import (its text names the line).
    Decision outcome;
    bool fileError = false;
};

// Called after each data line has been counted.
using PostcodeImportProgress = std::function<void(const PostcodeImportCounts&)>;

// Imports `path` through its own transaction on `conn`.
PostcodeImportResult importPostcodes(const db::ConnectionPtr& conn, const QString& path,
                                     const PostcodeImportProgress& progress = {});

// "Error Accessing File " + name + ", check the file!"
QString postcodeFileErrorText(const QString& path);
inline const QString kPostcodeImportDone = QStringLiteral("Postcode update has completed");

// The whole POSTCODE table, edited in place (the postcode page's list).
TableQuery postcodeTableQuery();

} // namespace qm::trust
