#pragma once

#include "qrw/Results.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace StandIn {

/// What the objects of one host have in common: their number, the call that is to fail, and the module's misdeeds.
class Ledger {
public:
    /// What a call answers when it is made to fail. The module has no such code of its own.
    static constexpr HRESULT kInjectedFailure = HRESULT(0x80047E57);

    /// Host objects that exist now.
    int LiveObjects() const { return m_liveObjects; }
    void CountObjects(int change) { m_liveObjects += change; }

    /// Makes the nth fallible call from now on fail, counting from 1. 0 makes none fail.
    void FailCall(long n);
    /// Makes the nth call of one name fail.
    void FailCall(std::string_view name, long n = 1);
    /// The name of the call that was made to fail; empty while none has.
    std::string FailedCall() const;

    /// Every host method that may fail asks here first, under its own name, and returns a failure as its own.
    HRESULT Admit(std::string_view name)
    {
        return m_callsToFailure.load(std::memory_order_relaxed) > 0 ? Count(name) : S_OK;
    }

    /// Notes a breach of the contract, such as a pointer taken without a lock.
    void Complain(std::string complaint);
    std::vector<std::string> Complaints() const;
    std::size_t ComplaintCount() const;

private:
    HRESULT Count(std::string_view name);

    std::atomic<int> m_liveObjects = 0;
    std::atomic<long> m_callsToFailure = 0;
    mutable std::mutex m_mutex;
    std::string m_nameToFail;
    std::string m_failedCall;
    std::vector<std::string> m_complaints;
};

} // namespace StandIn
