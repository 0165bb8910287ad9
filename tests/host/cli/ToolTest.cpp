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
#include <limits>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using testing::ContainsRegex;
using testing::HasSubstr;

namespace {

// How a command ended and what it wrote. The exit code is -1 when a signal ended the command, so
// tests that expect a refusal ask for a code above 0 rather than merely one other than 0.
struct Outcome {
    int exitCode;
    std::string out, errors;
};

// Gives each test a temporary root with a folder "work" in it, where the commands run. Captured
// output, the leak suppressions and the pipes lie beside that folder, not in it, so that comparing
// two results of Folder() shows just what a command did to its own folder.
class Tool : public testing::Test {
protected:
    Tool()
    {
        std::string name = fs::temp_directory_path() / "qrwhost-test-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so the string has to be writable.
        m_root = mkdtemp(name.data());
        fs::create_directory(Path(""));
        // The Vorbis encoder leaks inside the system's libraries, which must not hide a leak of ours.
        std::ofstream(Path("../leaks")) << "leak:libvorbis\nleak:libogg\n";
        // Relative, because commands start in the work folder, from which ../leaks is the file
        // just written. Child processes inherit the variable through fork.
        setenv("LSAN_OPTIONS", "suppressions=../leaks:print_suppressions=0", 1);
    }

    ~Tool() override { fs::remove_all(m_root); }

    // Names are taken from the work folder, so "../out" reaches the root beside it and "" stands
    // for the work folder itself.
    fs::path Path(const std::string& name) const { return m_root / "work" / name; }

    // Starts the tool through a shell and returns at once; the caller must hand the process id to
    // Wait, which collects it. The shell runs setUp itself, so limits and descriptors that setUp
    // changes carry over to the tool. Because exec then replaces the shell, the id is the tool's
    // own and signals sent to it reach the tool.
    pid_t Start(const std::string& arguments, const std::string& setUp = "true") const
    {
        // For "list" this gives: cd "$1" && true && exec "$0" >../out 2>../errors list. The folder
        // and the tool come as parameters, so their paths need no quoting of their own. The
        // arguments are left for the shell to parse, and stand after the standard redirections, so
        // "<in.wav" adds an input and ">&4" overrides the output.
        const std::string command = "cd \"$1\" && " + setUp + " && exec \"$0\" >../out 2>../errors " + arguments;
        const std::string tool = Platform::ProgramFolder() + "qrwhost";
        const pid_t child = fork();
        // If the shell cannot be started, the child must leave here; otherwise a second copy of
        // the test program would go on running. _exit also skips the exit handlers and buffers
        // inherited from the parent.
        if (child == 0)
            _exit(execl("/bin/sh", "sh", "-c", command.c_str(), tool.c_str(), Path("").c_str(), nullptr));
        return child;
    }

    /// A command that is still running after `limit` is killed, and exits with -1.
    Outcome Wait(pid_t child, std::chrono::seconds limit = std::chrono::seconds(600)) const
    {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // WNOHANG makes waitpid return 0 while the command runs, so the loop can watch the
        // deadline between short sleeps.
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(child, SIGKILL);
                // Collects the killed process and overwrites status with the signal that ended it.
                // WIFEXITED is then false, which gives the -1.
                waitpid(child, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Bytes("../out"), Bytes("../errors")};
    }

    /// Answers what a command prints, which must succeed.
    std::string Run(const std::string& arguments) const
    {
        const Outcome outcome = Wait(Start(arguments));
        EXPECT_EQ(outcome.exitCode, 0) << arguments;
        // Warnings count as well: a command that succeeds but writes to standard error fails here.
        // Tests that expect a warning use Start and Wait instead.
        EXPECT_EQ(outcome.errors, "");
        return outcome.out;
    }

    std::string Bytes(const std::string& name) const
    {
        // A file that is missing or empty gives an empty string, not an error.
        return (std::ostringstream() << std::ifstream(Path(name)).rdbuf()).str();
    }

    /// Each file's name, hidden ones included, with its size and the time of its last change.
    auto Folder() const
    {
        // Ordered by name, so two snapshots compare equal whatever order the system lists the
        // entries in. The time of change reveals a file that was rewritten with the same contents,
        // which the size alone would not.
        std::map<std::string, std::pair<std::uintmax_t, i64>> files;
        for (const auto& entry : fs::directory_iterator(Path(""))) {
            // A running command may remove a file between the listing and these queries, and
            // folders and dangling links have no size to give. The error code keeps such entries
            // from throwing.
            std::error_code gone;
            files[entry.path().filename()] = {entry.file_size(gone),
                                              entry.last_write_time(gone).time_since_epoch().count()};
        }
        return files;
    }

    // Writes a clip through the sound library. The default format stores 32-bit floats, so samples
    // come back exactly and may exceed 1; integer and compressed formats bring rounding or loss,
    // for which tests allow a tolerance.
    void Write(const std::string& name, const MemoryClip& clip, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) const
    {
        SF_INFO info{.samplerate = clip.sampleRate, .channels = clip.Channels(), .format = format};
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_WRITE, &info);
        sf_writef_float(file, clip.samples.data(), clip.Frames());
        // Closing completes the header and flushes the data; until then the file is not ready for
        // a command to read.
        sf_close(file);
    }

