/*
 * Copies the site-wide options of a CONTROL row into the globals: three yes/no flags, plus the
 * reports and template folders when the workstation has not set its own. The transaction overload
 * only reads the row and passes it to the map overload.
 */
#include "core/site_options.h"

#include "core/globals.h"
#include "platform/db/control_lock.h"
#include "platform/ini/path_mapping.h"

namespace qm {

namespace {
// Only the exact string "T" counts, so "t", "Y" or a missing column all give false.
bool flag(const QVariantMap& control, const char* column)
{
    return control.value(QLatin1String(column)).toString() == QLatin1String("T");
}
} // namespace

void LoadSiteOptions(const QVariantMap& control)
{
    using namespace globals;
    PrefixCompulsory = flag(control, "PREFIXCOMPULSORY");
    ExtRefCompulsory = flag(control, "EXTREFCOMPULSORY");
    SuburbSearch = flag(control, "SUBURBSEARCH");
    if (ReportsDir.isEmpty())
        ReportsDir = control.value(QStringLiteral("MAINREPORTSDIR")).toString();
    if (TemplateDir.isEmpty())
        TemplateDir = control.value(QStringLiteral("MAINTEMPLATEDIR")).toString();
    // The separator is added whichever source the folder came from.
    TemplateDir = withTrailingSeparator(TemplateDir);
    ReportsDir = withTrailingSeparator(ReportsDir);
}

void LoadSiteOptions(db::Transaction& tx)
{
    LoadSiteOptions(db::readControlRow(tx));
}

} // namespace qm
