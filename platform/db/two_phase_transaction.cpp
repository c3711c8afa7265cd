#include "platform/db/two_phase_transaction.h"

#include <ibase.h>

#include <vector>

namespace qm::db {

namespace {
bool failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }
} // namespace

TwoPhaseTransaction::TwoPhaseTransaction(ConnectionPtr first, ConnectionPtr second)
    : m_first(std::move(first), TxKind::Snapshot), m_second(std::move(second), TxKind::Snapshot)
{
}

TwoPhaseTransaction::~TwoPhaseTransaction()
{
    try {
        rollback();
    } catch (...) {
    }
}

void TwoPhaseTransaction::share(unsigned int handle)
{
    m_first.m_handle = handle;
    m_second.m_handle = handle;
}

Transaction& TwoPhaseTransaction::first()
{
    start();
    return m_first;
}

Transaction& TwoPhaseTransaction::second()
{
    start();
    return m_second;
}

void TwoPhaseTransaction::start()
{
    if (active())
        return;
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    isc_tr_handle handle = 0;
    isc_start_transaction(status, &handle, 2, m_first.connection().handle(), static_cast<short>(sizeof tpb), tpb,
                          m_second.connection().handle(), static_cast<short>(sizeof tpb), tpb);
    if (failed(status))
        throwStatus(status);
    share(handle);
}

void TwoPhaseTransaction::commit()
{
    if (!active())
        return;
    isc_tr_handle handle = m_first.m_handle;
    ISC_STATUS_ARRAY status;
    isc_prepare_transaction(status, &handle);
    if (!failed(status))
        isc_commit_transaction(status, &handle);
    if (failed(status)) {
        std::vector<ISC_STATUS> kept(status, status + ISC_STATUS_LENGTH);
        try {
            rollback();
        } catch (...) {
            // The commit's own error is the one to report.
        }
        throwStatus(kept.data());
    }
    share(0);
}

void TwoPhaseTransaction::rollback()
{
    if (!active())
        return;
    isc_tr_handle handle = m_first.m_handle;
    share(0);
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle);
    if (failed(status))
        throwStatus(status);
}

} // namespace qm::db
