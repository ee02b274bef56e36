#pragma once
// A protocol's parameters to its signal. Pure; callable from any thread at once.
//
// The signal comes in three sequences, each alternating and signed (a mark positive, a space
// negative, in µs rounded after adjacent durations of one sign are joined):
// - Intro: sent once per press: everything before the stream marked to repeat ("*", "+", "N+"),
//   with the copies that marker demands ("+": one, "N+": N);
// - Repeat: one copy of that stream, sent again for as long as the button is held;
// - Ending: what follows it, sent once on release; where the repeat holds a variation with a
//   third alternative, first one more copy of the repeat with that alternative.
// The code of one press is the intro and the ending or, for a protocol without an intro, one
// repeat and the ending (OnePress). A library record keeps that code as its timings and the
// protocol with its parameters in its protocol field ("Denon D=2 F=30"); the repeat sequence of a
// held button is rendered again from that field when it is wanted, so it is never stored twice.
//
// Parameters are checked before anything is rendered: every given name must be the protocol's,
// every value within its range; a missing one takes its default (which may use the others), and
// one without a default is refused. Persistent parameters ("T@", a toggle) come back in Next with
// the values the definition's assignments left, for the caller to hand to the next press.
#include "core/irp/irpast.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irp {

using TParameters = std::map<std::string, int64_t>;

struct TRender {
    int CarrierHz = 0;    // 0: not modulated
    int DutyPercent = -1; // -1: not given
    std::vector<int> Intro, Repeat, Ending;

    std::vector<int> OnePress() const;
};

struct TRenderResult {
    std::optional<TRender> Render; // empty on error
    QString Error;
    TParameters Next; // persistent parameters after this press
};

TRenderResult Render(const TDefinitionTree &tree, const TParameters &parameters);

// The given parameters checked, with the defaults of the missing ones filled in; an error message
// instead when one is unknown, out of range or missing without a default.
struct TResolved {
    TParameters Values;
    QString Error;
};
TResolved ResolveParameters(const TDefinitionTree &tree, const TParameters &given);

// Joins b to a, adding durations of one sign that meet.
void AppendSigned(std::vector<int> &a, const std::vector<int> &b);

} // namespace irp