    /// In the file's own order of channels.
    MemoryClip Read(const std::string& name) const
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(Path(name).c_str(), SFM_READ, &info);
        const Layout layout = info.channels == 6 ? kSurround : info.channels == 2 ? kStereo : kMono;
        // Gives a buffer of the right layout and length, whose zeros the read below replaces.
        MemoryClip clip = Constant(layout.At(info.samplerate), info.frames, 0.0f);
        sf_readf_float(file, clip.samples.data(), info.frames);
        sf_close(file);
        return clip;
    }

    /// Hours of mono silence that take no room on the disk: an AU file whose length is left to its size.
    void WriteSilence(const std::string& name, std::uintmax_t frames) const
    {
        constexpr char kHeader[] = ".snd\0\0\0\x18\xFF\xFF\xFF\xFF\0\0\0\x02\0\0\xBB\x80\0\0\0\x01";
        // The length is given because the header holds zero bytes, at the first of which a plain
        // string would end. 24 also leaves out the literal's own terminator.
        std::ofstream(Path(name)).write(kHeader, 24);
        // Growing the file adds bytes that read as zero without storing them. One byte makes one
        // frame here, so the size is the 24 bytes of header plus the frames.
        fs::resize_file(Path(name), 24 + frames);
    }

    /// The name of the file that a running command writes, as soon as that has a header.
    std::string AwaitPendingFile() const
    {
        // At most 20000 naps of 1 ms, so at least 20 s, and then an empty name, which tells the
        // caller that no such file appeared.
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
    // The temporary folder that holds "work" and the scratch files beside it; the destructor
    // removes it with all its contents.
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
    // Mode 0 turns two settings round: Gain can be set and shows the typed 212.5, while TargetPeak
    // becomes read-only and keeps 95. Under Mode 1 it is Gain that is read-only, as a later test
    // expects.
    EXPECT_THAT(Run("describe normalize:Mode=0,Gain=212.5"),
                ContainsRegex("\nTargetPeak +double +95 +0 to 100 +enabled, read-only\nGain +double +212.5 +0 to 500 "
                              "+enabled\n"));
}

TEST_F(Tool, DemonstratesWithNoArguments)
{
    const std::string said = Run("");
    // The tool prints a resolved path, and the temporary folder may itself be reached through a
    // link, so the expected path is resolved too.
    EXPECT_THAT(said, HasSubstr(fs::canonical(Path("")) / "demo-out.wav"));
    // The tool itself is not on the path.
    EXPECT_THAT(said, HasSubstr("\n'scripts/run --help' in the checkout shows how to render your own.\n"));
    EXPECT_NEAR(Peak(Read("demo-out.wav")), 0.95, 1e-3);
}

TEST_F(Tool, RendersTheSameAtAnyBlockSizeFromAnyFormat)
{
    // Longer than the window through which files are read. Its peak is 0.25, so 50 % doubles it.
    MemoryClip clip = Noise(kStereo.At(44100), 70001, 0.2);
    // Near the end and above the noise, which stays within 0.2. A measurement that stopped early
    // would miss it and apply a gain of 2.5 or more in place of 0.5 / 0.25 = 2.
    clip.At(69000, 1) = -0.25f;
    Write("in.wav", clip);
    Write("in.flac", clip, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // The same file with no length in its header, as an encoder leaves it in a pipe.
    std::ofstream(Path("endless.flac")) << Bytes("in.flac").replace(22, 4, 4, '\0');
    // Standard input that is a file is read ahead as a file is, on a second handle of its own.
    for (const std::string input : {"--block 37 in.wav", "in.wav", "--block 100000 in.wav", "- <in.wav",
                                    "--block 37 - <in.wav", "in.flac", "endless.flac"}) {
        // The block sizes differ in how they meet the 70001 frames: 37 leaves a last block of 34
        // frames, as 37 * 1891 = 69967, and 100000 takes in the whole clip at once.
        Run("render " + input + " out.wav normalize:TargetPeak=50");
        // Inputs that end in "wav", standard input among them, are floats and must match exactly.
        // FLAC holds 24-bit steps of about 1.2e-7, so its rounding, doubled by the gain, stays
        // well below 1e-6.
        EXPECT_TRUE(SameAudio(Read("out.wav"), Scaled(clip, 2.0f), input.ends_with("wav") ? 0.0 : 1e-6)) << input;
    }
}

TEST_F(Tool, ReadsFromAPipe)
{
    // More than a pipe holds, so that the writer is still there when the command opens the pipe.
    Write("in.wav", Noise(kStereo, 50000));
    // The writer goes once it has written, after which a second opening of the pipe would wait for ever.
    const std::string writer = "mkfifo ../pipe && { timeout 20 sh -c 'cat in.wav >../pipe' & }";
    // The same pipe is reached by its name, by the device for standard input, by a numbered
    // descriptor and by the tool's own "-". The shell applies the redirections in these strings,
    // so they belong to the command as started.
    const struct {
        const char* arguments;
        const char* step;
    } cases[] = {
        {"../pipe", "fade-in"},
        {"/dev/stdin <../pipe", "gate"},
        {"/dev/fd/5 5<../pipe", "gate"},
        {"- <../pipe", "fade-in"},
    };
    for (const auto& [arguments, step] : cases) {
        SCOPED_TRACE(arguments);
        Run("render in.wav expected.wav " + std::string(step));
        // The short limit turns a command that waits on the pipe for ever into an exit code of -1,
        // instead of holding the test up for the usual 600 s.
        const Outcome outcome = Wait(Start("render --quiet " + std::string(arguments) + " out.wav " + step, writer),
                                     std::chrono::seconds(10));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.errors, "");
        EXPECT_TRUE(Bytes("out.wav") == Bytes("expected.wav"));
        // The next round's mkfifo fails if the name is taken, and a leftover out.wav could pass
        // for the result of a command that wrote none.
        fs::remove(Path("../pipe"));
        fs::remove(Path("out.wav"));
    }
}

