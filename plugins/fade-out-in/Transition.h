#pragma once

#include "framework/process/Blend.h"

struct TransitionShape {
    /// The width of the silence, which is centred on position 0.5.
    double gap;
    float fadeOutCurve;
    float fadeInCurve;
};

/// Input A fading out, then silence, then input B fading in.
void RenderTransition(const QRWApiLib::BlendBlock& block, const TransitionShape& shape);
