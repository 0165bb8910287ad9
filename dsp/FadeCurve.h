#pragma once

/// The gain of every fade at position t: 0 up to t = 0, then t to the power of the exponent. An exponent that is not
/// above 0 gives a straight line. Positions above 1 are the caller's to limit.
float FadeCurve(float t, float exponent);
