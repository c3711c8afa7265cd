#pragma once
// The file window's state that other windows read and write (the shared
// variables of the old unit Transaction). Plain variables on the GUI thread.
#include <QString>
#include <QStringList>

namespace qm::transaction {

extern QString CurrentFileNo;     // number of the open file ("%10s"); empty when none is open
extern bool FileWindowReady;      // false while the file window is being built
extern bool FileWindowLoading;    // true while the file window is being built
extern bool FileWindowBusy;       // a build (or a suburb lookup) is running
extern QStringList PostcodeResult; // postcode, suburb, state chosen in the postcode dialog
extern QString MainClientNo;      // TFILE.MAINVCLIENT of the open file
extern QString CurrentClientNo;   // client shown on the file window's client page
extern QString CurrentSideA;      // FILETRAN.SIDEA of the file's transaction type
extern QString CurrentTranDescription; // TFILE.TRANDESCRIPTION of the open file
extern QString CurrentTranCode;   // TFILE.TRANCODE of the open file
extern bool BlobEditActive;       // a rich-text editor is editing a blob through a work file
extern QString BlobWorkFile;
// The precedent being merged.
extern int SelectedLetterVarCount;
extern QString SelectedLetterName;
extern QString SelectedTemplateFile;
extern QString SelectedTemplatePath;
extern int LetterNodeIndex; // index of the next letter node in the letters tree

// Everything above back to its starting value. For tests (also done by
// globals::resetGlobals()).
void resetTransactionState();

} // namespace qm::transaction
