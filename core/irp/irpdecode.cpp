#include "core/irp/irpdecode.h"

#include "core/irp/irpeval.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace irp {
namespace {

constexpr double TolerancePart = 0.25;
constexpr double ToleranceFloorUs = 120;
constexpr double MostMarkStretchUs = 250;
// A gap this long ends a frame wherever it stands, and may be any longer than nominal.
constexpr double LeadOutUs = 10000;

double tolerance(double nominalUs)
{
    return std::max(ToleranceFloorUs, TolerancePart * nominalUs);
}

// A position in the measured durations that may stand inside one of them: a biphase code's two
// half-bits of one level are one measured duration, read as two nominal ones.
class TCursor {
public:
    explicit TCursor(const std::vector<int> &m) : M_(m.data()), N_(m.size()), Cur_(N_ ? m[0] : 0) {}

    bool Finished() const { return I_ >= N_ || (I_ + 1 == N_ && Partial_ && Cur_ <= Slack_); }
    bool RanOut() const { return RanOut_; }
    // How badly what was read fits: the relative deviations, and a whole one for stopping within
    // a duration, which only a biphase code's next symbol may continue.
    double Cost() const { return Cost_ + (Partial_ ? 1 : 0); }
    std::size_t Index() const { return I_; }

    // One nominal duration, signed.
    bool Take(double d)
    {
        const bool mark = d > 0;
        const double want = std::fabs(d);
        if (absorb(mark, want))
            return true;
        if (!settle(mark))
            return false;
        if (I_ >= N_)
            return true; // the final gap, which the capture does not hold
        const double rem = Cur_ - want;
        const double tol = tolerance(want);
        if (rem > tol) {
            Cur_ = rem;
            Partial_ = true;
            Slack_ = tol + (mark ? MostMarkStretchUs : 0);
            return true;
        }
        if (rem < -tol) {
            RanOut_ = RanOut_ || I_ + 1 == N_;
            return false;
        }
        Cost_ += std::fabs(rem) / want;
        advance(mark ? rem : 0);
        Last_ = {true, mark, want, rem};
        return true;
    }

    // A gap that ends a frame: at least its nominal length less the tolerance, any longer; the
    // capture may also end before it or within it.
    bool TakeGap(double nominalUs)
    {
        if (I_ >= N_)
            return true;
        if (!settle(false) || I_ >= N_)
            return I_ >= N_;
        if (Cur_ >= nominalUs - tolerance(nominalUs) || I_ + 1 == N_) {
            advance(0);
            return true;
        }
        return false;
    }

private:
    // A short duration right after one of its level that was read whole ("F:8,-68u" sends the
    // last bit's space 68 µs longer) belongs to that one, if the two together still fit it.
    bool absorb(bool mark, double want)
    {
        if (!Last_.Valid || Last_.Mark != mark || Partial_ || I_ >= N_ || (I_ % 2 == 0) == mark)
            return false;
        const double rem = Last_.Rem - want;
        if (std::fabs(rem) > tolerance(want))
            return false;
        Cost_ += std::fabs(rem) / (Last_.Want + want);
        if (mark)
            Cur_ -= want; // the space after it was given the mark's overlength
        Last_.Want += want;
        Last_.Rem = rem;
        return true;
    }

    // Brings the cursor to a duration of the wanted level: a partly read duration of the other
    // level ends here when what is left of it is within its slack.
    bool settle(bool mark)
    {
        if (I_ >= N_)
            return endedBefore(mark);
        if ((I_ % 2 == 0) == mark)
            return true;
        if (!Partial_ || Cur_ > Slack_)
            return false;
        const bool wasMark = I_ % 2 == 0;
        advance(wasMark ? Cur_ : 0);
        if (I_ >= N_)
            return endedBefore(mark);
        return true;
    }

    // At the end of the capture: a module stops learning once the line has been quiet for a while,
    // so a capture that ends with a mark lacks the gap after it, and a gap wanted there (a last
    // bit's space, a frame's closing gap) is taken as there, at no cost. A mark wanted there is the
    // capture cut short.
    bool endedBefore(bool mark)
    {
        if (!mark && N_ % 2 == 1)
            return true;
        RanOut_ = true;
        return false;
    }