TEST_F(Tool, AnMpegStreamIsNeitherPaddedNorCutToTheLengthThatItAnnounces)
{
    Write("in.mp3", Noise(kMono, 96000), SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    Run("render in.mp3 whole.wav normalize");
    // Exact, although the codec works in fixed-size frames: padding added to fill them must not
    // show up in the result.
    EXPECT_EQ(Read("whole.wav").Frames(), 96000);

    // The header counts the frames of the first half only.
    std::ofstream(Path("twice.mp3")) << Bytes("in.mp3") << Bytes("in.mp3");
    // Input and output are one file here. The complaint is about the second copy, which lies past
    // the length that the first copy's header announces.
    EXPECT_THAT(Wait(Start("render twice.mp3 twice.mp3 normalize")).errors, HasSubstr("read only in part"));

    fs::resize_file(Path("in.mp3"), fs::file_size(Path("in.mp3")) / 2);
    EXPECT_EQ(Wait(Start("render in.mp3 half.wav normalize")).exitCode, 0);
    // The file is cut at a byte and not at a frame, so what remains is only near half of 96000.
    // The header still announces the whole, and an output padded to that length would miss by
    // about 48000.
    EXPECT_NEAR(double(Read("half.wav").Frames()), 48000, 5000);
}

TEST_F(Tool, ReplacesItsInputThroughALink)
{
    Write("in.wav", Ramp(kMono, 100));
    fs::create_symlink("in.wav", Path("link.wav"));
    fs::permissions(Path("in.wav"), fs::perms(0640));
    Run("render link.wav link.wav normalize:Mode=0,Gain=200");
    // A gain of 200 % doubles the ramp. Reading in.wav rather than the link shows that the audio
    // went to the file behind the link.
    EXPECT_TRUE(SameAudio(Read("in.wav"), Ramp(kMono, 100, 2.0)));
    // The new contents must keep the permissions of the file they replace, not take those that a
    // newly created file would get.
    EXPECT_EQ(fs::status(Path("in.wav")).permissions(), fs::perms(0640));
}

TEST_F(Tool, WritesWhereALinkThatLeadsNowhereYetPoints)
{
    Write("in.wav", Ramp(kMono, 100, 0.001));
    fs::create_directories(Path("target/deep"));
    fs::create_directory(Path("sub"));
    fs::create_directory_symlink("target/deep", Path("deep-link"));
    // Each pair is a link and the text stored in it. The folders above must exist first, since
    // some of the links are created inside them.
    const std::pair<std::string, std::string> links[] = {
        {"link.wav", "target/new.wav"},
        {"sub/link.wav", "../up.wav"},
        {"target/deep/link.wav", "../beside.wav"},
        {"chain.wav", "sub/next.wav"},
        {"sub/next.wav", "../target/end.wav"},
        {"absolute.wav", Path("target/absolute.wav")},
    };
    for (const auto& [link, target] : links)
        fs::create_symlink(target, Path(link));

    // For the third case, deep-link leads to target/deep, and the link there says "../beside.wav",
    // which gives target/beside.wav. Working on the typed name alone would give beside.wav in the
    // work folder. The chain goes from chain.wav to sub/next.wav, whose "../target/end.wav" starts
    // from sub and ends at target/end.wav.
    const struct {
        const char* out;
        const char* written;
    } cases[] = {
        {"link.wav", "target/new.wav"},
        // A relative target starts from the link's folder, not from the current one,
        {"sub/link.wav", "up.wav"},
        // and from the folder that really holds the link, even when a link to a folder leads there.
        {"deep-link/link.wav", "target/beside.wav"},
        {"chain.wav", "target/end.wav"},
        {"absolute.wav", "target/absolute.wav"},
    };
    for (const auto& [out, written] : cases) {
        Run("render in.wav " + std::string(out) + " normalize:Mode=0,Gain=200");
        EXPECT_TRUE(SameAudio(Read(written), Ramp(kMono, 100, 0.002))) << out;
    }
    // The links must still hold the same text: the audio goes to where they point and does not
    // take their place.
    for (const auto& [link, target] : links)
        EXPECT_EQ(fs::read_symlink(Path(link)), target) << link;
}

TEST_F(Tool, ReadsTwiceAFileWhoseEncodingCannotSeek)
{
    // The library seeks in no GSM 6.10 file. Longer than the window through which a file is read, so that the second
    // pass goes back in the file; a tone with a pause, whose faint noise the noise reduction finds and removes.
    for (const i32 rate : {8000, 48000}) {
        const MemoryClip noise = Noise(kMono.At(rate), 50000, 0.003), tone = Sine(kMono.At(rate), 50000, 440.0, 0.3);
        // The tone is silent where frame / 10000 is 2, that is for frames 20000 to 29999, which
        // leaves noise of at most 0.003 there.
        Write("gsm.wav",
              Generate(kMono.At(rate), 50000,
                       [&](i64 frame, int) { return noise.At(frame) + (frame / 10000 == 2 ? 0 : tone.At(frame)); }),
              SF_FORMAT_WAV | SF_FORMAT_GSM610);
        // The same samples decoded once, and kept as floats, which are read back as they are.
        Write("decoded.wav", Read("gsm.wav"));
        // The denoise and normalize steps read their input twice, and the last case does so
        // through standard input redirected from the file.
        const struct {
            const char* in;
            const char* step;
        } cases[] = {{"gsm.wav", "normalize"}, {"gsm.wav", "denoise"}, {"- <gsm.wav", "normalize"}};
        for (const auto& [in, step] : cases) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + in + " " + step);
            Run("render " + std::string(in) + " out.wav " + step);
            Run("render decoded.wav expected.wav " + std::string(step));
            // Both renders start from the same decoded samples, so a difference in even one byte
            // would come from how the compressed file was read again.
            EXPECT_TRUE(Bytes("out.wav") == Bytes("expected.wav"));
        }
    }
}

TEST_F(Tool, ClipsIntegerFormatsAndWritesEmptyFiles)
{
    Write("in.wav", Samples(kMono, {0.125f, 0.5f, -0.5f}));
    for (const std::string out : {"out.flac", "out.AIFF"}) {
        // A gain of 400 % takes 0.125 to 0.5, and 0.5 and -0.5 to 2 and -2, which integers cannot
        // hold and which must stop at 1 and -1 instead of wrapping round. The capital letters of
        // out.AIFF check that the extension is recognised in either case.
        Run("render in.wav " + out + " normalize:Mode=0,Gain=400");
        EXPECT_TRUE(SameAudio(Read(out), Samples(kMono, {0.5f, 1.0f, -1.0f}), 1e-6)) << out;
    }
    // With no frames there is no peak to measure, yet the command must succeed and write a
    // readable file that is empty too.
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
    // The step is switched off, so the formats and their channel orders are what is left to affect
    // the sound.
    Run("render in.wav out.ogg normalize:Enabled=0");
    Run("render out.ogg out.wav normalize:Enabled=0");
    // Read keeps the file's order, so the tone must be at index 1 in the Ogg file and back at
    // index 2 in the WAV file. Levels are compared loosely because Vorbis does not keep samples
    // exactly.
    EXPECT_NEAR(Rms(Channel(Read("out.ogg"), 1)), Rms(tone), 0.05);
    EXPECT_NEAR(Rms(Channel(Read("out.wav"), 2)), Rms(tone), 0.05);
}

