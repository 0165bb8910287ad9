// Runs qrwhost as a user does, in a folder of its own.
#include "platform/Module.h"
#include "tests/support/Clips.h"

#include <gmock/gmock.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

struct Outcome {
    int exitCode;
    std::string out, errors;
};

class Tool : public testing::Test {
protected:
    Tool()
    {
        std::string name = fs::temp_directory_path() / "qrwhost-test-XXXXXX";
        m_root = mkdtemp(name.data());
        fs::create_directory(Path(""));
        // The Vorbis encoder leaks inside the system's libraries, which must not hide a leak of ours.
        std::ofstream(Path("../leaks")) << "leak:libvorbis\nleak:libogg\n";
        setenv("LSAN_OPTIONS", "suppressions=../leaks:print_suppressions=0", 1);
    }

    ~Tool() override { fs::remove_all(m_root); }

    fs::path Path(const std::string& name) const { return m_root / "work" / name; }

    pid_t Start(const std::string& arguments, const std::string& setUp = "true") const
    {
        const std::string command = "cd \"$1\" && " + setUp + " && exec \"$0\" >../out 2>../errors " + arguments;
        const std::string tool = Platform::ProgramFolder() + "qrwhost";
        const pid_t child = fork();
        if (child == 0)
            _exit(execl("/bin/sh", "sh", "-c", command.c_str(), tool.c_str(), Path("").c_str(), nullptr));
        return child;
    }

    Outcome Wait(pid_t child) const
    {
        int status = 0;
        waitpid(child, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Bytes("../out"), Bytes("../errors")};
    }

    /// Answers what a command prints, which must succeed.
    std::string Run(const std::string& arguments) const
    {
        const Outcome outcome = Wait(Start(arguments));
        EXPECT_EQ(outcome.exitCode, 0) << arguments;
        EXPECT_EQ(outcome.errors, "");
        return outcome.out;
    }

    std::string Bytes(const std::string& name) const
    {
        return (std::ostringstream() << std::ifstream(Path(name)).rdbuf()).str();
    }

    /// Each file's name, hidden ones included, with its size and the time of its last change.
    auto Folder() const
    {
        std::map<std::string, std::pair<std::uintmax_t, i64>> files;
        for (const auto& entry : fs::directory_iterator(Path(""))) {
            std::error_code gone;
            files[entry.path().filename()] = {entry.file_size(gone),
                                              entry.last_write_time(gone).time_since_epoch().count()};
        }
        return files;
    }

    void Write(const std::string& name, const MemoryClip& clip, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) const
    {
        SF_INFO info{.samplerate = clip.sampleRate, .channels = clip.Channels(), .format = format};
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
        sf_writef_float(file, clip.samples.data(), clip.Frames());
        sf_close(file);
    }