    void advance(double carry)
    {
        Last_.Valid = false;
        ++I_;
        Partial_ = false;
        Cur_ = I_ < N_ ? M_[I_] + (I_ % 2 == 1 ? carry : 0) : 0;
    }

    const int *M_;
    std::size_t N_;
    std::size_t I_ = 0;
    double Cur_;
    bool Partial_ = false;
    double Slack_ = 0;
    struct {
        bool Valid = false;
        bool Mark = false;
        double Want = 0, Rem = 0;
    } Last_;
    double Cost_ = 0;
    bool RanOut_ = false;
};

struct TSpecLink {
    const TBitSpec *Bits;
    const TSpecLink *Outer;
};

struct TKnownBits {
    const std::string *Name = nullptr;
    uint64_t Mask = 0;
    uint64_t Value = 0;
};

// Kept in place rather than on the heap: most protocols of a table fail on their first durations,
// and an allocation would cost them more than the walk.
constexpr std::size_t MostCollected = 16;
using TKnownList = std::array<TKnownBits, MostCollected>;

// The bits that symbols were read as and no field has taken yet: at most a field's 64 and a
// symbol's few.
class TBitQueue {
public:
    bool Empty() const { return Size_ == 0; }
    std::size_t Size() const { return Size_; }
    uint8_t operator[](std::size_t i) const { return Bits_[i]; }
    void Push(uint8_t bit) { Bits_[Size_++] = bit; }
    void Drop(std::size_t n)
    {
        std::copy(Bits_.begin() + n, Bits_.begin() + Size_, Bits_.begin());
        Size_ -= n;
    }
    void Clear() { Size_ = 0; }

private:
    std::array<uint8_t, 80> Bits_{};
    std::size_t Size_ = 0;
};

uint64_t mask(int width)
{
    return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
}

uint64_t reverseBits(uint64_t value, int width)
{
    uint64_t out = 0;
    for (int i = 0; i < width; ++i)
        out |= ((value >> i) & 1) << (width - 1 - i);
    return out;
}

// Walks the definition over the signal as the renderer walks it over the parameters, choosing at
// every field the symbols that fit best, and keeps the bits of the fields that carry a parameter
// plainly. It reads the intro and one repeat at most: that is where every parameter shows.
class TExtractor {
public:
    // Parameters already given values (tried ones) are read as constants, not collected.
    TExtractor(TEvaluator &ev, const std::vector<int> &signal, const TParameters &assumed) : Ev_(ev), C_(signal)
    {
        for (const TParameterSpec &p : ev.Tree().Parameters)
            if (!assumed.count(p.Name) && KnownCount_ < MostCollected)
                Known_[KnownCount_++].Name = &p.Name;
    }

    bool Run()
    {
        const bool ok = stream(Ev_.Tree().Body, nullptr);
        return (ok || Stopped_) && C_.Index() > 0;
    }

    const TKnownBits *begin() const { return Known_.data(); }
    const TKnownBits *end() const { return Known_.data() + KnownCount_; }

private:
    bool stream(const TStream &s, const TSpecLink *link)
    {
        const TSpecLink own{s.BitSpec.get(), link};
        const TSpecLink *l = s.BitSpec ? &own : link;
        const auto once = [&] {
            double origin = Nominal_;
            return items(s.Items, origin, l);
        };
        for (int i = 0; i < s.LeastCopies(); ++i)
            if (!once())
                return false;
        if (!s.MarkedToRepeat() || RepeatSeen_ || Section_ != 0)
            return true;
        RepeatSeen_ = true;
        Section_ = 1;
        // After an intro the repeat only adds what the intro left out; without one it must fit.
        const bool hadIntro = C_.Index() > 0;
        if (hadIntro && C_.Finished()) {
            Stopped_ = true;
            return false;
        }
        const TCursor before = C_;
        const auto known = Known_;
        if (!once() && hadIntro) {
            C_ = before;
            Known_ = known;
        }
        Stopped_ = true;
        return false;
    }

