#pragma once

#include <array>
#include <cmath>

/// Answers float(pow(x, exponent)), bit for bit, at a fraction of the cost when x moves slowly.
///
/// Near the last x that went through pow, a short binomial series is good to 2^-41. Its value is used only if all
/// numbers that close to it round to the same float.
class PowerCurve {
public:
    explicit PowerCurve(double exponent) : m_exponent(exponent), m_reach(std::abs(exponent) <= 1.0 ? 0x1p-6 : 0.0)
    {
        double term = 1.0;
        for (int k = 0; k < int(m_series.size()); ++k) {
            m_series[k] = term;
            term *= (exponent - k) / (k + 1);
        }
    }

    float operator()(double x)
    {
        const double u = x * m_inverseAnchor - 1.0;
        if (std::abs(u) < m_reach) {
            const auto& c = m_series;
            const double u2 = u * u;
            const double series = c[0] + c[1] * u + u2 * (c[2] + c[3] * u + u2 * (c[4] + c[5] * u + u2 * c[6]));
            const double estimate = m_anchorPower * series;
            const float low = float(estimate * (1.0 - kMargin));
            if (low == float(estimate * (1.0 + kMargin)))
                return low;
        }
        m_inverseAnchor = 1.0 / x;
        m_anchorPower = std::pow(x, m_exponent);
        return float(m_anchorPower);
    }

private:
    static constexpr double kMargin = 0x1p-39;

    double m_exponent;
    double m_reach; ///< 0 for an exponent whose series has coefficients above 1, for which the bound does not hold.
    std::array<double, 7> m_series;
    double m_inverseAnchor = 0.0;
    double m_anchorPower = 0.0;
};
