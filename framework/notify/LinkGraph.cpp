/*
 * Keeps one module-wide multimap from each reader to its inputs, and searches it before a link
 * goes in. Add searches and inserts under a single hold of the section, so the stored links never
 * form a cycle.
 */
#include "framework/notify/LinkGraph.h"

#include "framework/object/Errors.h"
#include "platform/Sync.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace QRWApiLib::LinkGraph {

namespace {

using Node = const IQRW_SynchronizedObject*;

CCriticalSection g_section;
std::multimap<Node, Node> g_inputs;

// Walks the inputs depth first from `start`; the caller holds g_section. A node reaches itself, so
// a self-link is refused. With A reading B, Add(B, A) starts at A, finds B and is refused.
bool Reaches(Node start, Node goal)
{
    std::set<Node> seen;
    for (std::vector<Node> ahead{start}; !ahead.empty();) {
        const Node node = ahead.back();
        ahead.pop_back();
        if (node == goal)
            return true;
        for (auto [link, end] = g_inputs.equal_range(node); link != end; ++link)
            if (seen.insert(link->second).second)
                ahead.push_back(link->second);
    }
    return false;
}

} // namespace

bool WouldCloseCycle(Node reader, Node input)
{
    const CCriticalSectionLock lock(g_section);
    return CatchExceptions([&] { return Reaches(input, reader) ? S_OK : S_FALSE; }) == S_OK;
}

HRESULT Add(Node reader, Node input)
{
    return CatchExceptions([&] {
        const CCriticalSectionLock lock(g_section);
        if (Reaches(input, reader))
            return E_INVALIDARG;
        g_inputs.emplace(reader, input);
        return S_OK;
    });
}

void Remove(Node reader, Node input)
{
    const CCriticalSectionLock lock(g_section);
    const auto [begin, end] = g_inputs.equal_range(reader);
    // Equal links are separate entries, and one goes per call.
    if (const auto link = std::find_if(begin, end, [&](const auto& each) { return each.second == input; }); link != end)
        g_inputs.erase(link);
}

void RemoveAll(Node reader)
{
    const CCriticalSectionLock lock(g_section);
    g_inputs.erase(reader);
}

} // namespace QRWApiLib::LinkGraph
