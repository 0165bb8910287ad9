// What the many-thread tests share: the classes by name, and the answers that the contract does not allow.
#pragma once

#include "tests/support/ActiveClasses.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace StandIn {

/// The system's code for a possible deadlock. A call on a sender from inside its own event or request may be refused
/// with it at once, changing nothing.
inline constexpr HRESULT kWouldDeadlock = HRESULT(0x8007046B);

inline const ActiveClass& Active(std::string_view name)
{
    static const std::vector<ActiveClass> filters = ActiveFilters();
    return *std::ranges::find(filters, name, &ActiveClass::name);
}

/// The answers of a scenario's calls that the contract does not allow, gathered from every thread.
class Outcomes {
public:
    /// A call from outside any event must succeed. One made from inside an event of the object that it calls may
    /// also be refused.
    void Note(std::string_view call, HRESULT result, bool insideEvent = false)
    {
        if (result == S_OK || (insideEvent && result == kWouldDeadlock))
            return;
        const std::scoped_lock lock(m_mutex);
        ++m_unexpected[std::string(call)][result];
    }

    /// Empty when every answer was allowed.
    std::string Unexpected() const
    {
        const std::scoped_lock lock(m_mutex);
        std::ostringstream text;
        for (const auto& [call, results] : m_unexpected) {
            for (const auto& [result, count] : results)
                text << call << " answered 0x" << std::hex << u32(result) << std::dec << " " << count << " times; ";
        }
        return text.str();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<HRESULT, int>> m_unexpected;
};

} // namespace StandIn
