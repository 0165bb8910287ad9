// qrwcompare: renders one fixed set of clips through every class, so that two builds' results can be compared.
//
//     qrwcompare render FOLDER                  one raw float file for each render, and a manifest.txt
//     qrwcompare compare FOLDER FOLDER          sample for sample; fails when any render differs
#include "host/compare/RenderSet.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace StandIn;
using namespace StandIn::Compare;

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Throws instead of returning null, so callers use the handle unchecked. The file closes when the
// handle leaves its scope.
File Open(const std::string& path, const char* mode)
{
    File file(std::fopen(path.c_str(), mode), std::fclose);
    if (!file)
        throw std::runtime_error(path + ": " + std::strerror(errno));
    return file;
}

// The index is the case's place in the render set and its line's place in the manifest, counted
// from 0: index 7 gives FOLDER/00007.f32. Both verbs build the name here.
std::string RawPath(const std::string& folder, std::size_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "/%05zu.f32", index);
    return folder + name;
}

// Binary, so that a Windows build writes the same bytes.
int RenderAll(const std::string& folder)
{
    const std::vector<Case> cases = RenderSet();
    Host host;
    LoadedModule module(host);
    if (FAILED(module.Start()))
        throw std::runtime_error("the module does not start");

    const File manifest = Open(folder + "/manifest.txt", "wb");
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& one = cases[index];
        // A failed render does not stop the run. Its result goes into the manifest and its raw
        // file stays empty, so two builds that fail alike count as identical.
        const Rendered rendered = Render(host, module, one);
        const File raw = Open(RawPath(folder, index), "wb");
        if (std::fwrite(rendered.samples.data(), sizeof(float), rendered.samples.size(), raw.get()) !=
            rendered.samples.size())
            throw std::runtime_error(RawPath(folder, index) + ": cannot write");
        // Tabs separate the fields, because step texts and clip names hold commas and spaces.
        // CompareAll splits off the first two for its messages.
        std::fprintf(manifest.get(), "%s\t%s\t0x%08" PRIX32 "\t0x%08" PRIX32 "\t%" PRId32 "\t%" PRId64 "\n",
                     one.step.Text().c_str(), one.clipName.c_str(), u32(rendered.result), rendered.type.channelMask,
                     rendered.type.sampleRate, i64(rendered.type.frameCount));
    }
    if (std::fflush(manifest.get()) != 0)
        throw std::runtime_error(folder + "/manifest.txt: cannot write");
    module.ShutDown();
    std::printf("rendered %zu cases into %s\n", cases.size(), folder.c_str());
    return 0;
}

// Only a newline completes a line. A manifest cut off inside its last line therefore reads as one
// line fewer, and CompareAll finds the counts unequal.
std::vector<std::string> ReadLines(const std::string& path)
{
    const File file = Open(path, "rb");
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(file.get())) != EOF;) {
        if (c != '\n') {
            line += char(c);
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
    }
    return lines;
}

std::vector<float> ReadRaw(const std::string& path)
{
    const File file = Open(path, "rb");
    std::vector<float> samples;
    float piece[4096];
    while (const std::size_t count = std::fread(piece, sizeof(float), std::size(piece), file.get()))
        samples.insert(samples.end(), piece, piece + count);
    return samples;
}

struct Difference {
    i64 samples = 0;
    i64 differing = 0;
    double largest = 0.0;
};

/// Two NaNs count as the same sample, whatever their payloads.
Difference Compare(const std::vector<float>& a, const std::vector<float>& b)
{
    // Both vectors must have the same length, which CompareAll checks first: the loop runs to the
    // end of a and indexes b alike.
    Difference difference{.samples = i64(a.size())};
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Bytes decide, not ==, so 0.0 against -0.0 counts as a difference, with a gap of 0.
        if (std::memcmp(&a[i], &b[i], sizeof(float)) == 0 || (std::isnan(a[i]) && std::isnan(b[i])))
            continue;
        ++difference.differing;
        // A gap of NaN would vanish in the next line, since std::max keeps its first argument when
        // the comparison is false. A NaN on one side only therefore counts as infinite.
        const double gap = std::isnan(a[i]) || std::isnan(b[i]) ? INFINITY : std::fabs(double(a[i]) - double(b[i]));
        difference.largest = std::max(difference.largest, gap);
    }
    return difference;
}

std::vector<std::string> Fields(const std::string& line)
{
    // Starts with one field, so even an empty line has a fields[0]; n tabs give n + 1 fields.
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

int CompareAll(const std::string& first, const std::string& second)
{
    const std::vector<std::string> a = ReadLines(first + "/manifest.txt"), b = ReadLines(second + "/manifest.txt");
    // Two empty manifests would otherwise pass with nothing compared. Equal counts also let the
    // loop index b by a's lines.
    if (a.empty() || a.size() != b.size()) {
        std::printf("FAILED: the manifests list %zu and %zu renders\n", a.size(), b.size());
        return 1;
    }

    int identical = 0, failed = 0, stepClips = 0;
    std::string step;
    // Reports the step just finished, if any of its clips were identical. The first call comes
    // before any step is known and prints nothing.
    const auto closeStep = [&] {
        if (stepClips > 0)
            std::printf("identical  %s, in %d clips\n", step.c_str(), stepClips);
        stepClips = 0;
    };
    for (std::size_t index = 0; index < a.size(); ++index) {
        const std::vector<std::string> fields = Fields(a[index]);
        // The renders of a step stand together in the manifest, so a new first field ends the
        // step. closeStep prints the old name and must run before step changes.
        if (fields[0] != step) {
            closeStep();
            step = fields[0];
        }
        const std::string what = fields[0] + ", " + (fields.size() > 1 ? fields[1] : "");
        // The whole line is compared, step and clip included, so past this point both folders hold
        // the same case at this index.
        if (a[index] != b[index]) {
            std::printf("FAILED     %s: the two differ in result, layout or length:\n  %s\n  %s\n", what.c_str(),
                        a[index].c_str(), b[index].c_str());
            ++failed;
            continue;
        }
        const std::vector<float> samplesA = ReadRaw(RawPath(first, index)), samplesB = ReadRaw(RawPath(second, index));
        if (samplesA.size() != samplesB.size()) {
            std::printf("FAILED     %s: %zu and %zu samples\n", what.c_str(), samplesA.size(), samplesB.size());
            ++failed;
            continue;
        }
        const Difference difference = Compare(samplesA, samplesB);
        if (difference.differing == 0) {
            ++identical;
            ++stepClips;
            continue;
        }
        std::printf("FAILED     %s: %" PRId64 " of %" PRId64 " samples differ, by at most %.3g\n", what.c_str(),
                    difference.differing, difference.samples, difference.largest);
        ++failed;
    }
    // No later line ends the last step, so it is closed here.
    closeStep();
    std::printf("compared %zu renders: %d identical, %d failed\n", a.size(), identical, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

// Exits with 0 on success, 1 when renders differ or an exception ends the run, and 2 on wrong
// arguments, extra ones included.
int main(int argc, char** argv)
{
    try {
        const std::string verb = argc > 1 ? argv[1] : "";
        if (verb == "render" && argc == 3)
            return RenderAll(argv[2]);
        if (verb == "compare" && argc == 4)
            return CompareAll(argv[2], argv[3]);
        std::fprintf(stderr, "usage: qrwcompare render FOLDER | qrwcompare compare FOLDER FOLDER\n");
        return 2;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "qrwcompare: %s\n", failure.what());
        return 1;
    }
}
