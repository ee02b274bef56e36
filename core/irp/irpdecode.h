#pragma once
// A learned or imported signal to a protocol's parameters. Pure; callable from any thread at once.
//
// The contract, which the identification of codes relies on:
// - Input: durations in µs, a mark first, all positive (as TIrCode holds them).
// - Tolerance: a duration matches its nominal length within 25 % or 250 µs, whichever is wider,
//   which covers the module's 10 µs units and the jitter of a capture. Receivers lengthen marks
//   at the expense of the following space; what a mark is longer by is given back to its space
//   before that is compared. The gap that ends a frame (an extent, or a frame's last space) may be
//   any longer than nominal: the gap between presses is the user's, not the protocol's.
// - Shape: the signal is the intro, then any number of copies of the repeat, then the ending; a
//   protocol without an intro needs one whole repeat first. After that, a last copy cut short by
//   the end of the capture and a missing final gap are tolerated; anything else left over is not.
// - The parameters are read from the fields that carry a parameter plainly (P:w:s, ~P:w:s, P:-w);
//   then the protocol is rendered with them and the signal compared with that render, so a name
//   is never given whose render differs from the signal. A parameter that no field carries takes
//   its default.
#include "core/irp/irpast.h"
#include "core/irp/irprender.h"

#include <optional>
#include <vector>

namespace irp {

std::optional<TParameters> Decode(const TDefinitionTree &tree, const std::vector<int> &durationsUs);

// The shortest and the longest first mark the protocol can start with, nominal, when the start of
// its definition tells (a constant header, or the first durations of its symbols); std::nullopt
// when it depends on more than that. A table looks at it first to pass over the protocols that
// cannot fit a capture without walking them.
struct TMarkRange {
    double LowestUs = 0, HighestUs = 0;
};
std::optional<TMarkRange> FirstMarkRange(const TDefinitionTree &tree);
// Whether a capture's first mark fits that range within the decoder's tolerances.
bool MayStartWith(const TMarkRange &range, int firstMarkUs);

// Whether the signal is the given render (intro, repeats, ending) within the tolerances above.
bool MatchesRender(const TRender &render, const std::vector<int> &durationsUs);

} // namespace irp
