// Each filter through the module, as a host runs it: a whole processing run, with any analysis, in three block sizes,
// the last the whole content at once.
#include "bench/Bench.h"
#include "host/Catalogue.h"
#include "host/ClipSource.h"
#include "host/LoadedModule.h"
#include "host/Reader.h"

#include <variant>

namespace Bench {
namespace {

using namespace StandIn;

// The type held decides how many bytes reach the filter, four for an i32 and eight for a double. A
// row must therefore write its number in the setting's own type: 3.0 for Pitch, but 3 for Mode.
struct Setting {
    std::string_view name;
    std::variant<i32, double> value;
};

HRESULT MakeFilter(const LoadedModule& module, std::string_view className, const std::vector<Setting>& settings,
                   Ref<IQRW_Filter>& filter)
{
    // The class name, like the setting names below, must be in the catalogue, since the lookup's
    // result is used without a test.
    const CatalogueClass& entry = *FindClass(className);
    QRW_RETURN_IF_FAILED(module.Create(entry.clsid, filter));
    for (const Setting& setting : settings) {
        const GUID& key = entry.FindSetting(setting.name)->key;
        QRW_RETURN_IF_FAILED(
            std::visit([&](auto value) { return filter->SetSettingData(&key, &value, sizeof value); }, setting.value));
    }
    return S_OK;
}

HRESULT RenderAll(Host& host, IQRW_Filter& filter, i32 blockFrames)
{
    // Declared before the reader, so that the run ends only after the reader is gone.
    const ProcessingRun run(filter);
    QRW_RETURN_IF_FAILED(run.Result());
    Reader reader(host, filter, {.blockFrames = blockFrames});
    QRW_RETURN_IF_FAILED(reader.Negotiate());
    // Sized after the negotiation, which settles the channels. It holds 4096 frames whatever
    // blockFrames is; that value goes to the reader alone.
    std::vector<float> samples(kBlockFrames * ChannelCount(reader.Type().channelMask));
    // The end comes from the negotiated type and not from kFrames, because a filter may change the
    // length.
    while (reader.Position() < reader.Type().frameCount)
        QRW_RETURN_IF_FAILED(reader.Read(samples));
    return S_OK;
}

HRESULT TimeFilter(benchmark::State& state, std::string_view className, const std::vector<Setting>& settings)
{
    // The order of declaration matters: the filter is released first, then the module goes, and
    // the host outlives both.
    Host host;
    LoadedModule module(host);
    QRW_RETURN_IF_FAILED(module.Start());
    const auto speech =
        std::make_shared<MemoryClip>(std::vector(Speech().begin(), Speech().end()), QRW_CHANNELS_STEREO, kSampleRate);
    Ref<IQRW_Filter> filter;
    QRW_RETURN_IF_FAILED(MakeFilter(module, className, settings, filter));
    QRW_RETURN_IF_FAILED(filter->SetInputObject(0, Make<ClipSource>(host, speech).Get()));
    // Creation and settings stay outside the time, while each iteration makes a complete run of
    // its own. A failure returns from inside the loop; the caller must then report an error, since
    // the library does not accept a loop left early without one.
    for (auto _ : state)
        QRW_RETURN_IF_FAILED(RenderAll(host, *filter, i32(state.range(0))));
    ReportTimesRealTime(state);
    return S_OK;
}

struct Row {
    const char* className;
    std::vector<Setting> settings;
    const char* variant = ""; // Tells the rows of one class apart.
};

// The registered functions refer to these rows, so the table must last as long as the program. It
// must also stay above kRegistered, because objects of one source file are initialised in the
// order of their definitions.
const Row kRows[] = {
    {"normalize"},                              //
    {"fade-in", {{"FadeLength", 60000}}},       //
    {"fade-out", {{"FadeLength", 60000}}},      //
    {"level"},                                  //
    {"bilingual", {{"Mode", 3}}},               //
    {"gate"},                                   //
    {"denoise"},                                //
    {"dc-offset"},                              //
    {"dc-offset", {{"Mode", 0}}, "/high-pass"}, //
    {"stretch-gauss", {{"Ratio", 1.25}}},       //
    {"stretch-overlap", {{"Ratio", 1.25}}},     //
    {"stretch-wsola", {{"Tempo", 1.25}}},       //
    {"time-tone"},                              //
    {"pitch", {{"Pitch", 3.0}}},                //
};

// The initialiser registers the benchmarks before main looks for them; the value itself carries
// nothing.
const bool kRegistered = [] {
    for (const Row& row : kRows) {
        const auto time = [&row](benchmark::State& state) {
            if (FAILED(TimeFilter(state, row.className, row.settings)))
                state.SkipWithError("the filter failed");
        };
        // The variant and the argument complete the name, as in
        // Filter/dc-offset/high-pass/block:256.
        benchmark::RegisterBenchmark((std::string("Filter/") + row.className + row.variant).c_str(), time)
            ->ArgName("block")
            ->Arg(256)
            ->Arg(kBlockFrames)
            ->Arg(i32(kFrames)); // The whole content in one request.
    }
    return true;
}();

} // namespace
} // namespace Bench
