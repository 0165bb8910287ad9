// One fixed set of renders, which every build must compute alike.
#pragma once

#include "host/Clip.h"
#include "host/LoadedModule.h"

#include <string>
#include <vector>

namespace StandIn::Compare {

/// A class and the values that it is given; no values leave its defaults. No class stands for the input itself.
struct Step {
    struct Value {
        std::string_view setting;
        double value;
    };

    std::string_view className;
    std::vector<Value> values;

    /// As qrwhost would take it: "pitch:Pitch=5.5"; or "input".
    std::string Text() const;
};

/// One step over one clip, or over two for a blend.
struct Case {
    Step step;
    std::string clipName;
    std::shared_ptr<MemoryClip> clip;
    /// The second input of a blend: the other signal of the same layout and rate.
    std::shared_ptr<MemoryClip> other;
};

/// Every class with its defaults and with values that make it work hard, over every clip, in a fixed order.
std::vector<Case> RenderSet();

struct Rendered {
    HRESULT result = S_OK;
    QRW_AUDIOMEDIATYPE type{};
    std::vector<float> samples; ///< Empty after a failure.
};

Rendered Render(Host& host, const LoadedModule& module, const Case& one);

} // namespace StandIn::Compare
