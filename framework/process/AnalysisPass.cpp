/*
 * Pulls a whole content through a source filter, block by block, and feeds the samples to a
 * kernel. Run prepares one work buffer and one request, which ReadBlock refills for each block and
 * sends to the source. Between blocks, Report tells the progress sink and the status line how far
 * the pass has come, and either can cancel. A failure or cancellation up to the last block leaves
 * Run before kernel.finish, so no partial result is stored. FormatStatus builds the status text.
 */
#include "framework/process/AnalysisPass.h"

#include "framework/process/BufferLocks.h"
#include "framework/registry/StringTable.h"

#include <algorithm>
#include <cmath>

namespace QRWApiLib {

HRESULT CQRWCPP_AnalysisPass::Run(IQRW_Filter& source, const QRW_CONTENTKEY& key, const QRW_AUDIOMEDIATYPE& format,
                                  const AnalysisKernel& kernel)
{
    QRW_RETURN_IF_FAILED(CreateAudioBuffer(format.format, format.channelMask, m_plan.blockFrames, m_work.Put()));
    if (m_plan.transferObject) {
        if (!m_request)
            QRW_RETURN_IF_FAILED(CreateRequestFor(key, &m_request));
        QRW_RETURN_IF_FAILED(TransferObject(m_work.Get(), m_request.Get()));
    }
    QRW_RETURN_IF_FAILED(Report(0.0));
    // ReadBlock dereferences m_request unchecked, so a plan without transferObject and without a
    // negotiated request gets one here.
    if (!m_request)
        QRW_RETURN_IF_FAILED(CreateRequestFor(key, &m_request));

    // The host may have made the buffer smaller than asked, and no entry may claim more than it holds.
    const i64 blockFrames = std::min<i64>(m_plan.blockFrames, m_work->GetFrameCapacity());
    const i64 total = format.frameCount;
    // A buffer that holds nothing would read nothing, and a content would pass for silence.
    if (blockFrames <= 0 && total > 0)
        return E_OUTOFMEMORY;
    i64 position = 0;
    while (position < total) {
        // With 40000 frames and blocks of 16384, full answers make the reads 16384, 16384 and 7232
        // frames long.
        QRW_AUDIOMEDIATYPE wanted = MakeReadType(format, position, std::min(total - position, blockFrames));
        if (!m_plan.wholeRange)
            wanted.range = format.range;
        AudioBlock block;
        QRW_RETURN_IF_FAILED(ReadBlock(source, key, wanted, &block));
        // A source that runs dry early has no more to give, however often it is asked.
        if (block.type.frameCount == 0)
            break;
        {
            // The inner scope ends the read lock before Report calls out and before the next
            // ReadBlock offers the work buffer to be filled again.
            const CQRWCPP_MemoryBufferReadOnly lock(block.buffer);
            QRW_RETURN_IF_FAILED(lock.Result());
            kernel.accumulate(lock.Samples(block.type));
        }
        // Advances by what was delivered, not by what was asked, so after a short block the next
        // read starts right behind it.
        position += block.type.frameCount;
        QRW_RETURN_IF_FAILED(Report(double(position) / double(total) * 100.0));
    }
    kernel.finish(position);

    BOOL cancel = FALSE;
    m_filter.SendStatus(u"", 0, QRW_STATUS_PROGRESS, &cancel);
    return cancel ? QRW_E_CANCELLED : S_OK;
}

HRESULT CQRWCPP_AnalysisPass::ReadBlock(IQRW_Filter& source, const QRW_CONTENTKEY& key,
                                        const QRW_AUDIOMEDIATYPE& wanted, AudioBlock* block)
{
    QRW_RETURN_IF_FAILED(m_request->Clear());
    QRW_RETURN_IF_FAILED(m_request->SetDescriptor(&key));
    QRW_RETURN_IF_FAILED(m_request->AddEntry(&wanted, m_work.Get()));
    QRW_RETURN_IF_FAILED(source.Process(m_request.Get(), QRW_REQUEST_FILL));
    QRW_RETURN_IF_FAILED(ReadResult(*m_request, block));
    // The answer is checked against the question before Run sizes a sample span by it.
    return CheckAnswer(wanted, block->type);
}

HRESULT CQRWCPP_AnalysisPass::Report(double percent)
{
    BOOL cancel = FALSE;
    if (m_progressSink)
        QRW_RETURN_IF_FAILED(m_progressSink->ReportProgress(0, 0, percent, 1, &cancel));
    if (cancel)
        return QRW_E_CANCELLED;

    // Rounding down keeps the hundredths within 0..99: 12.5 gives 12 and 50, which "%.d.%02d%%"
    // shows as "12.50%".
    const double whole = std::floor(percent);
    const int values[] = {int(whole), int(std::floor((percent - whole) * 100.0))};
    const std::u16string text = FormatStatus(GetResourceStringTable().GetString(m_plan.statusId), values);
    QRW_RETURN_IF_FAILED(m_filter.SendStatus(text.c_str(), u32(text.size()), QRW_STATUS_PROGRESS, &cancel));
    return cancel ? QRW_E_CANCELLED : S_OK;
}

std::u16string FormatStatus(std::u16string_view format, std::span<const int> values)
{
    std::u16string text;
    auto value = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // Skips precision and width up to the conversion letter. A '%' with no such letter behind
        // it is copied as plain text.
        const std::size_t end = format[i] == u'%' ? format.find_first_not_of(u".0123456789", i + 1) : format.npos;
        if (end == format.npos) {
            text += format[i];
            continue;
        }
        if (format[end] == u'd' && value != values.end()) {
            const std::string digits = std::to_string(*value++);
            // The width is the one digit before the 'd'. In "%.d" a '.' stands there, which sorts
            // below '0' and gives width 0.
            const std::size_t width = format[end - 1] >= u'0' ? format[end - 1] - u'0' : 0;
            // The min keeps the unsigned difference from wrapping: 5 at width 2 gets one zero, 123
            // gets none.
            text.append(width - std::min(width, digits.size()), u'0').append(digits.begin(), digits.end());
        } else {
            text += format[end];
        }
        i = end;
    }
    return text;
}

} // namespace QRWApiLib
