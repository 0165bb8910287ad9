#include "base/CpuFeatures.h"

#include <cpuid.h>

#include <atomic>
#include <bit>

namespace Corvane::Base {

namespace {

constinit u32 g_detected = 0;
// The host may narrow this on one thread while another converts.
constinit std::atomic<u32> g_enabled = 0;

struct Leaf {
    u32 eax, ebx, ecx, edx;
};

Leaf ReadLeaf(u32 number)
{
    // Writes nothing on a processor without the instruction or without the leaf.
    Leaf leaf{};
    __get_cpuid(number, &leaf.eax, &leaf.ebx, &leaf.ecx, &leaf.edx);
    return leaf;
}

u32 ReportedFeatures(const CpuIdentity& cpu)
{
    const struct {
        u32 flags;
        int bit;
        u32 features;
    } reports[] = {
        {cpu.featuresEdx, 23, kCpuMmx},
        {cpu.featuresEdx, 25, kCpuIntegerSse | kCpuSse},
        {cpu.featuresEdx, 26, kCpuIntegerSse | kCpuSse2},
        {cpu.featuresEcx, 0, kCpuIntegerSse | kCpuSse3},
        {cpu.featuresEcx, 9, kCpuSsse3},
        {cpu.featuresEcx, 19, kCpuSse41},
        {cpu.featuresEcx, 20, kCpuSse42},
        {cpu.extendedFeaturesEdx, 22, kCpuIntegerSse},
        {cpu.extendedFeaturesEdx, 30, kCpu3DNowExtensions},
        {cpu.extendedFeaturesEdx, 31, kCpu3DNow},
    };
    u32 features = 0;
    for (const auto& report : reports) {
        if (report.flags >> report.bit & 1)
            features |= report.features;
    }
    return features;
}

} // namespace

CpuIdentity IdentifyCpu()
{
    const Leaf first = ReadLeaf(0);
    const Leaf basic = ReadLeaf(1);
    const u32 vendor[] = {first.ebx, first.edx, first.ecx};
    return {.vendor = {reinterpret_cast<const char*>(vendor), sizeof vendor},
            .signature = basic.eax,
            .featuresEcx = basic.ecx,
            .featuresEdx = basic.edx,
            .extendedFeaturesEdx = ReadLeaf(0x80000001).edx};
}

void DetectCpuFeatures(const CpuIdentity& cpu)
{
    // What an earlier detection found stays: a later one only adds to it.
    g_detected = NormalizeCpuFeatures(g_detected | ReportedFeatures(cpu));
    // On this one model SSE stays off unless the host asks for it.
    const bool withholdSse = cpu.vendor == "AuthenticAMD" && cpu.signature == 0x662;
    SetEnabledCpuFeatures(withholdSse ? ~kCpuSse : ~0u);
}

u32 NormalizeCpuFeatures(u32 mask)
{
    const auto keptWith = [mask](u32 feature, u32 needs) { return (mask & needs) == needs ? mask & feature : 0; };
    const u32 unbrokenChain = (1u << std::countr_one(mask & kCpuChain)) - 1;
    return (mask & ~(kCpuChain | kCpu3DNow | kCpu3DNowExtensions)) | unbrokenChain | keptWith(kCpu3DNow, kCpuMmx) |
           keptWith(kCpu3DNowExtensions, kCpuMmx | kCpuIntegerSse | kCpu3DNow);
}

void SetEnabledCpuFeatures(u32 requested)
{
    g_enabled = NormalizeCpuFeatures(g_detected & requested);
}

u32 GetDetectedCpuFeatures()
{
    return g_detected;
}

u32 GetEnabledCpuFeatures()
{
    return g_enabled;
}

void ForgetCpuFeaturesForTests()
{
    g_detected = 0;
    g_enabled = 0;
}

} // namespace Corvane::Base
