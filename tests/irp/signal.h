#pragma once
// Renders as a module learns them: marks lengthened at the expense of their spaces, jitter, and
// the module's 10 µs units.
#include "core/irp/irprender.h"

#include <cstdlib>
#include <random>
#include <vector>

namespace irptest {

inline std::vector<int> AsLearned(const std::vector<int> &signedUs, std::mt19937 &random, int stretchUs = 60, int jitterUs = 40)
{
    std::uniform_int_distribution<int> jitter(-jitterUs, jitterUs);
    std::vector<int> out;
    for (std::size_t i = 0; i < signedUs.size(); ++i) {
        int d = std::abs(signedUs[i]) + (signedUs[i] > 0 ? stretchUs : -stretchUs) + jitter(random);
        d = std::max(10, (d + 5) / 10 * 10);
        if (out.empty() && signedUs[i] < 0)
            continue;
        out.push_back(d);
    }
    return out;
}

inline std::vector<int> Magnitudes(const std::vector<int> &signedUs)
{
    std::vector<int> out;
    for (int d : signedUs)
        if (!(out.empty() && d < 0))
            out.push_back(std::abs(d));
    return out;
}

} // namespace irptest
