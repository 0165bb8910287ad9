#include "framework/object/SynchronizedObject.h"
#include "qrw/Interface.h"
#include "tests/support/Results.h"

#include <functional>
#include <future>
#include <string>
#include <vector>

using namespace QRWApiLib;

namespace {

struct Script {
    std::function<HRESULT()> initialize = [] { return S_OK; };
    HRESULT finalizeResult = S_OK;
    std::string events;
};

class Probe : public CQRW_SynchronizedObjectT<IQRW_SynchronizedObject> {
public:
    ~Probe() override { m_script->events += "destroyed"; }

private:
    HRESULT InitializeInstance(void* param) override
    {
        m_script = static_cast<Script*>(param);
        return m_script->initialize();
    }

    HRESULT Finalize() override
    {
        // Whoever is told of the end may take a reference and drop it.
        const CQRWCPP_InterfacePtr<IUnknown> self = this;
        m_script->events += "finalised ";
        return m_script->finalizeResult;
    }

    HRESULT ClearStatus() override { return S_FALSE; }

    Script* m_script = nullptr;
};

class Object : public testing::Test {
protected:
    HRESULT Create() { return CQRW_Object<Probe>::CreateInstance(&m_script, m_probe.Put()); }

    Script m_script;
    CQRWCPP_InterfacePtr<Probe> m_probe;
};

TEST_F(Object, TheLastReleaseOnAnyThreadFinalisesAndDestroysOnce)
{
    ASSERT_OK(Create());
    EXPECT_EQ(m_probe->AddRef(), 2u);
    EXPECT_EQ(m_probe->Release(), 1u);

    std::vector<std::future<void>> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(std::async(std::launch::async, [held = m_probe]() mutable { held.Reset(); }));
    m_probe.Reset();
    threads.clear();
    EXPECT_EQ(m_script.events, "finalised destroyed");
}

TEST_F(Object, AFailedFinalisationKeepsTheObjectForGood)
{
    m_script.finalizeResult = E_FAIL;
    ASSERT_OK(Create());
    const std::unique_ptr<Probe> probe(m_probe.Detach());
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(probe->AddRef(), 1u);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(m_script.events, "finalised ");
}

TEST_F(Object, AFailedCreationDestroysWhateverFinalisationAnswers)
{
    const std::function<HRESULT()> failures[] = {[] { return E_OUTOFMEMORY; },
                                                 []() -> HRESULT { throw std::bad_alloc(); }};
    for (const auto& failure : failures) {
        m_script = {.initialize = failure, .finalizeResult = E_FAIL};
        EXPECT_RESULT(Create(), E_OUTOFMEMORY);
        EXPECT_FALSE(m_probe);
        EXPECT_EQ(m_script.events, "finalised destroyed");
    }
}

TEST_F(Object, EveryPointerSharesOneIdentityAndOneCount)
{
    ASSERT_OK(Create());
    for (const GUID& iid : {IQRW_SynchronizedObject::kIid, IQRW_DebugSynchronizedObject::kIid, IID_IMarshal}) {
        CQRWCPP_InterfacePtr<IUnknown> part, identity;
        ASSERT_OK(m_probe->QueryInterface(iid, part.PutVoid()));
        EXPECT_EQ(part.Get() == m_probe.Get(), iid == IQRW_SynchronizedObject::kIid);
        ASSERT_OK(identity.Query(*part));
        EXPECT_EQ(identity.Get(), m_probe->GetUnknown());
        EXPECT_EQ(m_probe->AddRef(), 4u);
        EXPECT_EQ(part->Release(), 3u);
    }

    CQRWCPP_InterfacePtr<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*m_probe));
    EXPECT_RESULT(debug->ClearStatus(), S_FALSE);

    void* out = this;
    EXPECT_RESULT(m_probe->QueryInterface(IQRW_Interface::kIid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_RESULT(m_probe->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

} // namespace