TEST_F(Tool, RendersTheStepsInTheOrderTyped)
{
    // The canceller makes 0.5 and 0.25 into 0.25 and -0.25, and leaves a mono block alone.
    Write("in.wav", Generate(kStereo, 10, [](i64, int channel) { return channel == 0 ? 0.5 : 0.25; }));
    const auto stereo = [](float left) { return Generate(kStereo, 10, [=](i64, int c) { return c ? -left : left; }); };
    // Worked through for the first two: cancelling leaves 0.25 and -0.25, whose peak of 0.25 is
    // doubled to reach 50 %, giving 0.5. The other way round, the peak of 0.5 is already 50 %, so
    // nothing changes before cancelling gives 0.25. Likewise bilingual takes the left channel,
    // 0.25 after the canceller but 0.5 before it, and the canceller then passes the mono block on.
    const struct {
        const char* steps;
        MemoryClip expected;
    } cases[] = {
        // The peak is measured on what the canceller leaves, so it doubles.
        {"vocal-cancel normalize:TargetPeak=50", stereo(0.5f)},
        {"normalize:TargetPeak=50 vocal-cancel", stereo(0.25f)},
        {"vocal-cancel bilingual:Mode=1", Constant(kMono, 10, 0.25f)},
        {"bilingual:Mode=1 vocal-cancel", Constant(kMono, 10, 0.5f)},
        {"bilingual:Mode=1 vocal-cancel normalize:TargetPeak=25", Constant(kMono, 10, 0.25f)},
        // Between two filters: the second peak is measured on what the canceller leaves of the first's 1 and 0.5.
        {"normalize:TargetPeak=100 vocal-cancel normalize:TargetPeak=50", stereo(0.5f)},
    };
    for (const auto& [steps, expected] : cases) {
        // Blocks of 3 split the 10 frames into 3, 3, 3 and 1, so the steps also have to cope with
        // a short last block.
        Run("render --block 3 in.wav out.wav " + std::string(steps));
        EXPECT_TRUE(SameAudio(Read("out.wav"), expected, 1e-6)) << steps;
    }
}

TEST_F(Tool, BlendsOverTheLongerInput)
{
    Write("a.wav", Constant(kMono, 4, 1.0f));
    Write("b.wav", Constant(kMono, 8, -1.0f));
    Run("blend --block 3 a.wav b.wav out.wav crossfade");
    // The fades span the 8 frames of the longer input, and the shorter one counts as silence once
    // it ends. Frame 2 gives 0.75 - 0.25 = 0.5, frame 4 gives 0 - 0.5 = -0.5. With blocks of 3,
    // the first input runs out inside the second block.
    const auto expected = [](i64 frame, int) { return (frame < 4 ? 1.0 - frame / 8.0 : 0.0) - frame / 8.0; };
    EXPECT_TRUE(SameAudio(Read("out.wav"), Generate(kMono, 8, expected), 1e-6));
}

TEST_F(Tool, SavedStatesGiveTheSameResult)
{
    Write("in.wav", Samples(kMono, {0.125f, -0.25f}));
    // The analysis finds the gain that takes the peak of 0.25 to 0.5, and Mode 0 then holds that
    // gain fixed. The saved state therefore doubles its input without another analysis.
    Run("render in.wav first.wav normalize:TargetPeak=50,analyze,Mode=0,save=doubling");
    Run("render in.wav second.wav normalize:load=doubling");
    EXPECT_TRUE(SameAudio(Read("first.wav"), Samples(kMono, {0.25f, -0.5f})));
    EXPECT_EQ(Bytes("second.wav"), Bytes("first.wav"));

    // Items apply in order, so a load sees a save of the same command.
    Run("render in.wav third.wav normalize:Mode=0,Gain=300,save=doubling normalize:load=doubling");
    // Both steps triple the input, so 0.125 becomes 0.125 * 9 = 1.125. Had the second step loaded
    // the earlier state, it would have doubled instead and given 0.75. Values beyond 1 survive
    // because the output is a float file.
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
    // Taken once the inputs, the cut files and the saved state are in place. Every case is
    // compared with it, so a refused command must leave out.wav as it was and no temporary file
    // behind.
    const auto before = Folder();

    // setUp defaults to a command that does nothing. In the broken pipe case, opening the pipe for
    // both reading and writing on 3 lets the write end open on 4 without waiting for a reader;
    // closing 3 then leaves no reader at all. The file size limits make writing fail partway,
    // after the output has been begun.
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
        {"render in.wav out.wav normalize:save=state,Gain=nan", "normalize: Gain is not a number"},
        {"render in.wav out.wav normalize:load=cut-state", "cut-state: "},
        {"render in.wav out.wav gate:load=state", "state: is a state of normalize, not of gate"},
        {"render in.wav out.wav normalize:save=./out.wav", "out.wav: cannot hold both"},
        {"render - out.wav normalize </dev/null", "-: is a device"},
        {"describe normalize:save=state >&4", "standard output: Broken pipe",
         "mkfifo ../pipe && exec 3<>../pipe 4>../pipe 3<&-"},
        {"render in.wav out.wav crossfade", "crossfade: a blend effect takes two inputs"},
        {"render in.wav out.xyz normalize", "out.xyz: the extension"},
        {"render in.wav nowhere/out.wav normalize", "nowhere/out.wav: there is no folder nowhere"},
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
        // Above 0 and not just other than 0, since Wait answers -1 for a command that a signal
        // ended.
        EXPECT_GT(outcome.exitCode, 0);
        EXPECT_THAT(outcome.errors, HasSubstr(bad.complaint));
        // Matches the whole text, so a second line or a missing line end fails as well.
        EXPECT_THAT(outcome.errors, testing::MatchesRegex("qrwhost: [^\n]*\n"));
        EXPECT_EQ(Folder(), before);
    }
}

