#include "host/cli/Step.h"

#include "host/Reader.h"
#include "host/SavedState.h"
#include "host/cli/Failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ranges>
#include <type_traits>

namespace StandIn::Cli {

namespace {

const CatalogueClass& ClassNamed(std::string_view name)
{
    if (const CatalogueClass* found = FindClass(name))
        return *found;
    throw Failure(std::string(name), "no such class; 'qrwhost list' shows them");
}

/// The bytes of the number that is the whole text, or none. Raises Failure for a number too large or too small to
/// hold.
template <class T>
std::vector<u8> ParseNumber(const std::string& subject, std::string_view text)
{
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return {};
    if (error == std::errc::result_out_of_range)
        throw Failure(subject, std::is_integral_v<T> ? "the value is out of the range of 32 bits"
                                                     : "the value is out of the range of a number");
    if (error != std::errc())
        return {};
    return SavedEntry::Value({}, value).data;
}

std::vector<u8> ParseValue(const std::string& subject, u32 type, std::string_view text)
{
    if (type == QRW_SETTINGTYPE_BOOLEAN && text != "0" && text != "1")
        throw Failure(subject, "the value must be 0 or 1");
    const bool real = type == QRW_SETTINGTYPE_DOUBLE;
    std::vector<u8> value = real ? ParseNumber<double>(subject, text) : ParseNumber<i32>(subject, text);
    if (value.empty())
        throw Failure(subject, real ? "the value must be a number" : "the value must be a whole number of 32 bits");
    return value;
}

/// Stops a little past what a state may hold, which the decoder then refuses.
std::vector<u8> ReadStateFile(const std::string& path, const std::string& subject)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        throw SystemFailure(subject);
    std::vector<u8> bytes;
    u8 piece[4096];
    while (!std::feof(file.get()) && bytes.size() <= kMaxStateBytes) {
        const std::size_t size = std::fread(piece, 1, sizeof piece, file.get());
        if (std::ferror(file.get()))
            throw SystemFailure(subject);
        bytes.insert(bytes.end(), piece, piece + size);
    }
    return bytes;
}

/// The class whose settings a state holds. Null when it holds none.
const CatalogueClass* OwnerOf(const SavedState& state)
{
    for (const CatalogueClass& candidate : Catalogue()) {
        for (const CatalogueSetting& setting : candidate.settings) {
            if (std::ranges::count(state, setting.key, &SavedEntry::key))
                return &candidate;
        }
    }
    return nullptr;
}

/// The number whose bytes a setting of this type holds.
double NumberIn(u32 type, const std::vector<u8>& bytes)
{
    if (type == QRW_SETTINGTYPE_DOUBLE) {
        double value = 0;
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
        return value;
    }
    i32 value = 0;
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

/// Whether the file holds something that a saved state put there: it is missing, empty, or begins as a state does.
bool MayHoldState(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0)
        return true;
    const std::vector<u8> state = EncodeState({});
    constexpr std::size_t kMarkBytes = 4;
    u8 head[kMarkBytes];
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    // One that cannot be read is left for the writing to report.
    return !file || (std::fread(head, 1, kMarkBytes, file.get()) == kMarkBytes &&
                     std::memcmp(head, state.data(), kMarkBytes) == 0);
}

} // namespace

std::string NumberText(double value)
{
    char text[32];
    const bool whole = std::abs(value) < 1e15 && value == std::trunc(value);
    return whole ? std::to_string(i64(value)) : std::string(text, std::to_chars(text, std::end(text), value).ptr);
}

void CheckSavedFiles(const std::vector<const Step*>& steps, const std::vector<std::string>& inputs,
                     const std::string& output)
{
    std::vector<std::string> saved;
    for (const Step* step : steps) {
        for (const std::string& file : step->SavedFiles()) {
            for (const std::string& input : inputs) {
                // An input of "-" is standard input, which may be redirected from the very file.
                if (SameFile(file, input == "-" ? "/dev/stdin" : input))
                    throw Failure(file, "is an input of this command, which a saved state would replace");
            }
            if (!output.empty() && SameFile(file, output))
                throw Failure(file, "cannot hold both the audio and a saved state");
            for (const std::string& other : saved) {
                if (SameFile(file, other))
                    throw Failure(file, "cannot hold two saved states");
            }
            if (!MayHoldState(file))
                throw Failure(file, "is not a saved state, so it stays");
            saved.push_back(file);
        }
        for (const std::string& file : step->LoadedFiles()) {
            if (!output.empty() && SameFile(file, output))
                throw Failure(output, "is a state that this command loads, which the audio would replace");
        }
    }
}

