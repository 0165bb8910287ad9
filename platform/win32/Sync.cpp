#include "platform/Sync.h"

#include "platform/win32/System.h"

#include <atomic>

namespace {

constinit std::atomic<bool> g_failCreation = false;

CRITICAL_SECTION* AsSection(std::byte* native)
{
    return reinterpret_cast<CRITICAL_SECTION*>(native);
}

} // namespace

CCriticalSection::CCriticalSection()
{
    static_assert(sizeof(CRITICAL_SECTION) <= sizeof(m_native) && alignof(CRITICAL_SECTION) <= alignof(void*));
    InitializeCriticalSection(AsSection(m_native));
}

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(AsSection(m_native));
}

void CCriticalSection::Enter()
{
    EnterCriticalSection(AsSection(m_native));
}

bool CCriticalSection::TryEnter()
{
    return TryEnterCriticalSection(AsSection(m_native)) != FALSE;
}

void CCriticalSection::Leave()
{
    LeaveCriticalSection(AsSection(m_native));
}

CAutoResetEvent::~CAutoResetEvent()
{
    if (m_native)
        CloseHandle(m_native);
}

std::int32_t CAutoResetEvent::Create()
{
    if (!m_native && g_failCreation)
        return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
    if (!m_native)
        m_native = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return m_native ? S_OK : Platform::LastFailure();
}

void CAutoResetEvent::FailCreationForTests(bool fail)
{
    g_failCreation = fail;
}

void CAutoResetEvent::Signal()
{
    SetEvent(m_native);
}

void CAutoResetEvent::Wait()
{
    WaitForSingleObject(m_native, INFINITE);
}
