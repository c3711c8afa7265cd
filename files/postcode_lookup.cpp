/*
 * Looks up a typed postcode and/or suburb in POSTCODE, keeps the rows whose state fits, and fills
 * the caller's strings from a single match, from the TDlg_Postcode pick list, or from a newly
 * appended row. The CONTROL table supplies the words used for postcode and suburb in the prompts,
 * plus the default country for new rows. transaction::PostcodeResult carries the dialog's choice
 * back: it is cleared before the dialog runs, read only after Accepted, and cleared again on the
 * way out.
 */
#include "files/postcode_lookup.h"

#include "files/postcode_dialog.h"
#include "core/transaction_state.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"

#include <vector>

namespace qm::trust {

namespace {

struct ControlWords {
    QString postcodeName;
    QString suburbName;
    QString countryDefault;
};

// Reads only the first CONTROL row. With no rows all three words stay empty, so the prompt reads
// "Warning! / not found, ...".
ControlWords controlWords(db::Transaction& tx)
{
    ControlWords w;
    const auto rows =
        db::queryRows(tx, QStringLiteral("SELECT POSTCODENAME, SUBURBNAME, COUNTRYDEFAULT FROM CONTROL"));
    if (!rows.isEmpty()) {
        w.postcodeName = rows.first().value(0).toString();
        w.suburbName = rows.first().value(1).toString();
        w.countryDefault = rows.first().value(2).toString();
    }
    return w;
}

} // namespace

void LookupPostcode(QString& Postcode, QString& Suburb, QString& State, db::DataSet& Query, bool& NotFound,
                    QWidget* parent)
{
    // Text made only of blanks counts as empty; the query itself is given the untrimmed text.
    const bool haveSuburb = !Suburb.trimmed().isEmpty();
    const bool havePostcode = !Postcode.trimmed().isEmpty();
    if (!haveSuburb && !havePostcode)
        return;
    // NotFound is reset only after the early return, so case 1 leaves it as the caller had it.
    NotFound = false;

    QString sql;
    QVariantList params;
    if (haveSuburb && havePostcode) {
        sql = QStringLiteral("SELECT * FROM POSTCODE WHERE POSTCODE = ? AND UPPER(SUBURB) = ? ORDER BY SUBURB");
        // The suburb is upper-cased to meet UPPER(SUBURB); the postcode is compared exactly as
        // given.
        params = {Postcode, Suburb.toUpper()};
    } else if (haveSuburb) {
        sql = QStringLiteral("SELECT * FROM POSTCODE WHERE UPPER(SUBURB) = ? ORDER BY SUBURB");
        params = {Suburb.toUpper()};
    } else {
        sql = QStringLiteral("SELECT * FROM POSTCODE WHERE POSTCODE = ? ORDER BY SUBURB");
        params = {Postcode};
    }
    Query.close();
    Query.setSql(sql, params);
    // The update table and the writable flag let the append below write a row into POSTCODE
    // through this same data set.
    Query.setUpdateTable(QStringLiteral("POSTCODE"));
    Query.setReadOnly(false);
    Query.open();

    transaction::PostcodeResult.clear();
    std::vector<PostcodeRow> matches;
    for (int r = 0; r < Query.recordCount(); ++r) {
        const QString rowState = Query.valueAt(r, QStringLiteral("STATE")).toString();
        // An exact comparison with no trimming or case folding; an empty State lets every row
        // through.
        if (!State.isEmpty() && State != rowState)
            continue;
        matches.push_back(PostcodeRow{Query.valueAt(r, QStringLiteral("POSTCODE")).toString().trimmed(),
                                      Query.valueAt(r, QStringLiteral("SUBURB")).toString().trimmed(),
                                      rowState.trimmed()});
    }

    Prompter& prompter = Prompter::instance();
    if (matches.size() >= 2) {
        TDlg_Postcode dialog(parent);
        for (const PostcodeRow& row : matches)
            dialog.addCandidate(row);
        const int result = prompter.execDialog(dialog);
        // The size check covers an Accepted result without a filled result list. For New (2)
        // neither branch runs, so the texts and NotFound keep their values.
        if (result == QDialog::Accepted && transaction::PostcodeResult.size() == 3) {
            Postcode = transaction::PostcodeResult.at(0);
            Suburb = transaction::PostcodeResult.at(1);
            State = transaction::PostcodeResult.at(2);
        } else if (result == QDialog::Rejected) {
            NotFound = true;
        }
    } else if (matches.size() == 1) {
        Suburb = matches.front().suburb;
        State = matches.front().state;
        Postcode = matches.front().postcode;
    } else {
        // CONTROL is read in the query's own transaction, the same one the append will use.
        const ControlWords words = controlWords(Query.transaction());
        if (!prompter.confirm(QStringLiteral("Warning! ") + words.postcodeName + QLatin1Char('/') +
                              words.suburbName + QStringLiteral(" not found, do you wish to add to your database?"))) {
            NotFound = true;
        } else {
            // Only the blank part is asked for. If the input box is cancelled, that part stays
            // blank, nothing is appended and NotFound stays false.
            if (Suburb.trimmed().isEmpty()) {
                QString typed;
                if (prompter.inputQuery(words.suburbName + QStringLiteral(" Input Box"),
                                        QStringLiteral("Enter the ") + words.suburbName + QStringLiteral(" Name"),
                                        typed))
                    Suburb = typed;
            }
            if (Postcode.trimmed().isEmpty()) {
                QString typed;
                if (prompter.inputQuery(words.postcodeName + QStringLiteral(" Input Box"),
                                        QStringLiteral("Enter the ") + words.postcodeName, typed))
                    Postcode = typed;
            }
            if (!Suburb.trimmed().isEmpty() && !Postcode.trimmed().isEmpty()) {
                Query.append();
                Query.setValue(QStringLiteral("POSTCODE"), Postcode);
                Query.setValue(QStringLiteral("SUBURB"), Suburb);
                Query.setValue(QStringLiteral("STATE"), State);
                // STATE takes State as passed, which may be empty; COUNTRY always takes CONTROL's
                // default.
                Query.setValue(QStringLiteral("COUNTRY"), words.countryDefault);
                Query.post();
            }
        }
    }
    // Cleared so that a choice made here cannot reach a later lookup.
    transaction::PostcodeResult.clear();
}

} // namespace qm::trust
