/*
 * Counts down to one chosen call and makes it fail, and gathers complaints, all under one mutex
 * that Admit skips while no failure is pending.
 */
#include "host/Ledger.h"

namespace StandIn {

void Ledger::FailCall(long n)
{
    FailCall({}, n);
}

void Ledger::FailCall(std::string_view name, long n)
{
    const std::scoped_lock lock(m_mutex);
    m_nameToFail = name;
    m_failedCall.clear();
    m_callsToFailure = n;
}

std::string Ledger::FailedCall() const
{
    const std::scoped_lock lock(m_mutex);
    return m_failedCall;
}

HRESULT Ledger::Count(std::string_view name)
{
    const std::scoped_lock lock(m_mutex);
    // A call of another name is not counted: after FailCall("Lock", 2) only Lock lowers the
    // counter, from 2 to 1 to 0, and the second one fails.
    if ((!m_nameToFail.empty() && name != m_nameToFail) || --m_callsToFailure != 0)
        return S_OK;
    m_failedCall = name;
    return kInjectedFailure;
}

void Ledger::Complain(std::string complaint)
{
    const std::scoped_lock lock(m_mutex);
    m_complaints.push_back(std::move(complaint));
}

std::vector<std::string> Ledger::Complaints() const
{
    const std::scoped_lock lock(m_mutex);
    return m_complaints;
}

std::size_t Ledger::ComplaintCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_complaints.size();
}

} // namespace StandIn
