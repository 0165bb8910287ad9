// What the user sees of a long command, and how they stop it.
#pragma once

#include "host/Sinks.h"

#include <chrono>
#include <string>

namespace StandIn::Cli {

/// From now on Ctrl-C and its like only ask to cancel, so that the command can clear up after itself.
void CatchSignals();
/// The signal that asked to cancel, or 0.
int CancellingSignal();
/// Raises Cancelled after such a signal.
void CheckNotCancelled();

/// One line of the terminal, which shows the filters' status texts and the command's own progress in turn.
class StatusLine final : public FilterSink {
public:
    /// It shows nothing unless standard error is a terminal.
    StatusLine(Ledger& ledger, bool quiet);
    ~StatusLine() override;

    void ShowProgress(i64 framesDone, i64 frames);

    HRESULT QRW_CALL OnStatus(IQRW_Filter*, const QRW_CHAR* text, u32 length, u32, BOOL* cancel) override;

private:
    bool IsDue() const;
    void Show(const std::string& text);

    const bool m_visible;
    bool m_inUse = false;
    std::chrono::steady_clock::time_point m_nextUpdate;
};

} // namespace StandIn::Cli
