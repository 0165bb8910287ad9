// The verbs that print what the module offers.
#include "host/cli/Commands.h"

#include "host/cli/Failure.h"
#include "host/cli/Step.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>

namespace StandIn::Cli {

namespace {

using Row = std::vector<std::string>;

// Pads each column but the last to its widest cell, with two spaces between. A row must not be
// empty, and no row may be shorter than another, because the width of a column is taken by
// indexing into all of them. Widths count bytes, not the characters shown.
void PrintTable(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        for (std::size_t column = 0; column + 1 < row.size(); ++column) {
            std::size_t width = 0;
            for (const Row& other : rows)
                width = std::max(width, other[column].size());
            std::printf("%-*s  ", int(width), row[column].c_str());
        }
        std::puts(row.back().c_str());
    }
}

std::string NameText(const QRW_CHAR (&name)[QRW_NAME_CAPACITY])
{
    // The search stops at the end of the array when there is no null, so a name that fills its
    // whole capacity is still read within bounds.
    return Platform::WideToAnsi({name, std::ranges::find(name, u'\0')});
}

std::string GuidText(const GUID& guid)
{
    // Two braces, 32 hexadecimal digits and four hyphens make 38 characters, and the null is the
    // 39th.
    char text[39];
    const u8* tail = guid.data4;
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                  guid.data3, tail[0], tail[1], tail[2], tail[3], tail[4], tail[5], tail[6], tail[7]);
    return text;
}

const char* KindText(const QRWCPP_CLASSTYPEINFO& type)
{
    // Whatever is neither a filter nor a blend is shown as an effect.
    return type == CLASSTYPE_AudioFilter ? "filter" : type == CLASSTYPE_WaveBlendEffect ? "blend" : "effect";
}

// Builds one row in the column order of the heading in Describe. It reads the step's object as it
// is now, so items must be applied before, and a missing descriptor ends the command with the
// setting's name.
Row DescribeSetting(const Step& step, const CatalogueSetting& setting)
{
    const std::string name(setting.name);
    QRWCPP_SETTINGDATADESC descriptor{};
    Check(step.Object().GetSettingDescriptor(&setting.key, &descriptor), name, "has no descriptor");

    const bool real = descriptor.type == QRW_SETTINGTYPE_DOUBLE;
    const std::optional<CatalogueRange> range = RangeOf(setting, descriptor);
    std::string status = descriptor.enabled ? "enabled" : "disabled";
    if (descriptor.readOnly)
        status += ", read-only";
    if (setting.writeOnly)
        status += ", write-only";
    // The value of a write-only setting is not asked for; a dash takes its place, as it does for a
    // setting without a range.
    return {name,
            real                                         ? "double"
            : descriptor.type == QRW_SETTINGTYPE_BOOLEAN ? "boolean"
                                                         : "integer",
            setting.writeOnly ? "-" : NumberText(step.Value(setting)),
            range ? NumberText(range->minimum) + " to " + NumberText(range->maximum) : "-", status};
}

} // namespace

void List(const Session& session)
{
    QRWCPP_PACKAGEINFO package{};
    std::vector<QRWCPP_CLASSINFO> classes;
    Check(session.loaded.ListClasses(classes), "the module", "cannot list its classes");
    Check(session.host.Package()->GetPackageInfo(&package), "the module", "cannot name its package");

    std::vector<Row> rows;
    for (const QRWCPP_CLASSINFO& info : classes) {
        // A class that the module lists but the catalogue lacks still gets a row, with a dash for
        // its short name.
        const CatalogueClass* known = FindClass(info.clsid);
        rows.push_back(
            {std::string(known ? known->name : "-"), KindText(info.type), GuidText(info.clsid), NameText(info.name)});
    }
    std::puts(NameText(package.name).c_str());
    PrintTable(rows);
}

void Describe(const Session& session, const std::string& text)
{
    const Step step(session.host, session.loaded, text);
    // The check comes before the items are applied, so a Failure that it raises leaves them
    // unapplied. The table is built after both, and shows the settings as the items left them.
    CheckSavedFiles({&step}, {}, {});
    step.ApplyItems(session.outputs);

    std::vector<Row> rows{{"setting", "type", "value", "range", "status"}};
    for (const CatalogueSetting& setting : step.Class().settings)
        rows.push_back(DescribeSetting(step, setting));
    // The heading is always there, so a single row means that the class has no settings.
    if (rows.size() == 1)
        std::printf("%s has no settings\n", step.Name().c_str());
    else
        PrintTable(rows);
}

} // namespace StandIn::Cli
