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

/// A wave effect in a chain: the blocks of the steps before it, processed, for the steps after it to pull.
class EffectClip final : public Clip {
public:
    EffectClip(const Session& session, const Step& step, IQRW_Filter& upstream)
        : m_session(session), m_name(step.Name()), m_effect(step.As<IQRW_Effect_WaveEffect>()),
          m_reader(session.host, upstream, ReadOptions{.blockFrames = session.blockFrames})
    {
        Check(m_reader.Negotiate(), m_name, "cannot work on the format of its input");
        const QRW_AUDIOMEDIATYPE& type = m_reader.Type();
        m_type = FloatType(type.channelMask, type.sampleRate, type.frameCount);
    }

    /// Raises the first failure of the effect itself.
    void CheckProcessing() const { Check(m_failure, m_name, "cannot process the audio"); }

    QRW_AUDIOMEDIATYPE Type() const override { return m_type; }

    HRESULT Read(i64 firstFrame, std::span<float> samples) override
    {
        m_reader.Seek(firstFrame);
        QRW_RETURN_IF_FAILED(m_reader.Read(samples));
        const HRESULT result = Apply(m_session.host, *m_effect, BlockOf(m_type, firstFrame, 0), samples);
        if (FAILED(result) && SUCCEEDED(m_failure))
            m_failure = result;
        return result;
    }

private:
    const Session& m_session;
    const std::string m_name;
    const Ref<IQRW_Effect_WaveEffect> m_effect;
    Reader m_reader;
    QRW_AUDIOMEDIATYPE m_type;
    HRESULT m_failure = S_OK;
};

/// A file, and the steps that it is pulled through in the order given.
class Input {
public:
    Input(const Session& session, const std::string& path)
        : m_session(session), m_clip(std::make_shared<FileClip>(path))
    {
        MakeLast(*Make<ClipSource>(session.host, m_clip), path);
    }

    void Append(const Step& step, IQRW_Filter& filter, StatusLine& status)
    {
        m_steps.push_back({&step, Type()});
        Check(filter.SetInputObject(0, m_last.Get()), step.Name(), "refuses its input");
        Check(filter.AddNotify(&status), step.Name(), "refuses a listener");
        try {
            step.ApplyItems(m_session.outputs);
        } catch (const Failure&) {
            ExplainReads();
            throw;
        }
        MakeLast(filter, step.Name());
    }

    void AppendEffect(const Step& step)
    {
        step.ApplyItems(m_session.outputs);
        const auto& effect = m_effects.emplace_back(std::make_shared<EffectClip>(m_session, step, *m_last));
        MakeLast(*Make<ClipSource>(m_session.host, effect), step.Name());
    }

    const QRW_AUDIOMEDIATYPE& Type() const { return m_reader->Type(); }

    void Read(std::span<float> samples)
    {
        const HRESULT result = m_reader->Read(samples);
        if (FAILED(result)) {
            ExplainReads();
            ExplainRefusal();
        }
        m_clip->CheckReads();
        Check(result, m_clip->Path(), "the filters cannot render it");
    }

private:
    struct Stage {
        const Step* step;
        QRW_AUDIOMEDIATYPE input;
    };

    /// Each filter's run opens as it joins, so that it keeps what it learns during an analysis further down.
    void MakeLast(IQRW_Filter& filter, const std::string& name)
    {
        m_last = &filter;
        Check(m_runs.emplace_back(filter).Result(), name, "cannot begin processing");
        m_reader.emplace(m_session.host, filter, ReadOptions{.blockFrames = m_session.blockFrames});
        if (const HRESULT result = m_reader->Negotiate(); FAILED(result)) {
            ExplainReads();
            // The steps before it settled on their formats as they joined, so it is this one that refuses.
            if (!m_steps.empty() && m_steps.back().step->Name() == name)
                Blame(m_steps.back(), result, "cannot work on the format of its input");
            Check(result, name, "cannot work on the format of its input");
        }
    }

    /// Raises a failure of the file or of an effect, which the chain only passes on.
    void ExplainReads() const
    {
        m_clip->CheckReads();
        for (const auto& effect : m_effects)
            effect->CheckProcessing();
    }

    /// Some classes refuse a format only once they are asked for audio, and a failure reaches the end of the chain
    /// from wherever it began. The first block is pulled through each filter in turn, so that the first to fail is
    /// the one that refuses; those before it have shown that they work.
    void ExplainRefusal() const
    {
        for (const Stage& stage : m_steps) {
            const auto filter = stage.step->As<IQRW_Filter>();
            Reader probe(m_session.host, *filter, ReadOptions{.blockFrames = m_session.blockFrames});
            HRESULT result = probe.Negotiate();
            if (SUCCEEDED(result)) {
                const i64 frames = std::clamp(i64{probe.Type().frameCount}, i64{1}, i64{m_session.blockFrames});
                std::vector<float> block(frames * ChannelCount(probe.Type().channelMask));
                result = probe.Read(block);
            }
            if (FAILED(result)) {
                ExplainReads();
                Blame(stage, result, "cannot process the audio");
            }
        }
    }