    bool items(const std::vector<TItem> &list, double &origin, const TSpecLink *link)
    {
        for (const TItem &it : list) {
            if (!Bits_.Empty() && it.Kind != TItemKind::BitField && it.Kind != TItemKind::Assignment)
                return false; // a symbol's bits that no field took
            switch (it.Kind) {
            case TItemKind::Flash:
            case TItemKind::Gap: {
                const double us = Ev_.DurationUs(it.Duration);
                Nominal_ += us;
                const bool ok = it.Kind == TItemKind::Flash ? C_.Take(us) : us >= LeadOutUs ? C_.TakeGap(us) : C_.Take(-us);
                if (!ok)
                    return false;
                break;
            }
            case TItemKind::Extent: {
                const double gap = Ev_.DurationUs(it.Duration) - (Nominal_ - origin);
                Nominal_ += std::max(gap, 0.0);
                origin = Nominal_;
                if (!C_.TakeGap(std::max(gap, 0.0)))
                    return false;
                break;
            }
            case TItemKind::BitField:
                if (!field(it.Field, origin, link))
                    return false;
                break;
            case TItemKind::Assignment:
                Ev_.Set(it.Target, Ev_.Evaluate(*it.Value));
                break;
            case TItemKind::Stream:
                if (!stream(*it.Stream, link))
                    return false;
                break;
            case TItemKind::Variation:
                if (static_cast<std::size_t>(Section_) < it.Alternatives.size() && !items(it.Alternatives[Section_], origin, link))
                    return false;
                break;
            }
        }
        return true;
    }

    bool field(const TBitField &f, double &origin, const TSpecLink *link)
    {
        if (!link || !f.Width)
            return false;
        const TBitSpec &bitspec = *link->Bits;
        const int width = Ev_.FieldWidth(f);
        const int k = bitspec.BitsPerSymbol;
        const bool msb = Ev_.Tree().General.MsbFirst;
        if (Bits_.Size() + width + k > 80)
            return false;
        while (Bits_.Size() < static_cast<std::size_t>(width)) {
            const int symbol = readSymbol(bitspec, origin, link);
            if (symbol < 0)
                return false;
            for (int j = 0; j < k; ++j)
                Bits_.Push(static_cast<uint8_t>((symbol >> (msb ? k - 1 - j : j)) & 1));
        }
        uint64_t value = 0;
        for (int i = 0; i < width; ++i)
            value |= uint64_t(Bits_[i]) << (msb ? width - 1 - i : i);
        Bits_.Drop(width);
        return keep(f, value, width);
    }

    // The symbol that fits the durations ahead best, read; -1 when none fits.
    int readSymbol(const TBitSpec &bitspec, double &origin, const TSpecLink *link)
    {
        const TCursor start = C_;
        const double nominal = Nominal_;
        int best = -1;
        TCursor bestCursor = start;
        double bestNominal = nominal;
        // A symbol's own fields (rare) read into a queue of their own.
        std::optional<TBitQueue> pending;
        if (!Bits_.Empty()) {
            pending = Bits_;
            Bits_.Clear();
        }
        for (std::size_t s = 0; s < bitspec.Symbols.size(); ++s) {
            C_ = start;
            Nominal_ = nominal;
            if (items(bitspec.Symbols[s], origin, link->Outer) && (best < 0 || C_.Cost() < bestCursor.Cost())) {
                best = static_cast<int>(s);
                bestCursor = C_;
                bestNominal = Nominal_;
            }
            Bits_.Clear();
        }
        if (pending)
            Bits_ = *pending;
        C_ = best < 0 ? start : bestCursor;
        Nominal_ = best < 0 ? nominal : bestNominal;
        return best;
    }

    // A field of a parameter tells that parameter's bits; two fields that disagree end the match.
    bool keep(const TBitField &f, uint64_t value, int width)
    {
        TKnownBits *known = nullptr;
        if (f.Value->Op == TOp::Name)
            for (std::size_t i = 0; i < KnownCount_; ++i)
                if (*Known_[i].Name == f.Value->Name)
                    known = &Known_[i];
        if (!known) {
            // A field whose value is known already (a constant, an assigned name, a parameter
            // tried at a value) must read as that value; one that is not yet (a checksum) is
            // left to the render.
            if (Ev_.CanEvaluate(*f.Value) && (!f.Shift || Ev_.CanEvaluate(*f.Shift)))
                return Ev_.FieldValue(f) == value;
            return true;
        }
        if (f.Reverse)
            value = reverseBits(value, width);
        if (f.Complement)
            value = ~value & mask(width);
        const int64_t shift = f.Shift ? Ev_.Evaluate(*f.Shift) : 0;
        if (shift < 0 || shift + width > 64)
            return true;
        const uint64_t m = mask(width) << shift;
        const uint64_t v = value << shift;
        if ((known->Mask & m & (known->Value ^ v)) != 0)
            return false;
        known->Mask |= m;
        known->Value = (known->Value & ~m) | v;
        return true;
    }

