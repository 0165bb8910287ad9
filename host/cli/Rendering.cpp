// The verbs that write audio.
#include "host/cli/Commands.h"

#include "host/ClipSource.h"
#include "host/Effects.h"
#include "host/Reader.h"
#include "host/cli/AudioWriter.h"
#include "host/cli/Failure.h"
#include "host/cli/FileClip.h"
#include "host/cli/StatusLine.h"
#include "host/cli/Step.h"

#include <cmath>
#include <numbers>

namespace StandIn::Cli {

namespace {

/// Blocks are gathered to about this many samples for one write, which still fit the processor's cache.
constexpr i64 kSamplesPerWrite = 65536;

/// A file, and the filters that it is pulled through.
class Input {
public:
    Input(const Session& session, const std::string& path)
        : m_session(session), m_clip(std::make_shared<FileClip>(path))
    {
        MakeLast(*Make<ClipSource>(session.host, m_clip), path);
    }

    void Append(const Step& step, IQRW_Filter& filter, StatusLine& status)
    {
        Check(filter.SetInputObject(0, m_last.Get()), step.Name(), "refuses its input");
        Check(filter.AddNotify(&status), step.Name(), "refuses a listener");
        try {
            step.ApplyItems(m_session.outputs);
        } catch (const Failure&) {
            m_clip->CheckReads();
            throw;
        }
        MakeLast(filter, step.Name());
    }

    const QRW_AUDIOMEDIATYPE& Type() const { return m_reader->Type(); }

    void Read(std::span<float> samples)
    {
        const HRESULT result = m_reader->Read(samples);
        m_clip->CheckReads();
        Check(result, m_clip->Path(), "the filters cannot render it");
    }

private:
    /// Each filter's run opens as it joins, so that it keeps what it learns during an analysis further down.
    void MakeLast(IQRW_Filter& filter, const std::string& name)
    {
        m_last = &filter;
        Check(m_runs.emplace_back(filter).Result(), name, "cannot begin processing");
        m_reader.emplace(m_session.host, filter, ReadOptions{.blockFrames = m_session.blockFrames});
        Check(m_reader->Negotiate(), name, "cannot work on the format of its input");
    }

    const Session& m_session;
    const std::shared_ptr<FileClip> m_clip;
    Ref<IQRW_Filter> m_last;
    std::vector<ProcessingRun> m_runs;
    std::optional<Reader> m_reader;
};

/// Writes a whole content, which `produce` makes block by block.
void WriteContent(const Session& session, StatusLine& status, const std::string& path, const QRW_AUDIOMEDIATYPE& type,
                  const std::function<void(const QRW_AUDIOMEDIATYPE& block, std::span<float> samples)>& produce)
{
    if (session.outputs.Latest(path) != path)
        throw Failure(path, "cannot hold both the audio and a saved state");
    AudioWriter writer(session.outputs.Add(path), type);
    const i64 length = type.frameCount;
    const i64 channels = ChannelCount(type.channelMask);
    const i64 blockSamples = session.blockFrames * channels;
    std::vector<float> gathered(std::max<i64>(kSamplesPerWrite / blockSamples, 1) * blockSamples);

    for (i64 position = 0; position < length;) {
        std::size_t filled = 0;
        while (filled < gathered.size() && position < length) {
            CheckNotCancelled();
            const i64 frames = std::min<i64>(session.blockFrames, length - position);
            produce(BlockOf(type, position, frames), std::span(gathered).subspan(filled, frames * channels));
            filled += frames * channels;
            position += frames;
        }
        writer.Write(std::span(gathered).first(filled));
        status.ShowProgress(position, length);
    }
    writer.Finish();
}

std::string LayoutText(const QRW_AUDIOMEDIATYPE& type)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d Hz, %d-channel, mask 0x%X", type.sampleRate, ChannelCount(type.channelMask),
                  type.channelMask & ~QRW_CHANNELS_FLAG);
    return text;
}

