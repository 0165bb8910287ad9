// For tests that link framework code directly instead of loading the module.
#pragma once

#include "framework/object/ModuleGlobals.h"
#include "host/Host.h"

#include <gtest/gtest.h>

/// A strict host that stands in the module's globals, with its format service, for as long as it lives. Declare it
/// before the objects that use it: at its end it checks that they are all gone and that they kept to the contract.
class AttachedHost {
public:
    explicit AttachedHost(StandIn::HostOptions options = {.strict = true})
        : m_host(options), m_formatService(m_host.NewFormatService())
    {
        QRWApiLib::g_module.host = &m_host;
        QRWApiLib::g_module.audioFormatService = m_formatService.Get();
    }

    ~AttachedHost()
    {
        QRWApiLib::g_module.host = nullptr;
        QRWApiLib::g_module.audioFormatService = nullptr;
        m_formatService.Reset();
        EXPECT_EQ(m_host.Leaks(), "");
        EXPECT_EQ(GetLedger().Complaints(), std::vector<std::string>{});
    }

    StandIn::Host& operator*() { return m_host; }
    StandIn::Host* operator->() { return &m_host; }
    StandIn::Ledger& GetLedger() { return m_host.GetLedger(); }

private:
    StandIn::Host m_host;
    StandIn::Ref<IQRW_AudioFormatService> m_formatService;
};