Step::Step(Host& host, const LoadedModule& loaded, std::string_view text)
    : m_host(host), m_class(ClassNamed(text.substr(0, text.find(':'))))
{
    Check(loaded.Create(m_class.clsid, m_object), Name(), "the module cannot create this class");
    if (text.size() == m_class.name.size())
        return;
    for (const auto item : std::views::split(text.substr(m_class.name.size() + 1), ','))
        m_items.push_back(Parse({item.begin(), item.end()}));
}

Step::Item Step::Parse(std::string_view text) const
{
    const std::string subject = Name() + ":" + std::string(text);
    if (text == "analyze") {
        if (!m_class.analysis)
            throw Failure(subject, "this class has no analysis");
        return {Item::Kind::Analyze, subject};
    }

    const std::size_t equals = text.find('=');
    if (equals == text.npos || equals + 1 == text.size())
        throw Failure(subject, "an item is Setting=value, load=FILE, save=FILE or analyze");
    const std::string_view name = text.substr(0, equals), value = text.substr(equals + 1);
    if (name == "load" || name == "save")
        return {name == "load" ? Item::Kind::Load : Item::Kind::Save, std::string(value)};

    const CatalogueSetting* setting = m_class.FindSetting(name);
    if (!setting)
        throw Failure(subject, "no such setting; 'qrwhost describe " + Name() + "' shows them");
    QRWCPP_SETTINGDATADESC descriptor{};
    Check(m_object->GetSettingDescriptor(&setting->key, &descriptor), subject, "the module does not know the setting");
    return {Item::Kind::Set, subject, setting, ParseValue(subject, descriptor.type, value)};
}

void Step::ApplyItems(Outputs& outputs) const
{
    // The settings that the user gave, each with its latest item. A later value can move an earlier one, and some
    // are only used once other settings allow it. A state that is loaded, or an analysis, settles the values before
    // it, so only those after it are read back. Each must still be used: by the step as it is left, or by an
    // analysis that ran while it was in use and kept its value, as a target that the analysis measures against.
    std::vector<const Item*> held, given;
    for (const Item& item : m_items) {
        switch (item.kind) {
        case Item::Kind::Set:
            Set(item);
            for (std::vector<const Item*>* list : {&held, &given})
                std::erase_if(*list, [&](const Item* earlier) { return earlier->setting == item.setting; });
            CheckStillHeld(held, item);
            held.push_back(&item);
            given.push_back(&item);
            break;
        case Item::Kind::Load:
            Load(item.text, outputs);
            held.clear();
            break;
        case Item::Kind::Save:
            Save(outputs.Add(item.text));
            break;
        case Item::Kind::Analyze: {
            std::vector<const Item*> inUse;
            std::ranges::copy_if(given, std::back_inserter(inUse), [&](const Item* each) { return InUse(*each); });
            Check(m_class.analysis->analyze(*m_object, kAudioContent), item.text, "the analysis failed");
            // A value that the analysis replaced was its result, not what it went by.
            std::erase_if(given, [&](const Item* each) { return std::ranges::count(inUse, each) && Holds(*each); });
            held.clear();
            break;
        }
        }
    }
    for (const Item* item : given)
        CheckUsed(*item->setting);
}

bool Step::InUse(const Item& item) const
{
    QRWCPP_SETTINGDATADESC descriptor{};
    const std::string name(item.setting->name);
    Check(m_object->GetSettingDescriptor(&item.setting->key, &descriptor), name, "has no descriptor");
    return descriptor.enabled && !descriptor.readOnly;
}

bool Step::Holds(const Item& item) const
{
    const CatalogueSetting& setting = *item.setting;
    if (setting.writeOnly)
        return true;
    const double wanted = NumberIn(TypeOf(setting), item.value), kept = Value(setting);
    return kept == wanted || float(kept) == float(wanted);
}

void Step::CheckStillHeld(const std::vector<const Item*>& given, const Item& latest) const
{
    for (const Item* item : given) {
        const CatalogueSetting& setting = *item->setting;
        if (!Holds(*item)) {
            const double wanted = NumberIn(TypeOf(setting), item->value), kept = Value(setting);
            throw Failure(Name(), std::string(setting.name) + " " + NumberText(wanted) + " became " + NumberText(kept) +
                                      " when " + std::string(latest.setting->name) + " was set");
        }
    }
}