/// A quiet chord off the centre line, so that each step of the chain has something to do.
void WriteDemonstrationClip(const std::string& path)
{
    constexpr i32 kRate = 48000;
    MemoryClip clip(std::vector<float>(2 * 2 * kRate), QRW_CHANNELS_STEREO, kRate);
    for (i64 frame = 0; frame < clip.Frames(); ++frame) {
        const auto tone = [frame](double hertz) {
            return 0.1 * std::sin(2.0 * std::numbers::pi * hertz * double(frame) / kRate);
        };
        clip.At(frame, 0) = float(0.1 + tone(220.0) + tone(275.0));
        clip.At(frame, 1) = float(0.1 + tone(220.0) + tone(330.0));
    }
    Outputs outputs;
    AudioWriter writer(outputs.Add(path), clip.Type());
    writer.Write(clip.samples);
    writer.Finish();
    outputs.Commit();
}

} // namespace

void Render(const Session& session, const std::string& in, const std::string& out,
            const std::vector<std::string>& texts)
{
    std::vector<Step> steps;
    for (const std::string& text : texts) {
        const Step& step = steps.emplace_back(session.host, session.loaded, text);
        if (step.As<IQRW_Effect_WaveBlendEffect>())
            throw Failure(step.Name(), "a blend effect takes two inputs; use 'qrwhost blend'");
    }

    const auto status = Make<StatusLine>(session.host.GetLedger(), session.quiet);
    Input input(session, in);
    std::vector<std::pair<std::string, Ref<IQRW_Effect_WaveEffect>>> effects;
    for (const Step& step : steps) {
        if (const auto filter = step.As<IQRW_Filter>()) {
            input.Append(step, *filter, *status);
        } else {
            step.ApplyItems(session.outputs);
            effects.emplace_back(step.Name(), step.As<IQRW_Effect_WaveEffect>());
        }
    }

    WriteContent(session, *status, out, input.Type(), [&](const QRW_AUDIOMEDIATYPE& block, std::span<float> samples) {
        input.Read(samples);
        for (const auto& [name, effect] : effects)
            Check(Apply(session.host, *effect, block, samples), name, "cannot process the audio");
    });
}

void BlendFiles(const Session& session, const std::string& a, const std::string& b, const std::string& out,
                const std::string& text)
{
    const Step step(session.host, session.loaded, text);
    const std::string name = step.Name();
    const auto effect = step.As<IQRW_Effect_WaveBlendEffect>();
    if (!effect)
        throw Failure(name, "not a blend effect; use 'qrwhost render'");
    step.ApplyItems(session.outputs);

    Input inputA(session, a), inputB(session, b);
    if (!SameStream(inputA.Type(), inputB.Type()))
        Check(QRW_E_FORMAT_MISMATCH,
              a + " [" + LayoutText(inputA.Type()) + "] and " + b + " [" + LayoutText(inputB.Type()) + "]",
              "the inputs do not match");
    const i64 length = std::max(i64{inputA.Type().frameCount}, i64{inputB.Type().frameCount});

    const auto status = Make<StatusLine>(session.host.GetLedger(), session.quiet);
    std::vector<float> samplesB;
    const auto blend = [&](const QRW_AUDIOMEDIATYPE& block, std::span<float> samples) {
        samplesB.resize(samples.size());
        inputA.Read(samples);
        inputB.Read(samplesB);
        const double startPos = double(block.startFrame) / double(length);
        const double endPos = double(block.startFrame + block.frameCount) / double(length);
        Check(Blend(session.host, *effect, startPos, endPos, block, samples, samplesB, samples), name,
              "cannot blend the audio");
    };
    WriteContent(session, *status, out, BlockOf(inputA.Type(), 0, length), blend);
}

std::string Demonstrate(const Session& session)
{
    const std::vector<std::string> steps{"dc-offset", "normalize", "fade-out:FadeLength=500"};
    std::string chain;
    for (const std::string& step : steps)
        chain += " " + step;

    const std::string in = std::filesystem::absolute("demo-in.wav"), out = std::filesystem::absolute("demo-out.wav");
    WriteDemonstrationClip(in);
    Render(session, in, out, steps);
    return "Rendered a generated clip through:" + chain + "\n  before: " + in + "\n  after:  " + out +
           "\n'qrwhost --help' shows how to render your own.\n";
}

} // namespace StandIn::Cli
