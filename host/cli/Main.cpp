// qrwhost: runs the module's classes over sound files.
#include "host/cli/AudioWriter.h"
#include "host/cli/Commands.h"
#include "host/cli/Failure.h"
#include "host/cli/StatusLine.h"

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>

#include <cstdio>

using namespace StandIn;
using namespace StandIn::Cli;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
/// Plus the signal's number, as shells report it.
constexpr int kExitSignal = 128;

// The upper limit of --block: 1,048,576 frames. At 31 channels of 4-byte floats that is
// 130,023,424 bytes, which still fits in an i32.
constexpr i32 kMaxBlockFrames = 1 << 20;

// Shared by the footers of describe, render and blend, so a change here shows in the help of all
// three.
constexpr char kStepHelp[] = R"(A STEP is NAME or NAME:ITEM,ITEM,... The items apply in order:
  Setting=value    'describe' shows the settings; booleans are 0 and 1
  load=FILE        restores a saved state
  save=FILE        saves the state
  analyze          runs the class's analysis)";

constexpr char kRenderExample[] =
    "Example: qrwhost render in.wav out.wav dc-offset normalize:TargetPeak=90 fade-out:FadeLength=2000";
constexpr char kBlendExample[] =
    "Example: qrwhost blend a.wav b.wav out.wav crossfade:FadeOutCurve=0.5,FadeInCurve=0.5";
constexpr char kDescribeExample[] = "Example: qrwhost describe stretch-gauss:Preset=3";

constexpr char kDemonstrationHelp[] = R"('qrwhost COMMAND --help' shows the options of each.

With no arguments, qrwhost writes a short generated clip to demo-in.wav in the current folder and renders it
into demo-out.wav beside it. It replaces those files only where an earlier demonstration made them.)";

// What the command line fills in; the values set here stand where an option is not given. A verb
// that stays empty means the demonstration. `in` also holds the first input of blend, and `step`
// serves describe and blend, while `steps` belongs to render.
struct Arguments {
    std::string verb;
    std::string in, secondIn, out, step;
    std::vector<std::string> steps;
    i32 blockFrames = 4096;
    u32 cpuFeatures = ProcessorFeatures();
    std::string modulePath = LoadedModule::DefaultPath();
    bool quiet = false;
};

// Binds the options to the fields of `arguments`, which parsing fills in later. The app keeps
// references to them, so `arguments` must stay alive and in place until parsing has ended.
void DeclareVerbs(CLI::App& app, Arguments& arguments)
{
    const auto verb = [&](const char* name, const char* description) {
        CLI::App& command = *app.add_subcommand(name, description);
        // Runs during parsing, long after this lambda has returned. So `name` is captured by
        // value, which copies the pointer, and the names passed in must be literals or live as
        // long.
        command.callback([&arguments, name] { arguments.verb = name; });
        command.add_option("--cpu", arguments.cpuFeatures, "The processor-feature value (default: this processor's)")
            ->option_text("MASK");
        command.add_option("--module", arguments.modulePath, "The module (default: beside this program)")
            ->option_text("FILE");
        return &command;
    };
    // Only the verbs that write audio read it in blocks and show their progress.
    const auto writesAudio = [&](CLI::App* command, const char* example) {
        // A value outside 1 to kMaxBlockFrames raises a ParseError, so main returns kExitUsage
        // before Run starts.
        command->add_option("--block", arguments.blockFrames, "Frames in one request (default 4096)")
            ->option_text("FRAMES")
            ->check(CLI::Range(1, kMaxBlockFrames));
        command->add_flag("--quiet", arguments.quiet, "Show no progress; warnings and errors still show");
        command->footer(std::string(kStepHelp) + "\n\n" + example + "\n\n" + OutputFormatsHelp());
    };
    // No verb is allowed, and leads to the demonstration; two in one command are a usage error.
    app.require_subcommand(0, 1);

    verb("list", "Short name, kind, CLSID and display name of each class");

    CLI::App* describe = verb("describe", "Each setting's name, type, value, range and status");
    describe->add_option("STEP", arguments.step, "A class, with items to apply first")->required();
    describe->footer(std::string(kStepHelp) + "\n\n" + kDescribeExample);

    CLI::App* render = verb("render", "Pull IN through the steps in the order given, and write OUT");
    render->add_option("IN", arguments.in, "The sound file to read; - reads standard input")->required();
    render->add_option("OUT", arguments.out, "The file to write, which may be IN")->required();
    // Bound to a vector, so it takes one or more steps and keeps their order, which is the order
    // of the chain.
    render->add_option("STEP", arguments.steps, "Filters and wave effects")->required();
    writesAudio(render, kRenderExample);

    CLI::App* blend = verb("blend", "One blend effect, its position moving from 0 to 1 over the whole length");
    blend->add_option("A", arguments.in, "The sound file to blend from")->required();
    blend->add_option("B", arguments.secondIn, "The sound file to blend into")->required();
    blend->add_option("OUT", arguments.out, "The file to write")->required();
    blend->add_option("STEP", arguments.step, "A blend effect")->required();
    writesAudio(blend, kBlendExample);
    // Only now, since a command takes the footer that its parent has when it is added.
    app.footer(kDemonstrationHelp);
}