TEST_F(Tool, RefusesWhatItCannotHonourAndSaysWhoAndWhy)
{
    Write("in.wav", Noise(kStereo, 1000));
    Write("b.wav", Noise(kStereo, 1000));
    Write("mono.wav", Noise(kMono, 1000));
    Write("out.wav", Noise(kMono, 10));
    Write("fast.wav", Noise(kStereo.At(384000), 1000));
    Write("slow.wav", Noise(kStereo.At(200), 1000));
    Write("slower.wav", Noise(kStereo.At(50), 1000));
    Write("fast-mono.wav", Noise(kMono.At(384000), 1000));
    Write("faster.wav", Noise(kMono.At(768001), 1000));
    Write("one-hertz.wav", Noise(kMono.At(1), 20));
    std::string zeroRate = Bytes("mono.wav");
    // In a WAV file the sample rate follows the chunk's name and size, 4 bytes each, and the
    // format and channel count, 2 bytes each. It therefore begins 12 bytes after the start of "fmt
    // ".
    zeroRate.replace(zeroRate.find("fmt ") + 12, 4, 4, '\0');
    std::ofstream(Path("zero-rate.wav")) << zeroRate;
    // Past the first window through which a file is read, so that the first is found wherever it lies.
    MemoryClip nan = Noise(kStereo, 70001);
    // The last of the 70001 frames, in the second channel. Messages count frames from 0 and
    // channels from 1, so this one is reported as frame 70000, channel 2.
    nan.At(70000, 1) = std::numeric_limits<float>::quiet_NaN();
    Write("nan.wav", nan);
    MemoryClip infinite = Noise(kMono, 10);
    infinite.At(3) = -std::numeric_limits<float>::infinity();
    Write("infinite.wav", infinite);
    fs::create_symlink("in.wav", Path("link.wav"));
    fs::create_symlink("out.wav", Path("out-link.wav"));
    fs::create_symlink("nowhere/new.wav", Path("dangling.wav"));
    // The system walks no ".." through a folder that is missing, nor through a file, so these reach no file at all.
    fs::create_symlink("nowhere/../in.wav", Path("sly.wav"));
    fs::create_symlink("in.wav/../state.wav", Path("through.wav"));
    fs::create_directory(Path("adir"));
    // Longer than the window through which a file is read, so that a second pass has to go back in the file.
    Write("long.wav", Noise(kStereo, 50000));
    Write("in.flac", Noise(kStereo, 1000), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    Write("in.ogg", Noise(kStereo, 1000), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    Run("describe normalize:save=state");
    Run("describe level:save=level.state");
    Run("describe level:save=state.wav");
    // A second name for a saved state, by which the cases below check that a state is recognised
    // whether the link is the output or the state that is loaded.
    fs::create_symlink("state.wav", Path("state-link.wav"));
    // One channel past the most that a channel mask can name.
    SF_INFO wide{.samplerate = 48000, .channels = 32, .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT};
    // Written directly, since Write takes its channel count from a clip's layout, and this file is
    // to have more channels than a layout can describe.
    SNDFILE* wideFile = sf_open(Path("wide.wav").c_str(), SFM_WRITE, &wide);
    sf_writef_float(wideFile, std::vector<float>(32 * 10).data(), 10);
    sf_close(wideFile);
    Write("widest.wav", Noise({0xFFFFFFFF}, 10));
    // Has to follow the last of the files made above, because each refusal is compared with this
    // snapshot.
    const auto before = Folder();
    // Makes a setUp that feeds a file into a pipe from the background, so that the tool can start.
    // The inner shell opens the pipe, so the timeout also ends a writer whose pipe is never opened
    // because the command refuses first.
    const auto piped = [](const std::string& name) {
        return "mkfifo ../pipe && { timeout 20 sh -c 'cat " + name + " >../pipe' & }";
    };

    // Each complaint is the full message after "qrwhost: ", and names a file as it was typed, not
    // as it resolves: "new" and "../work/new" are one file, and the message uses the second
    // spelling, at which the clash appears. Settings are judged after all the items of a step, so
    // Gain=200 set under Mode 0 is still refused once Mode returns to 1.
    const struct {
        const char* arguments;
        const char* complaint;
        std::string setUp = "true";
    } cases[] = {
        // A saved state would replace a file of the command, however it is spelt.
        {"render in.wav out.wav level:save=in.wav", "in.wav: is an input of this command, which a saved state would "
                                                    "replace"},
        {"render in.wav out.wav level:save=./link.wav", "./link.wav: is an input of this command, which a saved "
                                                        "state would replace"},
        {"blend in.wav b.wav out.wav crossfade:save=b.wav", "b.wav: is an input of this command, which a saved state "
                                                            "would replace"},
        {"render in.wav out.wav level:save=out-link.wav", "out-link.wav: cannot hold both the audio and a saved state"},
        {"render in.wav out.wav level:save=new normalize:save=../work/new", "../work/new: cannot hold two saved "
                                                                            "states"},
        {"describe normalize:save=state,save=./state", "./state: cannot hold two saved states"},
        // Nor may the audio replace a state that the command loads.
        {"render in.wav state.wav level:load=state.wav", "state.wav: is a state that this command loads, which the "
                                                         "audio would replace"},
        {"render in.wav state-link.wav level:load=./state.wav", "state-link.wav: is a state that this command loads, "
                                                                "which the audio would replace"},
        {"blend in.wav b.wav ./state.wav crossfade:load=state-link.wav", "./state.wav: is a state that this command "
                                                                         "loads, which the audio would replace"},
        {"render in.wav dangling.wav normalize", "dangling.wav: it links to nowhere/new.wav, in a folder that does "
                                                 "not exist"},
        {"render in.wav out.wav level:save=sly.wav", "sly.wav: it links to nowhere/../in.wav, in a folder that does "
                                                     "not exist"},
        {"render in.wav through.wav level:load=state.wav", "through.wav: Not a directory"},
        {"describe level:save=b.wav", "b.wav: is not a saved state, so it stays"},
        {"render - out.wav level:save=in.wav <in.wav", "in.wav: is an input of this command, which a saved state would "
                                                       "replace"},
        {"blend - b.wav out.wav crossfade:save=in.wav <in.wav", "in.wav: is an input of this command, which a saved "
                                                                "state would replace"},

        {"render nan.wav out.wav level", "nan.wav: frame 70000 (counting from 0), channel 2 (counting from 1) is not a "
                                         "number"},
        {"render nan.wav out.wav normalize", "nan.wav: frame 70000 (counting from 0), channel 2 (counting from 1) is "
                                             "not a number"},
        {"render infinite.wav out.wav dc-offset", "infinite.wav: frame 3 (counting from 0), channel 1 (counting from "
                                                  "1) is infinite"},
        {"blend in.wav nan.wav out.wav crossfade", "nan.wav: frame 70000 (counting from 0), channel 2 (counting from "
                                                   "1) is not a number"},

        {"render in.wav out.wav stretch-overlap:Ratio=5", "stretch-overlap: Ratio 5 is outside 0.5 to 2"},
        {"render in.wav out.wav stretch-overlap:Ratio=-1", "stretch-overlap: Ratio -1 is outside 0.5 to 2"},
        {"render in.wav out.wav pitch:Pitch=100", "pitch: Pitch 100 is outside -36 to 36"},
        {"render in.wav out.wav level:Ratio=0.5", "level: Ratio 0.5 is outside 1 to 10000"},
        {"render in.wav out.wav stretch-gauss:InverseRatio=5", "stretch-gauss: InverseRatio 5 is outside 0.5 to 2"},
        {"blend in.wav b.wav out.wav crossfade:FadeInCurve=11", "crossfade: FadeInCurve 11 is outside 0 to 10"},
        {"render in.wav out.wav gate:Threshold=nan", "gate: Threshold is not a number"},
        {"render in.wav out.wav time-tone:Q=0", "time-tone: Q must be above 0"},
        {"render in.wav out.wav time-tone:Q=-1", "time-tone: Q must be above 0"},
        {"render in.wav out.wav level:Ratio=1e400", "level:Ratio=1e400: the value is out of the range of a number"},
        {"render zero-rate.wav out.wav normalize", "zero-rate.wav: its sample rate is 0"},
        {"render in.wav out.wav normalize:Gain=200", "normalize: Gain is read-only while Mode is 1"},
        {"render in.wav out.wav dc-offset:Offset=0.5", "dc-offset: Offset is read-only while AutoOffset is 1"},
        {"render in.wav out.wav stretch-gauss:HopLength=100",
         "stretch-gauss: HopLength is read-only while Preset is 0"},
        // A value is judged by the step as it is left: what a later item changed, and what it leaves unused.
        {"render in.wav out.wav stretch-gauss:Preset=3,HopLength=900,WindowLength=100",
         "stretch-gauss: HopLength 900 became 150 when WindowLength was set"},
        {"render in.wav out.wav normalize:Mode=0,Gain=200,Mode=1", "normalize: Gain is read-only while Mode is 1"},
        {"render in.wav out.wav level:Threshold=-40,Ratio=50",
         "level: Threshold is not used while AutoCompressor is 1"},
        {"render in.wav out.wav level:AutoCompressor=0,Ratio=50,CompressorEnabled=0",
         "level: AutoCompressor is not used while CompressorEnabled is 0"},
        {"render in.wav out.wav dc-offset:CutoffFrequency=20",
         "dc-offset: CutoffFrequency is not used while Mode is 1"},
        // An analysis uses only the settings that are in use as it runs, and that it does not replace.
        {"render in.wav out.wav level:Ratio=50,analyze", "level: Ratio is not used while AutoCompressor is 1"},
        {"render in.wav out.wav dc-offset:CutoffFrequency=20,analyze,save=dc.state",
         "dc-offset: CutoffFrequency is not used while Mode is 1"},
        {"render in.wav out.wav normalize:Mode=0,Gain=200,analyze,Mode=1",
         "normalize: Gain is read-only while Mode is 1"},
        {"render in.wav out.wav level:AutoCompressor=0,Ratio=50,load=level.state",
         "level: Ratio is not used while AutoCompressor is 1"},

        // A pipe is read once, and standard input by one reader.
        {"render - out.wav normalize <../pipe", "-: this command reads its input twice, so it needs a file, not a pipe",
         piped("long.wav")},
        {"render ../pipe out.wav level", "../pipe: this command reads its input twice, so it needs a file, not a pipe",
         piped("long.wav")},
        {"render - out.wav gate <../pipe",
         "-: a compressed stream must come from a file, not a pipe, since its length is measured first",
         piped("in.flac")},
        {"render ../pipe out.wav gate",
         "../pipe: a compressed stream must come from a file, not a pipe, since its length is measured first",
         piped("in.ogg")},
        {"blend - - out.wav crossfade <in.wav", "-: standard input can be only one of the inputs"},
        {"blend - /dev/fd/0 out.wav crossfade <in.wav", "/dev/fd/0: standard input can be only one of the inputs"},
        {"blend /proc/self/fd/0 /dev/stdin out.wav crossfade <in.wav",
         "/dev/stdin: standard input can be only one of the inputs"},
        {"render - out.wav gate <&-", "-: standard input is closed"},

        {"render fast.wav out.wav pitch:Pitch=2", "pitch: rates above 192000 Hz are not supported"},
        {"render fast.wav out.wav normalize stretch-wsola:Tempo=1.25", "stretch-wsola: rates above 192000 Hz are not "
                                                                       "supported"},
        {"render faster.wav out.wav stretch-gauss:Ratio=1.25",
         "stretch-gauss: rates above 768000 Hz are not supported"},
        {"render faster.wav out.wav stretch-overlap:Ratio=0.5",
         "stretch-overlap: rates above 768000 Hz are not supported"},
        {"render mono.wav out.wav bilingual:Mode=1", "bilingual: needs 2 channels, and its input has 1"},
        {"render slow.wav out.wav stretch-overlap:Ratio=1.25", "stretch-overlap: rates below 208 Hz are not supported"},
        {"render slower.wav out.wav stretch-gauss:Preset=3,HopLength=10,Ratio=1.25",
         "stretch-gauss: rates below 100 Hz are not supported with a HopLength of 10 ms"},
        {"render adir out.wav normalize", "adir: is a folder, not a sound file"},
        {"render wide.wav out.wav normalize", "wide.wav: has more than 31 channels"},
        // The step that refuses is blamed, not one before it whose limit the input would break in another state, and
        // a setting or a file that fails says so whatever the limits.
        {"render fast-mono.wav out.wav bilingual pitch:Pitch=2", "pitch: rates above 192000 Hz are not supported"},
        {"render fast-mono.wav out.wav pitch:Pitch=0 normalize:Gain=200",
         "normalize: Gain is read-only while Mode is 1"},
        {"render mono.wav out.wav bilingual gate:load=missing.state", "missing.state: No such file or directory"},
        {"render one-hertz.wav out.wav stretch-gauss:Ratio=1.2,Preset=3,HopLength=1000",
         "stretch-gauss: HopLength 1000 became 900"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.arguments);
        // Some cases have a pipe or standard input that could keep a command waiting; the limit
        // makes such a wait fail with -1.
        const Outcome outcome = Wait(Start(bad.arguments, bad.setUp), std::chrono::seconds(20));
        EXPECT_EQ(outcome.exitCode, 1);
        // Compared as a whole, so extra lines, a different spelling of the name or a missing line
        // end all fail.
        EXPECT_EQ(outcome.errors, "qrwhost: " + std::string(bad.complaint) + "\n");
        EXPECT_EQ(Folder(), before);
        std::error_code none;
        // Pipes lie outside the folder that is compared, so they are removed by hand, to leave the
        // name free for the next mkfifo. Most cases have made none, and the error code keeps the
        // removal from throwing.
        fs::remove(Path("../pipe"), none);
    }
    // What the limits leave: the rates at the edges, a class that keeps a value in single precision, and the channels
    // that the canceller passes over.
    for (const std::string good :
         {"fast.wav out.wav pitch:Enabled=0", "faster.wav out.wav time-tone",
          "slow.wav out.wav stretch-gauss:Ratio=1.25", "in.wav out.wav time-tone:Q=0.1",
          "mono.wav out.wav vocal-cancel bilingual", "in.wav in.wav normalize",
          "in.wav out.wav level:Ratio=50,AutoCompressor=0", "in.wav out.wav level:AutoCompressor=0,Ratio=50",
          "in.wav out.wav dc-offset:CutoffFrequency=20,Mode=0",
          "in.wav out.wav level:TargetLevel=-20,analyze,AutoAnalyze=0",
          "in.wav out.wav normalize:TargetPeak=50,analyze,Mode=0", "- out.wav normalize <in.wav",
          "widest.wav out.wav normalize"})
        Run("render " + good);
    // Commands that succeed come after the refusals, because they change the folder that the
    // refusals are compared with.
    Run("blend - b.wav out.wav crossfade <in.wav");
    // Saving over a file is allowed when that file is itself a saved state. The same command aimed
    // at b.wav, which holds audio, is refused above.
    Run("describe level:save=level.state");
}

TEST_F(Tool, SaysThatAFileHoldsLessThanItsHeaderPromisesAndGoesOn)
{
    // An RF64 file counts its data in a chunk of its own.
    for (const auto& [name, format] : {std::pair{"in.wav", SF_FORMAT_WAV}, {"in.rf64", SF_FORMAT_RF64}}) {
        SCOPED_TRACE(name);
        Write(name, Ramp(kMono, 1000, 0.001), format | SF_FORMAT_FLOAT);
        // A mono float frame takes 4 bytes, so cutting 400 bytes drops 100 of the 1000 frames and
        // leaves the header's count as it was.
        fs::resize_file(Path(name), fs::file_size(Path(name)) - 400);
        // --quiet does not silence this message, and the message does not make the command fail:
        // the exit code stays 0.
        const Outcome outcome = Wait(Start("render --quiet " + std::string(name) + " out.wav normalize:Mode=0"));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.errors, "qrwhost: " + std::string(name) +
                                      ": its header promises 1000 frames, but it holds 900; rendering those\n");
        // Exactly the 900 frames that are there, with no silence added to make up the promised
        // 1000.
        EXPECT_TRUE(SameAudio(Read("out.wav"), Ramp(kMono, 900, 0.001)));
    }
}

TEST_F(Tool, DescribesTheRangesThatSettersKeepTo)
{
    // Each row gives a setting's type, default, range and state. In a pattern such as " +-3" the
    // plus belongs to the space before it, so this matches spaces and then -3, not a plus sign.
    // Ratio is disabled by default because AutoCompressor is on, which matches the refusals in an
    // earlier test.
    const struct {
        const char* step;
        const char* row;
    } cases[] = {
        {"level", "\nRatio +double +2 +1 to 10000 +disabled\n"},
        {"level", "\nTargetLevel +double +-3 +-192 to 0 +enabled\n"},
        {"level", "\nRmsWindow +integer +100 +0 to 10000 +disabled\n"},
        {"denoise", "\nQuietLevel +double +1 +0 to 10 +enabled\n"},
        {"dc-offset", "\nCutoffFrequency +integer +10 +1 to 20 +disabled\n"},
        {"fade-out-in", "\nGap +double +0.1 +0 to 10 +enabled\n"},
        {"crossfade", "\nFadeInCurve +double +1 +0 to 10 +enabled\n"},
    };
    for (const auto& [step, row] : cases)
        EXPECT_THAT(Run("describe " + std::string(step)), ContainsRegex(row)) << step;
}

TEST_F(Tool, EachCommandHelpsWithItsOwnOptions)
{
    const std::string render = Run("render --help");
    EXPECT_THAT(render, ContainsRegex("\n +\\.wav \\.rf64 \\.w64 +32-bit float"));
    EXPECT_THAT(render, ContainsRegex("\n +\\.flac \\.aiff \\.aif \\.caf \\.au +24-bit integers"));
    EXPECT_THAT(render, ContainsRegex("\n +\\.mp3 +MPEG layer III"));
    EXPECT_THAT(render, HasSubstr("--quiet"));
    EXPECT_THAT(render, HasSubstr("- reads standard input"));
    const std::string blend = Run("blend --help");
    EXPECT_THAT(blend, HasSubstr("--block"));
    EXPECT_THAT(blend, HasSubstr("Example: qrwhost blend "));
    EXPECT_THAT(render, HasSubstr("Example: qrwhost render "));
    EXPECT_THAT(Run("describe --help"), HasSubstr("Example: qrwhost describe "));
    // These two write no audio, so their help must not offer block sizes, quiet rendering or the
    // table of extensions.
    for (const std::string verb : {"list", "describe"}) {
        const std::string help = Run(verb + " --help");
        EXPECT_THAT(help, HasSubstr("--module")) << verb;
        EXPECT_THAT(help, testing::Not(HasSubstr("--block"))) << verb;
        EXPECT_THAT(help, testing::Not(HasSubstr("--quiet"))) << verb;
        EXPECT_THAT(help, testing::Not(HasSubstr("extension"))) << verb;
    }
    // Listing takes no steps, unlike the other commands, so the word must not appear in its help.
    EXPECT_THAT(Run("list --help"), testing::Not(HasSubstr("STEP")));
    EXPECT_THAT(Run("--help"), HasSubstr("demo-in.wav in the current folder"));
}

TEST_F(Tool, DemonstratesAgainButReplacesNoFileOfTheUsers)
{
    // Two runs in one folder: the second finds the files of the first, may replace them, and must
    // give the same bytes.
    Run("");
    const std::string first = Bytes("demo-out.wav");
    Run("");
    EXPECT_EQ(Bytes("demo-out.wav"), first);

    for (const std::string name : {"demo-in.wav", "demo-out.wav"}) {
        SCOPED_TRACE(name);
        // Puts a file of the user's in place of the demonstration's. In the first round
        // demo-out.wav is still the tool's own, and it must stay unchanged too, so the refusal has
        // to come before anything is written.
        fs::remove(Path(name));
        Write(name, Noise(kMono, 10));
        const auto before = Folder();
        const Outcome outcome = Wait(Start(""));
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.errors, "qrwhost: " + fs::canonical(Path(name)).string() +
                                      ": was not made by a demonstration, so it stays; remove it, or run qrwhost "
                                      "in another folder\n");
        EXPECT_EQ(Folder(), before);
        // Clears the way for the next round, in which demo-out.wav alone is to cause the refusal.
        fs::remove(Path(name));
    }
}