    /// In the file's own order of channels.
    MemoryClip Read(const std::string& name) const
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_READ, &info);
        const Layout layout = info.channels == 6 ? kSurround : info.channels == 2 ? kStereo : kMono;
        MemoryClip clip = Constant(layout.At(info.samplerate), info.frames, 0.0f);
        sf_readf_float(file, clip.samples.data(), info.frames);
        sf_close(file);
        return clip;
    }

    /// Hours of mono silence that take no room on the disk: an AU file whose length is left to its size.
    void WriteSilence(const std::string& name, std::uintmax_t frames) const
    {
        constexpr char kHeader[] = ".snd\0\0\0\x18\xFF\xFF\xFF\xFF\0\0\0\x02\0\0\xBB\x80\0\0\0\x01";
        std::ofstream(Path(name)).write(kHeader, 24);
        fs::resize_file(Path(name), 24 + frames);
    }

    /// The name of the file that a running command writes, as soon as that has a header.
    std::string AwaitPendingFile() const
    {
        for (int i = 0; i < 20000; ++i) {
            for (const auto& [name, file] : Folder()) {
                if (name.starts_with('.') && file.first > 0)
                    return name;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }

private:
    fs::path m_root;
};

MemoryClip Scaled(MemoryClip clip, float gain)
{
    for (float& sample : clip.samples)
        sample *= gain;
    return clip;
}

TEST_F(Tool, ListsAndDescribes)
{
    EXPECT_THAT(Run("list"), ContainsRegex("^Murel Audio Filters\n.*\nnormalize +filter +\\{73B7DBF3-D96C-4C8D-A20B-"
                                           "EE583B308BB4\\} +Audio normalization\n"));
    EXPECT_THAT(Run("describe normalize:TargetPeak=12.5,Mode=0"),
                ContainsRegex("\nTargetPeak +double +12.5 +0 to 100 +enabled, read-only\n"));
}

TEST_F(Tool, DemonstratesWithNoArguments)
{
    EXPECT_THAT(Run(""), HasSubstr(fs::canonical(Path("")) / "demo-out.wav"));
    EXPECT_NEAR(Peak(Read("demo-out.wav")), 0.95, 1e-3);
}

TEST_F(Tool, RendersTheSameAtAnyBlockSizeFromAnyFormat)
{
    // Longer than the window through which files are read. Its peak is 0.25, so 50 % doubles it.
    MemoryClip clip = Noise(kStereo.At(44100), 70001, 0.2);
    clip.At(69000, 1) = -0.25f;
    Write("in.wav", clip);
    Write("in.flac", clip, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // The same file with no length in its header, as an encoder leaves it in a pipe.
    std::ofstream(Path("endless.flac")) << Bytes("in.flac").replace(22, 4, 4, '\0');
    for (const std::string input :
         {"--block 37 in.wav", "in.wav", "--block 100000 in.wav", "in.flac", "endless.flac"}) {
        Run("render " + input + " out.wav normalize:TargetPeak=50");
        EXPECT_TRUE(SameAudio(Read("out.wav"), Scaled(clip, 2.0f), input.ends_with("wav") ? 0.0 : 1e-6)) << input;
    }
}

TEST_F(Tool, AnMpegStreamIsNeitherPaddedNorCutToTheLengthThatItAnnounces)
{
    Write("in.mp3", Noise(kMono, 96000), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    Run("render in.mp3 whole.wav normalize");
    EXPECT_EQ(Read("whole.wav").Frames(), 96000);

    // The header counts the frames of the first half only.
    std::ofstream(Path("twice.mp3")) << Bytes("in.mp3") << Bytes("in.mp3");
    EXPECT_THAT(Wait(Start("render twice.mp3 twice.mp3 normalize")).errors, HasSubstr("read only in part"));

    fs::resize_file(Path("in.mp3"), fs::file_size(Path("in.mp3")) / 2);
    EXPECT_EQ(Wait(Start("render in.mp3 half.wav normalize")).exitCode, 0);
    EXPECT_NEAR(double(Read("half.wav").Frames()), 48000, 5000);
}

TEST_F(Tool, ReplacesItsInputThroughALink)
{
    Write("in.wav", Ramp(kMono, 100));
    fs::create_symlink("in.wav", Path("link.wav"));
    fs::permissions(Path("in.wav"), fs::perms(0640));
    Run("render link.wav link.wav normalize:Mode=0,Gain=200");
    EXPECT_TRUE(SameAudio(Read("in.wav"), Ramp(kMono, 100, 2.0)));
    EXPECT_EQ(fs::status(Path("in.wav")).permissions(), fs::perms(0640));
}

TEST_F(Tool, ClipsIntegerFormatsAndWritesEmptyFiles)
{
    Write("in.wav", Samples(kMono, {0.125f, 0.5f, -0.5f}));
    for (const std::string out : {"out.flac", "out.AIFF"}) {
        Run("render in.wav " + out + " normalize:Mode=0,Gain=400");
        EXPECT_TRUE(SameAudio(Read(out), Samples(kMono, {0.5f, 1.0f, -1.0f}), 1e-6)) << out;
    }
    Write("empty.wav", Samples(kStereo, {}));
    Run("render empty.wav out.wav normalize");
    EXPECT_TRUE(SameAudio(Read("out.wav"), Samples(kStereo, {})));
}

TEST_F(Tool, KeepsEachSpeakerAcrossFormatsThatOrderThemDifferently)
{
    // The centre is the third channel of a WAV file and the second of an Ogg file.
    const MemoryClip tone = Sine(kMono, 9600, 440.0);
    Write("in.wav",
          Generate(kSurround, 9600, [&](i64 frame, int channel) { return channel == 2 ? tone.At(frame) : 0; }));
    Run("render in.wav out.ogg normalize:Enabled=0");
    Run("render out.ogg out.wav normalize:Enabled=0");
    EXPECT_NEAR(Rms(Channel(Read("out.ogg"), 1)), Rms(tone), 0.05);
    EXPECT_NEAR(Rms(Channel(Read("out.wav"), 2)), Rms(tone), 0.05);
}

TEST_F(Tool, WaveEffectsComeAfterAllFilters)
{
    // The canceller leaves a mono block alone; had it come first, it would have silenced these equal channels.
    Write("in.wav", Constant(kStereo, 10, 0.25f));
    Run("render in.wav mono.wav vocal-cancel bilingual:Mode=1");
    EXPECT_TRUE(SameAudio(Read("mono.wav"), Constant(kMono, 10, 0.25f)));
    Run("render in.wav stereo.wav vocal-cancel");
    EXPECT_TRUE(SameAudio(Read("stereo.wav"), Constant(kStereo, 10, 0.0f)));
}

TEST_F(Tool, BlendsOverTheLongerInput)
{
    Write("a.wav", Constant(kMono, 4, 1.0f));
    Write("b.wav", Constant(kMono, 8, -1.0f));
    Run("blend --block 3 a.wav b.wav out.wav crossfade");
    const auto expected = [](i64 frame, int) { return (frame < 4 ? 1.0 - frame / 8.0 : 0.0) - frame / 8.0; };
    EXPECT_TRUE(SameAudio(Read("out.wav"), Generate(kMono, 8, expected), 1e-6));
}

TEST_F(Tool, SavedStatesGiveTheSameResult)
{
    Write("in.wav", Samples(kMono, {0.125f, -0.25f}));
    Run("render in.wav first.wav normalize:TargetPeak=50,analyze,Mode=0,save=doubling");
    Run("render in.wav second.wav normalize:load=doubling");
    EXPECT_TRUE(SameAudio(Read("first.wav"), Samples(kMono, {0.25f, -0.5f})));
    EXPECT_EQ(Bytes("second.wav"), Bytes("first.wav"));

    // Items apply in order, so a load sees a save of the same command.
    Run("render in.wav third.wav normalize:Mode=0,Gain=300,save=doubling normalize:load=doubling");
    EXPECT_TRUE(SameAudio(Read("third.wav"), Samples(kMono, {1.125f, -2.25f})));
}

TEST_F(Tool, BadInputGivesOneLineAndChangesNoFile)
{
    Write("in.wav", Noise(kStereo, 20000));
    Write("mono.wav", Noise(kMono, 10));
    Write("out.wav", Noise(kMono, 10));
    Write("cut.flac", Noise(kStereo, 20000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    fs::resize_file(Path("cut.flac"), 30000);
    std::ofstream(Path("text.wav")) << "no sound";
    Run("describe normalize:save=state,save=cut-state");
    fs::resize_file(Path("cut-state"), 50);
    const auto before = Folder();

    const struct {
        const char* arguments;
        const char* complaint;
        const char* setUp = "true";
    } cases[] = {
        {"render missing.wav out.wav normalize", "missing.wav: No such file"},
        {"render text.wav out.wav normalize", "text.wav: "},
        {"render cut.flac out.wav normalize:save=state", "cut.flac: "},
        {"render cut.flac out.wav normalize:analyze", "cut.flac: "},
        {"render in.wav out.wav normalise", "normalise: no such class"},
        {"render in.wav out.wav normalize:Peak=1", "normalize:Peak=1: no such setting"},
        {"render in.wav out.wav normalize:Gain=3x", "normalize:Gain=3x: the value must be a number"},
        {"render in.wav out.wav normalize:Enabled=2", "normalize:Enabled=2: the value must be 0 or 1"},
        {"render in.wav out.wav normalize:save=state,Gain=nan",
         "Gain=nan: the module refuses the value (E_INVALIDARG)"},
        {"render in.wav out.wav normalize:load=cut-state", "cut-state: "},
        {"render in.wav out.wav gate:load=state", "state: is a state of normalize, not of gate"},
        {"render in.wav out.wav normalize:save=./out.wav", "out.wav: cannot hold both"},
        {"render - out.wav normalize </dev/null", "-: is a device"},
        {"describe normalize:save=state >&4", "standard output: Broken pipe",
         "mkfifo ../pipe && exec 3<>../pipe 4>../pipe 3<&-"},
        {"render in.wav out.wav crossfade", "crossfade: a blend effect takes two inputs"},
        {"render in.wav out.xyz normalize", "out.xyz: the extension"},
        {"render in.wav nowhere/out.wav normalize", "nowhere/out.wav: No such file"},
        {"render in.wav out.wav normalize:save=state", "out.wav: File too large", "ulimit -f 50"},
        {"render in.wav out.ogg normalize", "out.ogg: File too large", "ulimit -f 10"},
        {"render --block 0 in.wav out.wav normalize", "--block"},
        {"blend in.wav mono.wav out.wav crossfade", "the inputs do not match (QRW_E_FORMAT_MISMATCH)"},
        {"blend in.wav in.wav out.wav normalize", "normalize: not a blend effect"},
        {"describe normalize:analyze", "normalize:analyze: the analysis failed (QRW_E_NO_SOURCE)"},
        {"list --module text.wav", "text.wav"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.arguments);
        const Outcome outcome = Wait(Start(bad.arguments, bad.setUp));
        EXPECT_GT(outcome.exitCode, 0);
        EXPECT_THAT(outcome.errors, HasSubstr(bad.complaint));
        EXPECT_THAT(outcome.errors, testing::MatchesRegex("qrwhost: [^\n]*\n"));
        EXPECT_EQ(Folder(), before);
    }
}

TEST_F(Tool, AFileThatCannotBeReplacedBringsBackThoseReplacedBeforeIt)
{
    Run("describe normalize:TargetPeak=50,save=old");
    Run("describe normalize:save=state");
    const std::string oldState = Bytes("old"), state = Bytes("state");
    ASSERT_NE(oldState, state);
    ASSERT_EQ(mkfifo(Path("../pipe").c_str(), 0600), 0);
    const auto before = Folder();

    // The last target turns into a folder while the command waits for the state that it loads.
    const pid_t child = Start("describe normalize:save=old,save=new,save=blocked,load=../pipe");
    {
        std::ofstream pipe(Path("../pipe")); // Open once the command reads.
        fs::create_directory(Path("blocked"));
        pipe << state;
    }
    const Outcome outcome = Wait(child);
    EXPECT_GT(outcome.exitCode, 0);
    EXPECT_EQ(outcome.errors, "qrwhost: blocked: is not a regular file\n");
    fs::remove(Path("blocked"));
    EXPECT_EQ(Folder(), before);
    EXPECT_EQ(Bytes("old"), oldState);
}

TEST_F(Tool, CancellingEndsAWaitForInput)
{
    const pid_t child = Start("describe gate:save=state,load=../pipe", "mkfifo ../pipe");
    ASSERT_NE(AwaitPendingFile(), "");
    // More than once, since the first signal may come before the wait has begun.
    for (int i = 0; i < 500 && !Folder().empty(); ++i) {
        kill(child, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Folder().empty())
        kill(child, SIGKILL);
    EXPECT_EQ(Wait(child).exitCode, 128 + SIGINT);
}

TEST_F(Tool, CancelledAnalysisOfAHugeInputLeavesNoFile)
{
    WriteSilence("in.au", 50'000'000'000);
    const auto before = Folder();
    const pid_t child = Start("render in.au out.wav normalize", "ulimit -f 1000");
    // A plain WAV header could not count this many bytes.
    EXPECT_THAT(Bytes(AwaitPendingFile()), testing::StartsWith("RF64"));
    kill(child, SIGINT);

    const Outcome outcome = Wait(child);
    EXPECT_EQ(outcome.exitCode, 128 + SIGINT);
    EXPECT_EQ(outcome.errors, "qrwhost: cancelled (QRW_E_CANCELLED)\n");
    EXPECT_EQ(Folder(), before);
}

} // namespace
