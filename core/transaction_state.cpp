/*
 * Defines the file window's shared variables declared in the header, each starting empty, false or
 * zero. resetTransactionState puts every one back to those same values.
 */
#include "core/transaction_state.h"

namespace qm::transaction {

QString CurrentFileNo;
bool FileWindowReady = false;
bool FileWindowLoading = false;
bool FileWindowBusy = false;
QStringList PostcodeResult;
QString MainClientNo;
QString CurrentClientNo;
QString CurrentSideA;
QString CurrentTranDescription;
QString CurrentTranCode;
bool BlobEditActive = false;
QString BlobWorkFile;
int SelectedLetterVarCount = 0;
QString SelectedLetterName;
QString SelectedTemplateFile;
QString SelectedTemplatePath;
int LetterNodeIndex = 0;

// This list must name each variable defined above, or a reset leaves that one with its old value.
void resetTransactionState()
{
    CurrentFileNo.clear();
    FileWindowReady = false;
    FileWindowLoading = false;
    FileWindowBusy = false;
    PostcodeResult.clear();
    MainClientNo.clear();
    CurrentClientNo.clear();
    CurrentSideA.clear();
    CurrentTranDescription.clear();
    CurrentTranCode.clear();
    BlobEditActive = false;
    BlobWorkFile.clear();
    SelectedLetterVarCount = 0;
    SelectedLetterName.clear();
    SelectedTemplateFile.clear();
    SelectedTemplatePath.clear();
    LetterNodeIndex = 0;
}

} // namespace qm::transaction