TEST_F(Tool, AFileThatCannotBeReplacedBringsBackThoseReplacedBeforeIt)
{
    Run("describe normalize:TargetPeak=50,save=old");
    Run("describe normalize:save=state");
    const std::string oldState = Bytes("old"), state = Bytes("state");
    // If the two states were equal, the final comparison could not tell a restored file from a
    // replaced one.
    ASSERT_NE(oldState, state);
    ASSERT_EQ(mkfifo(Path("../pipe").c_str(), 0600), 0);
    const auto before = Folder();

    // The last target turns into a folder while the command waits for the state that it loads.
    const pid_t child = Start("describe normalize:save=old,save=new,save=blocked,load=../pipe");
    {
        // Opening a pipe for writing waits until someone opens it for reading, so the folder is
        // made only once the command has reached its load. The end of this scope closes the pipe,
        // and the command then sees the end of the state and goes on to replace the files.
        std::ofstream pipe(Path("../pipe")); // Open once the command reads.
        fs::create_directory(Path("blocked"));
        pipe << state;
    }
    const Outcome outcome = Wait(child);
    EXPECT_GT(outcome.exitCode, 0);
    EXPECT_EQ(outcome.errors, "qrwhost: blocked: is not a regular file\n");
    fs::remove(Path("blocked"));
    // The snapshot includes times of change, so the old file must come back with its earlier time
    // and not as a fresh copy. It also shows that new is gone.
    EXPECT_EQ(Folder(), before);
    EXPECT_EQ(Bytes("old"), oldState);
}