    TEvaluator &Ev_;
    TCursor C_;
    TKnownList Known_;
    std::size_t KnownCount_ = 0;
    double Nominal_ = 0;
    int Section_ = 0;
    bool RepeatSeen_ = false;
    bool Stopped_ = false;
    TBitQueue Bits_;
};

enum class TUnitMatch { Whole, CutShort, Mismatch };

TUnitMatch matchUnit(TCursor &c, const std::vector<int> &unit, bool atStart)
{
    for (std::size_t j = 0; j < unit.size(); ++j) {
        const int d = unit[j];
        if (atStart && j == 0 && d < 0)
            continue; // the capture starts with the first mark
        const bool leadOut = d < 0 && (j + 1 == unit.size() || -d >= LeadOutUs);
        if (!(leadOut ? c.TakeGap(-d) : c.Take(d)))
            return c.RanOut() ? TUnitMatch::CutShort : TUnitMatch::Mismatch;
    }
    return TUnitMatch::Whole;
}

} // namespace

bool MatchesRender(const TRender &render, const std::vector<int> &durationsUs)
{
    if (durationsUs.empty())
        return false;
    TCursor c(durationsUs);
    const std::vector<int> &first = render.Intro.empty() ? render.Repeat : render.Intro;
    if (first.empty() || matchUnit(c, first, true) != TUnitMatch::Whole)
        return false;
    if (c.Finished())
        return true;
    while (!render.Repeat.empty()) {
        const TCursor before = c;
        const TUnitMatch m = matchUnit(c, render.Repeat, false);
        if (m == TUnitMatch::CutShort)
            return true;
        if (m == TUnitMatch::Mismatch || c.Index() == before.Index()) {
            c = before;
            break;
        }
        if (c.Finished())
            return true;
    }
    if (!render.Ending.empty() && matchUnit(c, render.Ending, false) == TUnitMatch::Mismatch)
        return false;
    return c.Finished();
}

namespace {

// A parameter that the walk needs before any field shows it (Zenith's F:D, whose width is D) is
// tried at each of its values, when it has few.
constexpr int64_t MostTriedValues = 64;
constexpr int MostTriedParameters = 2;

std::optional<TParameters> decodeAssuming(const TDefinitionTree &tree, const std::vector<int> &durationsUs, const TParameters &assumed)
{
    TParameters given = assumed;
    try {
        TEvaluator ev(tree);
        for (const TParameterSpec &p : tree.Parameters)
            if (p.Persistent && p.Default)
                ev.Set(p.Name, ev.Evaluate(*p.Default));
        for (const auto &[name, value] : assumed)
            ev.Set(name, value);
        TExtractor extractor(ev, durationsUs, assumed);
        if (!extractor.Run())
            return std::nullopt;
        for (const TKnownBits &k : extractor)
            if (k.Mask != 0)
                given[*k.Name] = static_cast<int64_t>(k.Value);
    } catch (const TEvalError &e) {
        if (e.Unset.empty() || assumed.count(e.Unset) || assumed.size() >= MostTriedParameters)
            return std::nullopt;
        for (const TParameterSpec &p : tree.Parameters) {
            if (p.Name != e.Unset || p.Max - p.Min >= MostTriedValues)
                continue;
            for (int64_t v = p.Min; v <= p.Max; ++v) {
                TParameters more = assumed;
                more[p.Name] = v;
                if (auto found = decodeAssuming(tree, durationsUs, more))
                    return found;
            }
        }
        return std::nullopt;
    }
    const TRenderResult r = Render(tree, given);
    if (!r.Render || !MatchesRender(*r.Render, durationsUs))
        return std::nullopt;
    return ResolveParameters(tree, given).Values;
}

} // namespace