// Runs one verb and commits its outputs only if nothing has failed by then. Whatever raises on the
// way skips the commit. A new verb needs a branch here as well as its declaration, since a name
// without a branch would run the demonstration.
void Run(const Arguments& arguments)
{
    // The host and the outputs are declared outside the inner block because they are used after
    // the module's end, and the closing words because they are printed last.
    Host host;
    Outputs outputs;
    std::string closingWords;
    {
        // The loader would look for a bare name among the system's libraries.
        LoadedModule loaded(host, std::filesystem::absolute(arguments.modulePath));
        Check(loaded.Start(arguments.cpuFeatures), arguments.modulePath, "does not start");
        const Session session{host, loaded, outputs, arguments.blockFrames, arguments.quiet};
        if (arguments.verb == "list")
            List(session);
        else if (arguments.verb == "describe")
            Describe(session, arguments.step);
        else if (arguments.verb == "render")
            Render(session, arguments.in, arguments.out, arguments.steps);
        else if (arguments.verb == "blend")
            BlendFiles(session, arguments.in, arguments.secondIn, arguments.out, arguments.step);
        else
            closingWords = Demonstrate(session);
    }
    // Asked after the block has destroyed `loaded`, so that what the module releases as it goes is
    // not counted as left behind. Leaks end the command before the commit, even when the verb
    // itself succeeded.
    if (const std::string leaks = host.Leaks(); !leaks.empty())
        throw Failure(arguments.modulePath, "left behind " + leaks);
    // Printed text may still sit in the buffer, so an error such as a full disk can first show
    // here. Flushing before the commit lets it stop the command while the outputs are still
    // uncommitted.
    if (std::fflush(stdout) != 0)
        throw SystemFailure("standard output");
    // The last look for a signal: one that came after the verb's own checks still prevents the
    // commit.
    CheckNotCancelled();
    outputs.Commit();
    // Printed after the commit, so the user is not told of files that then fail to appear.
    std::fputs(closingWords.c_str(), stdout);
}

// Hands the exit code back, so that a handler can print and return in one statement.
int Report(const std::exception& failure, int exitCode)
{
    std::fprintf(stderr, "qrwhost: %s\n", failure.what());
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before parsing and loading, so that a signal during either is already caught.
    CatchSignals();
    CLI::App app("Runs the classes of the Murel audio module over sound files.", "qrwhost");
    try {
        // Made inside the try, since its defaults call functions that may raise. The app stays
        // outside, because the handler for help still needs it.
        Arguments arguments;
        DeclareVerbs(app, arguments);
        app.parse(argc, argv);
        Run(arguments);
        return 0;
    } catch (const CLI::Success& help) {
        // Success derives from ParseError, so this handler must come first, or --help would be
        // reported as a usage error. The app prints the help itself and answers 0.
        return app.exit(help);
    } catch (const CLI::ParseError& usage) {
        return Report(usage, kExitUsage);
    } catch (const std::exception& failure) {
        // A signal also makes calls fail: those that it interrupts, and reads from a program that it has ended.
        if (const int signal = CancellingSignal())
            return Report(Cancelled(), kExitSignal + signal);
        return Report(failure, kExitFailure);
    }
}
