#pragma once
// The bulk receipts and bulk payments windows post one receipt or payment
// after another to any file or holding account without opening the file.
// They share the posting sequence, the receipt and payment bodies and the
// number box with the file window, and keep their own texts, capitals, check
// order and cheque-number form.
#include "engine/payment_posting.h"
#include "engine/posting_sequence.h"
#include "engine/receipt_posting.h"
#include "engine/trust_entry_checks.h"

namespace qm::trust {

// The account a bulk window posts to, looked up by the number as typed: a
// number beginning with an upper-case "H" is a holding account (HLDACC,
// trimmed), anything else a file number (TFILE, padded to 10).
struct BulkAccount {
    bool found = false;
    bool holding = false;
    QString number;        // as stored
    QString shortName;     // a holding account's SHORTNAME
    QString vendorName;    // a file's MAINVLASTNAME
    QString purchaserName; // a file's MAINPLASTNAME
    QString filePrefix;    // a file's FILEPREFIX
    bool archived = false; // a file whose STATUS is "Archived": found, but takes nothing

    // "vendor / purchaser" for a file, the short name for a holding account.
    QString bothNames() const;
    // The vendor for a file, the short name for a holding account.
    QString mainName() const;
};
BulkAccount lookUpBulkAccount(db::Transaction& tx, const QString& typed);

// What a window says when the account is not there; "%1" stands for the
// number as typed (trimmed).
struct MissingAccountTexts {
    QString holding;
    QString file;

    QString textFor(const QString& typed) const;

    static MissingAccountTexts receiptsEnter();  // Enter in the receipts window's number field
    static MissingAccountTexts paymentsEnter();  // Enter in the payments window's number field
    static MissingAccountTexts receiptsSave();   // Add and Save of a receipt
    static MissingAccountTexts paymentsSave();   // Add and Save of a payment
};

// Why a bulk window cannot post to the account it looked up, or empty: the
// window's text for a missing account, or the archived file's refusal.
QString bulkAccountRefusal(const BulkAccount& a, const MissingAccountTexts& missing, const QString& typed);

QString bulkNumberMissingText();  // receipts: no number typed
QString bulkPaymentNumberMissingText(); // payments' Add: no number typed
QString bulkPaymentTypeMissingText();   // payments' Add: no type chosen

// A receipt's field checks in the bulk window's order: type; for a cheque its
// bank code, bank and branch; received from; purpose; whole cents.
QString bulkReceiptRefusal(const ReceiptEntry& e);
// "Receipt <amount> For: <number> , continue?" (a blank before the comma).
QString bulkReceiptQuestion(const QString& amountShown, const QString& number);

// A payment's checks in the bulk window's order: payee, description, the
// account (`accountRefusal`, empty when it was found), type, amount.
QString bulkPaymentRefusal(const QString& payee, const QString& description, const QString& accountRefusal,
                           const QString& type, EnteredAmount amount);

// A bulk receipt is the file window's receipt (ReceiptPosting), texts and
// all: a CONTROL lock that cannot be had is said, not kept silent.

// A bulk payment: the file window's payment body, a cheque's REF kept as the
// user confirmed it, and this window's texts. A cheque that cannot lock
// CONTROL says so (an error) and keeps its entry; any other payment ends as a
// failed posting.
struct BulkPaymentPosting : PaymentPosting {
    BulkPaymentPosting() { chequeRef = ChequeRef::AsConfirmed; }
    static PostingTexts texts() { return textsFor(true); }
    static PostingTexts textsFor(bool cheque);
    static constexpr int kLockAttempts = 3;
    static constexpr int kLockWaitMs = 500;
};

// The sequence's steps of a bulk receipt or payment: the overdraw rule
// before the confirmation.
template <typename Posting>
PostingSteps bulkPostingSteps(const QDate& day)
{
    PostingSteps s = PostingSteps::of<Posting>(day);
    s.overdrawFirst = true;
    return s;
}

} // namespace qm::trust