namespace {

// The first mark of a list of items, as a range; Open while no gap has ended it yet.
struct TLead {
    TMarkRange Range;
    bool Open = true;
};

std::optional<TLead> leadOf(const TEvaluator &ev, const std::vector<TItem> &items, TLead lead, const TBitSpec *bitspec);

// A symbol continues the mark with its first flash and ends it with a gap.
std::optional<TLead> leadOfField(const TEvaluator &ev, const TLead &lead, const TBitSpec *bitspec)
{
    if (!bitspec)
        return std::nullopt;
    std::optional<TLead> merged;
    for (const std::vector<TItem> &symbol : bitspec->Symbols) {
        std::optional<TLead> one;
        if (!symbol.empty() && symbol[0].Kind == TItemKind::Gap && lead.Range.HighestUs > 0)
            one = TLead{lead.Range, false};
        else if (symbol.size() >= 2 && symbol[0].Kind == TItemKind::Flash && symbol[0].Duration.Name.empty()
                 && symbol[1].Kind == TItemKind::Gap) {
            const double d = ev.DurationUs(symbol[0].Duration);
            one = TLead{{lead.Range.LowestUs + d, lead.Range.HighestUs + d}, false};
        }
        if (!one)
            return std::nullopt;
        if (!merged)
            merged = one;
        merged->Range.LowestUs = std::min(merged->Range.LowestUs, one->Range.LowestUs);
        merged->Range.HighestUs = std::max(merged->Range.HighestUs, one->Range.HighestUs);
    }
    return merged;
}

std::optional<TLead> leadOf(const TEvaluator &ev, const std::vector<TItem> &items, TLead lead, const TBitSpec *bitspec)
{
    for (const TItem &it : items) {
        if (!lead.Open)
            return lead;
        switch (it.Kind) {
        case TItemKind::Flash:
            if (!it.Duration.Name.empty())
                return std::nullopt;
            lead.Range.LowestUs += ev.DurationUs(it.Duration);
            lead.Range.HighestUs += ev.DurationUs(it.Duration);
            break;
        case TItemKind::Gap:
        case TItemKind::Extent:
            if (lead.Range.HighestUs > 0)
                lead.Open = false; // a leading gap is not in a capture
            break;
        case TItemKind::Assignment:
            break;
        case TItemKind::BitField: {
            const auto next = leadOfField(ev, lead, bitspec);
            if (!next)
                return std::nullopt;
            lead = *next;
            break;
        }
        case TItemKind::Stream: {
            const TStream &s = *it.Stream;
            // A stream that may be sent no copy starts the capture only when nothing came before:
            // then the code is its repeat.
            if ((s.Repeat == TRepeat::ZeroOrMore && lead.Range.HighestUs > 0) || (s.Repeat == TRepeat::Exactly && s.Count == 0))
                return std::nullopt;
            const auto inner = leadOf(ev, s.Items, lead, s.BitSpec ? s.BitSpec.get() : bitspec);
            if (!inner)
                return std::nullopt;
            lead = *inner;
            break;
        }
        case TItemKind::Variation:
            for (const std::vector<TItem> &alternative : it.Alternatives)
                for (const TItem &a : alternative)
                    if (a.Kind != TItemKind::Assignment)
                        return std::nullopt;
            break;
        }
    }
    return lead;
}

} // namespace

std::optional<TMarkRange> FirstMarkRange(const TDefinitionTree &tree)
{
    try {
        const TEvaluator ev(tree);
        const auto lead = leadOf(ev, tree.Body.Items, TLead{}, tree.Body.BitSpec.get());
        if (!lead || lead->Range.HighestUs <= 0)
            return std::nullopt;
        return lead->Range;
    } catch (const TEvalError &) {
        return std::nullopt;
    }
}

bool MayStartWith(const TMarkRange &range, int firstMarkUs)
{
    return firstMarkUs >= range.LowestUs - tolerance(range.LowestUs)
        && firstMarkUs <= range.HighestUs + tolerance(range.HighestUs) + MostMarkStretchUs;
}

std::optional<TParameters> Decode(const TDefinitionTree &tree, const std::vector<int> &durationsUs)
{
    if (durationsUs.empty())
        return std::nullopt;
    return decodeAssuming(tree, durationsUs, {});
}

} // namespace irp