    /// Says which limit of the step its input breaks, where the catalogue knows it, and else `reason`.
    [[noreturn]] static void Blame(const Stage& stage, HRESULT result, const char* reason)
    {
        const Step& step = *stage.step;
        if (const std::string limit = BrokenLimit(step.Class(), step.Object(), stage.input); !limit.empty())
            throw Failure(step.Name(), limit);
        Check(result, step.Name(), reason);
        throw Failure(step.Name(), reason);
    }

    const Session& m_session;
    const std::shared_ptr<FileClip> m_clip;
    std::vector<std::shared_ptr<EffectClip>> m_effects;
    std::vector<Stage> m_steps;
    Ref<IQRW_Filter> m_last;
    std::vector<ProcessingRun> m_runs;
    std::optional<Reader> m_reader;
};

/// Writes a whole content, which `produce` makes block by block.
void WriteContent(const Session& session, StatusLine& status, const std::string& path, const QRW_AUDIOMEDIATYPE& type,
                  const std::function<void(const QRW_AUDIOMEDIATYPE& block, std::span<float> samples)>& produce,
                  const std::string& software = {})
{
    if (session.outputs.Latest(path) != path)
        throw Failure(path, "cannot hold both the audio and a saved state");
    AudioWriter writer(session.outputs.Add(path), type, software);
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

/// What the files of a demonstration carry, so that the next one knows them for its own.
constexpr char kDemonstrationMark[] = "qrwhost demonstration";

/// Raises Failure for a file that a demonstration would replace but did not make.
void CheckMadeByDemonstration(const std::string& path)
{
    std::error_code error;
    const auto kind = std::filesystem::symlink_status(path, error).type();
    if (kind == std::filesystem::file_type::not_found)
        return;
    SF_INFO info{};
    const SoundFile file(kind == std::filesystem::file_type::regular ? sf_open(path.c_str(), SFM_READ, &info) : nullptr,
                         sf_close);
    const char* software = file ? sf_get_string(file.get(), SF_STR_SOFTWARE) : nullptr;
    if (!software || !std::string_view(software).starts_with(kDemonstrationMark))
        throw Failure(path,
                      "was not made by a demonstration, so it stays; remove it, or run qrwhost in another folder");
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
    AudioWriter writer(outputs.Add(path), clip.Type(), kDemonstrationMark);
    writer.Write(clip.samples);
    writer.Finish();
    outputs.Commit();
}

void RenderSteps(const Session& session, const std::string& in, const std::string& out,
                 const std::vector<std::string>& texts, const std::string& software)
{
    std::vector<Step> steps;
    for (const std::string& text : texts) {
        const Step& step = steps.emplace_back(session.host, session.loaded, text);
        if (step.As<IQRW_Effect_WaveBlendEffect>())
            throw Failure(step.Name(), "a blend effect takes two inputs; use 'qrwhost blend'");
    }

    std::vector<const Step*> saving;
    for (const Step& step : steps)
        saving.push_back(&step);
    CheckSavedFiles(saving, {in}, out);

    const auto status = Make<StatusLine>(session.host.GetLedger(), session.quiet);
    Input input(session, in);
    for (const Step& step : steps) {
        if (const auto filter = step.As<IQRW_Filter>())
            input.Append(step, *filter, *status);
        else
            input.AppendEffect(step);
    }

    WriteContent(
        session, *status, out, input.Type(),
        [&](const QRW_AUDIOMEDIATYPE&, std::span<float> samples) { input.Read(samples); }, software);
}

} // namespace

void Render(const Session& session, const std::string& in, const std::string& out,
            const std::vector<std::string>& texts)
{
    RenderSteps(session, in, out, texts, {});
}

void BlendFiles(const Session& session, const std::string& a, const std::string& b, const std::string& out,
                const std::string& text)
{
    const Step step(session.host, session.loaded, text);
    const std::string name = step.Name();
    const auto effect = step.As<IQRW_Effect_WaveBlendEffect>();
    if (!effect)
        throw Failure(name, "not a blend effect; use 'qrwhost render'");
    // Both would read one stream, each taking what the other needs.
    if (IsStandardInput(a) && IsStandardInput(b))
        throw Failure(b, "standard input can be only one of the inputs");
    CheckSavedFiles({&step}, {a, b}, out);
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
        const auto [startPos, endPos] = PositionsOf(block, length);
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
    CheckMadeByDemonstration(in);
    CheckMadeByDemonstration(out);
    WriteDemonstrationClip(in);
    RenderSteps(session, in, out, steps, kDemonstrationMark);
    return "Rendered a generated clip through:" + chain + "\n  before: " + in + "\n  after:  " + out +
           "\n'scripts/run --help' in the checkout shows how to render your own.\n";
}

} // namespace StandIn::Cli
