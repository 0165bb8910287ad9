#include "host/cli/StatusLine.h"

#include "host/cli/Failure.h"
#include "platform/Text.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace StandIn::Cli {

namespace {

constexpr std::chrono::milliseconds kUpdateInterval(50);

std::atomic<int> g_signal = 0;

} // namespace

void CatchSignals()
{
    // Without SA_RESTART, so that a signal also ends a wait for input that may never come.
    struct sigaction ask {};
    ask.sa_handler = [](int signal) { g_signal = signal; };
    sigaction(SIGINT, &ask, nullptr);
    sigaction(SIGTERM, &ask, nullptr);
    if (std::signal(SIGHUP, SIG_IGN) != SIG_IGN)
        sigaction(SIGHUP, &ask, nullptr);
    // A limit on the size of files, or a reader that has gone, then shows as a failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

int CancellingSignal()
{
    return g_signal;
}

void CheckNotCancelled()
{
    if (CancellingSignal() != 0)
        throw Cancelled();
}

StatusLine::StatusLine(Ledger& ledger, bool quiet) : FilterSink(ledger), m_visible(!quiet && isatty(STDERR_FILENO)) {}

StatusLine::~StatusLine()
{
    if (m_inUse)
        Show({});
}

void StatusLine::ShowProgress(i64 framesDone, i64 frames)
{
    if (IsDue())
        Show("Rendering " + std::to_string(int(100.0 * double(framesDone) / double(frames))) + " %");
}

HRESULT StatusLine::OnStatus(IQRW_Filter*, const QRW_CHAR* text, u32 length, u32, BOOL* cancel)
{
    if (CancellingSignal() != 0)
        *cancel = TRUE;
    if (length == 0 ? m_inUse : IsDue())
        Show(Platform::WideToAnsi({text, length}));
    return S_OK;
}

bool StatusLine::IsDue() const
{
    return m_visible && (!m_inUse || std::chrono::steady_clock::now() >= m_nextUpdate);
}

void StatusLine::Show(const std::string& text)
{
    std::fprintf(stderr, "\r%s\x1B[K", text.c_str());
    m_inUse = !text.empty();
    m_nextUpdate = std::chrono::steady_clock::now() + kUpdateInterval;
}

} // namespace StandIn::Cli
