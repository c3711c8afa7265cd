#pragma once
// LoadSiteOptions: copies the site options of the CONTROL row into the
// globals. Run at start-up once CONTROL is open, and after the supervisor
// options save CONTROL (once [Directories] has been read again).
#include <QVariantMap>

namespace qm::db {
class Transaction;
}

namespace qm {

// From a CONTROL row as readControlRow returns it (upper-case column names):
//   PrefixCompulsory, ExtRefCompulsory, SuburbSearch := the column is "T"
//   (anything else, NULL included, is false);
//   ReportsDir, TemplateDir := CONTROL.MAINREPORTSDIR, MAINTEMPLATEDIR when
//   the global is empty (the workstation's own value wins);
//   both folders then end in a separator when not empty.
void LoadSiteOptions(const QVariantMap& control);
// The same from the first CONTROL row read in `tx`.
void LoadSiteOptions(db::Transaction& tx);

} // namespace qm
