// Every class with settings that make it do real work, for the tests that sweep over all of them:
//
//     for (const ActiveClass& active : ActiveFilters()) {
//         SCOPED_TRACE(active.name);
//         const MemoryClip out = Render(CreateActive(active), BusyClip());
#pragma once

#include "host/Catalogue.h"
#include "tests/support/ModuleTest.h"

enum class ClassKind { kFilter, kBlendEffect, kWaveEffect };

/// A setting's value by key, as a double whatever its type.
double GetNumber(IQRW_Interface& object, const GUID& key);
HRESULT SetNumber(IQRW_Interface& object, const GUID& key, double value);

struct ActiveClass {
    struct Value {
        std::string_view setting;
        double value;
    };

    /// The catalogue's short name; a class's further ways to work follow it as "dc-offset/high-pass".
    std::string_view name;
    std::vector<Value> values = {};
    ClassKind kind = ClassKind::kFilter;

    bool IsVariant() const { return name.find('/') != name.npos; }
    const StandIn::CatalogueClass& Class() const { return *StandIn::FindClass(name.substr(0, name.find('/'))); }
    const GUID& Clsid() const { return Class().clsid; }
    /// Gives a new object of the class the values.
    HRESULT Configure(IQRW_Interface& object) const;

    friend void PrintTo(const ActiveClass& active, std::ostream* out) { *out << active.name; }
};

/// In the package's order, each class followed by its variants.
std::vector<ActiveClass> ActiveClasses();
std::vector<ActiveClass> ActiveFilters();

/// A class's name in the letters that a test's name may have.
std::string TestName(std::string_view name);

/// Quiet hiss with an offset, and a tone over it from frame 3000 on. Every active filter changes it in stereo.
MemoryClip BusyClip(Layout layout = kStereo, i64 frames = 12000);

class ActiveClassTest : public ModuleTest {
protected:
    using ModuleTest::ModuleTest;

    template <class I = IQRW_Filter_Effect>
    Ref<I> CreateActive(const ActiveClass& active)
    {
        const NewObject made = Create(active.Clsid());
        EXPECT_OK(active.Configure(*made.object));
        return made;
    }
};

/// One test for each: INSTANTIATE_TEST_SUITE_P(All, Sweep, testing::ValuesIn(ActiveClasses()), Sweep::Name).
class EachActiveClass : public ActiveClassTest, public testing::WithParamInterface<ActiveClass> {
public:
    static std::string Name(const testing::TestParamInfo<ActiveClass>& row) { return TestName(row.param.name); }

protected:
    /// One block in place. A blend goes from the clip to noise. The obsolete effect's E_NOTIMPL counts as success.
    HRESULT RunEffect(IQRW_Interface& effect, MemoryClip& clip);

    const ActiveClass& active = GetParam();
};
