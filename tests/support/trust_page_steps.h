#pragma once
// Steps on a file window's trust page that the whole-program tests share: a
// purchaser's deposit receipted and a search fee paid, each printed.
#include "support/scripted_prompter.h"
#include "trust/trust_page.h"

namespace qm::test {

// 20,000.00 received by cheque from Ada Okafor, posted and its receipt printed.
void receiptDepositAndPrint(trust::TrustPage* page, ScriptedPrompter& prompter);
// 450.00 paid to "Searches Pty Ltd" by cheque 000101, posted and the cheque printed.
void paySearchFeeAndPrint(trust::TrustPage* page, ScriptedPrompter& prompter);

} // namespace qm::test
