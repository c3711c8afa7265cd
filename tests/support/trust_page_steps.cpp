/*
 * Enters, posts and prints one trust receipt and one cheque payment on a file's trust page through
 * its widgets. Each answer is queued on the scripted prompter before the click that asks for it,
 * because the prompter is consulted during that click. The posted message is asserted before
 * printing. A gtest ASSERT inside a helper returns only from the helper, so a failed post skips
 * the print and marks the caller's test failed.
 */
#include "support/trust_page_steps.h"

#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/money_edit.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace qm::test {

void receiptDepositAndPrint(trust::TrustPage* page, ScriptedPrompter& prompter)
{
    page->showPage(trust::TrustPage::Page::Receipts);
    page->btn_ReceiptNew->click();
    page->cbo_ReceiptType->setCurrentText("Cheque");
    page->ed_ReceiptBsb->setText("082-001");
    page->ed_ReceiptPayee->setText("Ada Okafor");
    page->ed_ReceiptDrawer->setText("Ada Okafor");
    page->ed_ReceiptParticulars->setText("Deposit on purchase");
    page->ed_ReceiptBankName->setText("River Bank");
    page->ed_ReceiptBranchName->setText("Parramatta");
    page->ced_ReceiptAmount->setText("20,000.00");
    // This Yes answers the save's confirmation question.
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    ASSERT_EQ(prompter.lastText(), "This receipt has been posted successfully!");
    prompter.answer(BtnYes); // stationery loaded
    page->btn_PrintReceipt->click();
}

void paySearchFeeAndPrint(trust::TrustPage* page, ScriptedPrompter& prompter)
{
    page->showPage(trust::TrustPage::Page::Payments);
    page->cbo_ChequeType->setCurrentText("Cheque");
    // For a cheque, New asks a question first, so a Yes is queued ahead of it.
    prompter.answer(BtnYes);
    page->btn_ChequeNew->click();
    page->ed_ChequePayee->setText("Searches Pty Ltd");
    page->ed_ChequeDescr->setText("Title searches");
    page->ced_ChequeAmount->setText("450");
    // Yes confirms the payment, and "000101" is typed when the cheque number is asked for. It
    // becomes the REF that the grid must then find.
    prompter.answer(BtnYes).input("000101");
    page->btn_ChequeSave->click();
    ASSERT_EQ(prompter.lastText(), "This payment has been posted successfully!");
    ASSERT_TRUE(page->dxDBGrid2->dataSet()->locate("REF", "000101"));
    prompter.answer(BtnYes); // stationery loaded
    page->btn_PrintPayment->click();
}

} // namespace qm::test