void Step::CheckUsed(const CatalogueSetting& setting) const
{
    QRWCPP_SETTINGDATADESC descriptor{};
    const std::string name(setting.name);
    Check(m_object->GetSettingDescriptor(&setting.key, &descriptor), name, "has no descriptor");
    if (descriptor.readOnly)
        throw Failure(Name(), name + " is read-only" + Decider(setting.readOnlyWith));
    if (descriptor.enabled)
        return;
    // The nearest setting that is itself in use is the one that leaves this one out.
    for (const std::string_view candidate : setting.unusedWith) {
        const CatalogueSetting* decider = m_class.FindSetting(candidate);
        QRWCPP_SETTINGDATADESC status{};
        if (decider && SUCCEEDED(m_object->GetSettingDescriptor(&decider->key, &status)) && status.enabled)
            throw Failure(Name(), name + " is not used" + Decider(candidate));
    }
    throw Failure(Name(), name + " is not used in this state");
}

std::string Step::Decider(std::string_view name) const
{
    const CatalogueSetting* decider = m_class.FindSetting(name);
    return decider ? " while " + std::string(decider->name) + " is " + NumberText(Value(*decider)) : std::string();
}

u32 Step::TypeOf(const CatalogueSetting& setting) const
{
    QRWCPP_SETTINGDATADESC descriptor{};
    Check(m_object->GetSettingDescriptor(&setting.key, &descriptor), std::string(setting.name), "has no descriptor");
    return descriptor.type;
}

std::vector<std::string> Step::FilesOf(Item::Kind kind) const
{
    std::vector<std::string> files;
    for (const Item& item : m_items) {
        if (item.kind == kind)
            files.push_back(item.text);
    }
    return files;
}

// A class clamps a value out of its range, and takes one while another setting decides it, both without a word: the
// value is read back, so that the user hears what was not used as given.
void Step::Set(const Item& item) const
{
    const CatalogueSetting& setting = *item.setting;
    const std::string name(setting.name);
    QRWCPP_SETTINGDATADESC descriptor{};
    Check(m_object->GetSettingDescriptor(&setting.key, &descriptor), item.text, "the module does not know the setting");
    const double wanted = NumberIn(descriptor.type, item.value);
    // What is wrong with the value, in words, where that is known. The module refuses some such values and clamps
    // others.
    std::string wrong;
    const std::optional<CatalogueRange> range = RangeOf(setting, descriptor);
    if (std::isnan(wanted))
        wrong = name + " is not a number";
    else if (range && !(wanted >= range->minimum && wanted <= range->maximum))
        wrong = name + " " + NumberText(wanted) + " is outside " + NumberText(range->minimum) + " to " +
                NumberText(range->maximum);
    else if (setting.aboveZero && !(wanted > 0))
        wrong = name + " must be above 0";

    const HRESULT result = m_object->SetSettingData(&setting.key, item.value.data(), u32(item.value.size()));
    if (result == E_INVALIDARG && !wrong.empty())
        throw Failure(Name(), wrong);
    Check(result, item.text, "the module refuses the value");
    if (descriptor.readOnly)
        throw Failure(Name(), name + " is read-only" + Decider(setting.readOnlyWith));
    if (!wrong.empty())
        throw Failure(Name(), wrong);
    if (setting.writeOnly)
        return;
    // Some classes keep a value in single precision.
    const double kept = Value(setting);
    if (kept != wanted && float(kept) != float(wanted))
        throw Failure(Name(), name + " " + NumberText(wanted) + " became " + NumberText(kept));
}

double Step::Value(const CatalogueSetting& setting) const
{
    const std::string name(setting.name);
    QRWCPP_SETTINGDATADESC descriptor{};
    Check(m_object->GetSettingDescriptor(&setting.key, &descriptor), name, "has no descriptor");
    std::vector<u8> value(descriptor.type == QRW_SETTINGTYPE_DOUBLE ? sizeof(double) : sizeof(i32));
    u32 size = 0;
    Check(m_object->GetSettingData(&setting.key, value.data(), u32(value.size()), &size), name, "cannot be read");
    return NumberIn(descriptor.type, value);
}

void Step::Load(const std::string& path, const Outputs& outputs) const
{
    try {
        const SavedState state = DecodeState(ReadStateFile(outputs.Latest(path), path));
        // The module passes over records that it does not know, so it would take the state and change nothing.
        if (const CatalogueClass* owner = OwnerOf(state); owner && owner != &m_class)
            throw Failure(path, "is a state of " + std::string(owner->name) + ", not of " + Name());
        Check(LoadState(m_host.GetLedger(), *m_object, state, m_host.Package().Get()), path,
              "the module refuses the state");
    } catch (const BadState& bad) {
        throw Failure(path, bad.what());
    }
}

void Step::Save(PendingFile& file) const
{
    SavedState state;
    Check(SaveState(m_host.GetLedger(), *m_object, state), file.Path(), "the module cannot save its state");
    const std::vector<u8> bytes = EncodeState(state);
    file.Write(bytes.data(), bytes.size());
    file.CheckWrites();
}

} // namespace StandIn::Cli
