// A figure's samples summed up as a median with its spread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace desktop_bench {

struct Summary {
    double median = 0;
    double lowerQuartile = 0;
    double upperQuartile = 0;
    double minimum = 0;
    double maximum = 0;
    std::size_t count = 0;
};

// The q-quantile of sorted samples, interpolated between the two nearest ranks.
inline double Quantile(const std::vector<double>& sorted, double q) {
    const double position = q * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

inline Summary Summarize(std::vector<double> samples) {
    Summary s;
    s.count = samples.size();
    if (samples.empty()) return s;
    std::sort(samples.begin(), samples.end());
    s.median = Quantile(samples, 0.5);
    s.lowerQuartile = Quantile(samples, 0.25);
    s.upperQuartile = Quantile(samples, 0.75);
    s.minimum = samples.front();
    s.maximum = samples.back();
    return s;
}

}  // namespace desktop_bench
