#pragma once
// Renders as a module learns them: marks lengthened at the expense of their spaces, edges that
// jitter, and the module's 10 µs units.
#include "core/irp/irprender.h"

#include <cstdlib>
#include <random>
#include <vector>

namespace irptest {

// Each edge moves by up to jitterUs and lands on the module's 10 µs grid; a mark's end comes
// stretchUs late, as a receiver's does.
inline std::vector<int> AsLearned(const std::vector<int> &signedUs, std::mt19937 &random, int stretchUs = 60, int jitterUs = 30)
{
    std::uniform_int_distribution<int> jitter(-jitterUs, jitterUs);
    const auto grid = [](long long t) { return (t + 5) / 10 * 10; };
    std::vector<int> out;
    long long nominal = 0, previous = 0;
    for (std::size_t i = 0; i < signedUs.size(); ++i) {
        if (out.empty() && signedUs[i] < 0)
            continue;
        nominal += std::abs(signedUs[i]);
        const long long edge = grid(nominal + (signedUs[i] > 0 ? stretchUs : 0) + (i + 1 < signedUs.size() ? jitter(random) : 0));
        out.push_back(static_cast<int>(std::max(10LL, edge - previous)));
        previous = edge;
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