TEST_F(Tool, CancellingEndsAWaitForInput)
{
    // Nothing ever writes to this pipe, so the command would wait in its load for ever unless the
    // signal ends that wait.
    const pid_t child = Start("describe gate:save=state,load=../pipe", "mkfifo ../pipe");
    ASSERT_NE(AwaitPendingFile(), "");
    // More than once, since the first signal may come before the wait has begun.
    for (int i = 0; i < 500 && !Folder().empty(); ++i) {
        // The child is not collected before Wait below, so its id cannot pass to another process,
        // even if it has already ended.
        kill(child, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After 500 tries, about 5 s, the command is killed outright, so that the test fails with -1
    // instead of waiting out the limit of 600 s.
    if (!Folder().empty())
        kill(child, SIGKILL);
    // The tool has to catch the signal, clean up and exit by itself with 128 + 2 = 130. Had the
    // signal ended it directly, Wait would answer -1.
    EXPECT_EQ(Wait(child).exitCode, 128 + SIGINT);
}

TEST_F(Tool, CancelledAnalysisOfAHugeInputLeavesNoFile)
{
    WriteSilence("in.au", 50'000'000'000);
    const auto before = Folder();
    // The limit on file size applies to this command alone, not to the input made above. It lets
    // the header through, but rendering the audio would soon run into it and give a different
    // message from the one expected below.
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
