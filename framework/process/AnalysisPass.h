// One read of a whole content, with progress reports, status texts and cancellation.
#pragma once

#include "framework/process/FilterBase.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace QRWApiLib {

/// Where the analysing classes differ in how they read.
struct AnalysisPlan {
    /// The string id of the status text, which takes the whole percent and its hundredths.
    u32 statusId;
    i32 blockFrames = 16384;
    /// Whether the entries carry QRW_RANGE_ALL, or the format's own range.
    bool wholeRange = false;
    /// Whether the work buffer gets the request's associated object.
    bool transferObject = true;
};

struct AnalysisKernel {
    /// Each block of interleaved samples, in order.
    std::function<void(std::span<const float> samples)> accumulate;
    /// Stores the result. Called only when the content has been read to its end, which may come before the announced
    /// one. The pass can still answer QRW_E_CANCELLED afterwards.
    std::function<void(i64 framesRead)> finish;
};

class CQRWCPP_AnalysisPass {
public:
    /// `request` is the one that negotiated for this pass, whose associated object the reads are to carry, or null.
    CQRWCPP_AnalysisPass(const AnalysisPlan& plan, CQRW_FilterBase& filter, IQRW_ProgressSink* progressSink,
                         RequestPtr request)
        : m_plan(plan), m_filter(filter), m_progressSink(progressSink), m_request(std::move(request))
    {
    }

    /// Reads the content `key`, of the type and length `format`.
    HRESULT Run(IQRW_Filter& source, const QRW_CONTENTKEY& key, const QRW_AUDIOMEDIATYPE& format,
                const AnalysisKernel& kernel);

private:
    HRESULT ReadBlock(IQRW_Filter& source, const QRW_CONTENTKEY& key, const QRW_AUDIOMEDIATYPE& wanted,
                      AudioBlock* block);
    HRESULT Report(double percent);

    const AnalysisPlan& m_plan;
    CQRW_FilterBase& m_filter;
    IQRW_ProgressSink* m_progressSink;
    RequestPtr m_request;
    BufferPtr m_work;
};

/// Formats integers as Windows does, where "%.d" prints 0 as "0". Knows just what the status texts use: "%.d",
/// "%02d" and "%%".
std::u16string FormatStatus(std::u16string_view format, std::span<const int> values);

} // namespace QRWApiLib
