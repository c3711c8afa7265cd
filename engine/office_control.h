#pragma once
// Reads and writes of the office's CONTROL row that windows make outside
// the postings.
#include "platform/db/firebird.h"

namespace qm::trust {

// CONTROL.IDENTITYNONAME: the caption of the file search's identity column.
QString readIdentityNoName(db::Transaction& tx);

// CONTROL.EASYSETUPCOMPLETE := 1 (the offer of the setup assistant was
// accepted), under the CONTROL row lock, committed. False when the row could
// not be locked; nothing is written then.
bool markEasySetupAccepted(db::Transaction& tx);

// What the file window shows from CONTROL: the prefix's label, the billing
// flag and the captions of the address fields.
struct FileWindowControl {
    QString prefixLabel;
    QString billingFlag;
    QString addr1Name, addr2Name, suburbName, stateName, postcodeName, bsbName;
};
FileWindowControl readFileWindowControl(db::Transaction& tx);

// What the interest and fee wizards read from CONTROL before a run: the
// locked period, the report's heading and the run counters (the default
// name of the next interest run shows the next number).
struct RunControl {
    QVariant lastStatementDate;
    QString companyName;
    int interestPost = 0;
    int feePost = 0;
};
RunControl readRunControl(db::Transaction& tx);

} // namespace qm::trust
