#pragma once
// LookupPostcode: finds what was typed in a postcode or suburb box in the
// POSTCODE table and completes the other boxes. Shared by the client page of
// the file window and the setup assistant's file dialog.
#include <QString>

class QWidget;

namespace qm::db {
class DataSet;
}

namespace qm::trust {

// Postcode, Suburb and State are read and written; Query is the data set the
// lookup runs in (the data module's qry_Postcode): its SQL is replaced and it
// is left open on the rows found (or on the row added). NotFound is written.
//
// 1. Postcode and Suburb both blank: nothing happens (NotFound unchanged).
// 2. The rows of POSTCODE with that postcode and/or that suburb (compared in
//    upper case), ordered by suburb; what was typed is bound as parameters.
//    A row matches when State is empty or equals its STATE exactly.
// 3. One match: Postcode, Suburb and State := its columns, trimmed.
//    Several: the pick list TDlg_Postcode; OK takes the chosen row as stored,
//    Cancel sets NotFound, "New" leaves the texts as they are.
//    None: offers to add the postcode; No sets NotFound; Yes asks only for
//    the part that is missing and, when both are then given, appends a
//    POSTCODE row (STATE := State, COUNTRY := CONTROL.COUNTRYDEFAULT) in the
//    query's transaction, committed with the caller's next commit.
void LookupPostcode(QString& Postcode, QString& Suburb, QString& State, db::DataSet& Query, bool& NotFound,
                    QWidget* parent = nullptr);

} // namespace qm::trust
