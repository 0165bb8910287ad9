// Listeners that keep what they hear. Read their members only while nothing is sending.
#pragma once

#include "host/Sinks.h"
#include "platform/Text.h"

#include <mutex>
#include <string>
#include <vector>

template <class Sink, class Sender>
class ChangeRecorder : public Sink {
public:
    using Sink::Sink;

    /// The change masks heard since the last call.
    std::vector<u32> TakeChanges()
    {
        const std::scoped_lock lock(m_mutex);
        return std::exchange(m_changes, {});
    }

    HRESULT QRW_CALL OnDetach(Sender* sender) override
    {
        ++detaches;
        return Sink::OnDetach(sender);
    }

    HRESULT QRW_CALL OnModify(Sender* sender, u32 changeMask) override
    {
        const std::scoped_lock lock(m_mutex);
        m_changes.push_back(changeMask);
        return Sink::OnModify(sender, changeMask);
    }

    std::atomic<int> detaches = 0;

protected:
    std::mutex m_mutex;

private:
    std::vector<u32> m_changes;
};

using EffectRecorder = ChangeRecorder<StandIn::EffectSink, IQRW_Effect>;

class FilterRecorder final : public ChangeRecorder<StandIn::FilterSink, IQRW_Filter> {
public:
    using ChangeRecorder::ChangeRecorder;

    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel) override
    {
        const std::scoped_lock lock(m_mutex);
        statuses.push_back(Platform::WideToAnsi({text, length}));
        lastStatusSender = sender;
        if (statuses.size() == cancelAt)
            *cancel = TRUE;
        return FilterSink::OnStatus(sender, text, length, kind, cancel);
    }

    std::vector<std::string> statuses;
    IQRW_Filter* lastStatusSender = nullptr;
    /// The status that is answered with the cancel flag, counting from 1.
    std::size_t cancelAt = 0;
};

class ProgressRecorder final : public StandIn::ProgressSink {
public:
    using ProgressSink::ProgressSink;

    HRESULT QRW_CALL ReportProgress(u32 first, u32 second, double percent, u32 kind, BOOL* cancel) override
    {
        percents.push_back(percent);
        if (percents.size() == cancelAt)
            *cancel = TRUE;
        return ProgressSink::ReportProgress(first, second, percent, kind, cancel);
    }

    std::vector<double> percents;
    /// The report that is answered with the cancel flag, counting from 1.
    std::size_t cancelAt = 0;
};
