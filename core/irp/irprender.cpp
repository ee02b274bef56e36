/*
 * Walks a parsed protocol's body with an evaluator and writes signed microsecond durations into
 * three sections: intro, repeat and ending. Render first checks the parameters with
 * ResolveParameters, seeds a fresh evaluator with the result and runs a TRenderer. It then rounds
 * each section and reports the persistent parameters as the body's assignments left them. Bits of
 * fields queue in Pending_ until they fill a symbol of the innermost bitspec, and that symbol's
 * own items are read against the next bitspec out. Caps on the number of durations and on the
 * total time turn runaway definitions into a TEvalError.
 */
#include "core/irp/irprender.h"

#include "core/irp/irpeval.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <deque>

namespace irp {
namespace {

// More than any remote sends for one press: a definition that repeats itself into millions of
// durations is refused instead of filling the memory.
constexpr std::size_t MostDurations = 100000;
// And longer than any press, which keeps every joined duration an int.
constexpr double MostTotalUs = 1e9;


QString qs(const std::string &s)
{
    return QString::fromStdString(s);
}

// The bit bitspec that reads a stream's fields, and the one around it that reads its symbols' fields.
struct TSpecLink {
    const TBitSpec *Bits;
    // Null at the outermost bitspec, so a bit field inside a top-level symbol's items raises the
    // "no bitspec" error.
    const TSpecLink *Outer;
};

class TRenderer {
public:
    explicit TRenderer(TEvaluator &evaluator) : Ev_(evaluator)
    {
        // Room for a common frame, so that a render grows no section by doubling.
        Out_[0].reserve(128);
    }

    void Run(const TStream &body)
    {
        stream(body, nullptr);
        // Bits left over after the whole body fill no symbol and are refused, not dropped.
        noBitsLeft();
    }

    // Rounding happens only here, after joining, so two joined 562.4 µs gaps give 1125 rather than
    // 562 + 562 = 1124.
    std::vector<int> Section(int i) const
    {
        std::vector<int> out;
        out.reserve(Out_[i].size());
        for (double d : Out_[i])
            out.push_back(static_cast<int>(std::lround(d)));
        return out;
    }

private:
    void put(double us)
    {
        // A zero duration would break the alternation of signs without sending anything, so it is
        // skipped and not counted.
        if (us == 0)
            return;
        std::vector<double> &s = Out_[Section_];
        // A duration of the sign the section ends with lengthens that entry. Only a new entry
        // counts toward MostDurations, and Count_ spans all three sections.
        if (!s.empty() && (s.back() > 0) == (us > 0)) {
            s.back() += us;
        } else {
            if (++Count_ > MostDurations)
                throw TEvalError{QCoreApplication::translate("Irp", "信号超过 %1 个时长").arg(MostDurations)};
            s.push_back(us);
        }
        // Total_ adds absolute lengths over all sections and also serves as the clock from which
        // extents are measured.
        Total_ += std::fabs(us);
        if (Total_ > MostTotalUs)
            throw TEvalError{QCoreApplication::translate("Irp", "信号超过 %1 秒").arg(MostTotalUs / 1e6)};
    }

    double length(const TDuration &d)
    {
        const double us = Ev_.DurationUs(d);
        // The negated comparison also rejects NaN.
        if (!(us >= 0) || us > 1e8)
            throw TEvalError{QCoreApplication::translate("Irp", "时长 %1 微秒不在 0 到 100 秒之间").arg(us)};
        return us;
    }

    void stream(const TStream &s, const TSpecLink *link)
    {
        const TSpecLink own{s.BitSpec.get(), link};
        // A stream with its own bitspec chains it inside the enclosing one; a stream without one
        // reads its fields with the enclosing link.
        const TSpecLink *l = s.BitSpec ? &own : link;
        const auto once = [&] {
            // Each copy measures its extents from its own start.
            double origin = Total_;
            items(s.Items, origin, l);
        };
        for (int i = 0; i < s.LeastCopies(); ++i)
            once();
        // Only the first stream marked to repeat is the repeat; another one is sent its least.
        if (!s.MarkedToRepeat() || RepeatSeen_ || Section_ != 0)
            return;
        RepeatSeen_ = true;
        Section_ = 1;
        once();
        // Section_ stays 2 after return, so every item after the repeated stream, at any level,
        // lands in the ending.
        Section_ = 2;
        // A variation with a third alternative makes the release one more copy with that one.
        if (hasEnding(s.Items))
            once();
    }

    static bool hasEnding(const std::vector<TItem> &list)
    {
        // Recurses through nested streams but not into a variation's alternatives.
        for (const TItem &it : list)
            if ((it.Kind == TItemKind::Variation && it.Alternatives.size() == 3)
                || (it.Kind == TItemKind::Stream && hasEnding(it.Stream->Items)))
                return true;
        return false;
    }

    void items(const std::vector<TItem> &list, double &origin, const TSpecLink *link)
    {
        for (const TItem &it : list) {
            // A field's bits must complete their last symbol before any duration, stream or
            // variation. Assignments may sit between fields.
            if (it.Kind != TItemKind::BitField && it.Kind != TItemKind::Assignment)
                noBitsLeft();
            switch (it.Kind) {
            case TItemKind::Flash:
                put(length(it.Duration));
                break;
            case TItemKind::Gap:
                put(-length(it.Duration));
                break;
            case TItemKind::Extent: {
                // With an extent of 108000 µs and 67500 µs sent since origin, the gap is 40500 µs.
                // Resetting origin makes the next extent count from here.
                const double gap = length(it.Duration) - (Total_ - origin);
                if (gap < 0)
                    throw TEvalError{QCoreApplication::translate("Irp", "帧长 %1 微秒超过了它的总长 %2 微秒")
                                         .arg(std::lround(Total_ - origin))
                                         .arg(std::lround(length(it.Duration)))};
                put(-gap);
                origin = Total_;
                break;
            }
            case TItemKind::BitField:
                field(it.Field, origin, link);
                break;
            case TItemKind::Assignment:
                Ev_.Set(it.Target, Ev_.Evaluate(*it.Value));
                break;
            case TItemKind::Stream:
                stream(*it.Stream, link);
                break;
            case TItemKind::Variation:
                // The section picks the alternative: the first in the intro, the second in the
                // repeat, the third in the ending. A variation without that many alternatives
                // sends nothing there.
                if (static_cast<std::size_t>(Section_) < it.Alternatives.size())
                    items(it.Alternatives[Section_], origin, link);
                break;
            }
        }
    }

    void field(const TBitField &f, double &origin, const TSpecLink *link)
    {
        if (!link)
            throw TEvalError{QCoreApplication::translate("Irp", "位字段之前没有位规格")};
        if (!f.Width)
            throw TEvalError{QCoreApplication::translate("Irp", "无限位字段只能用在表达式里")};
        const TBitSpec &bitspec = *link->Bits;
        const int width = Ev_.FieldWidth(f);
        const uint64_t value = Ev_.FieldValue(f);
        // One flag orders both the bits taken from a field and the bits assembled into a symbol.
        const bool msb = Ev_.Tree().General.MsbFirst;
        for (int i = 0; i < width; ++i)
            Pending_.push_back(static_cast<uint8_t>((value >> (msb ? width - 1 - i : i)) & 1));
        // Fields follow each other into one stream of bits: with two bits a symbol, "T:1,F:7"
        // sends four symbols.
        const int k = bitspec.BitsPerSymbol;
        while (Pending_.size() >= static_cast<std::size_t>(k)) {
            uint64_t symbol = 0;
            for (int j = 0; j < k; ++j)
                symbol |= uint64_t(Pending_[j]) << (msb ? k - 1 - j : j);
            // The symbol's own items start without pending bits; the rest waits in a buffer of
            // this depth, kept from symbol to symbol so that a frame's bits allocate nothing.
            if (Saved_.size() <= Depth_)
                Saved_.emplace_back();
            std::vector<uint8_t> &rest = Saved_[Depth_];
            // A symbol's items may hold fields of the outer bitspec that use Pending_ themselves.
            // The unsent bits are parked per depth and swapped back once those items return.
            rest.assign(Pending_.begin() + k, Pending_.end());
            Pending_.clear();
            ++Depth_;
            items(bitspec.Symbols[symbol], origin, link->Outer);
            --Depth_;
            Pending_.swap(rest);
        }
    }

    void noBitsLeft() const
    {
        if (!Pending_.empty())
            throw TEvalError{QCoreApplication::translate("Irp", "位字段剩下 %1 位，不足一个符号").arg(Pending_.size())};
    }

    TEvaluator &Ev_;
    // Indexed by Section_: 0 intro, 1 repeat, 2 ending.
    std::vector<double> Out_[3];
    int Section_ = 0;
    bool RepeatSeen_ = false;
    double Total_ = 0;
    std::size_t Count_ = 0;
    std::vector<uint8_t> Pending_; // bits of fields not yet sent as a symbol
    std::deque<std::vector<uint8_t>> Saved_; // by depth; a deque keeps them in place as it grows
    std::size_t Depth_ = 0;
};

} // namespace

std::vector<int> TRender::OnePress() const
{
    // An empty intro means the press starts with one copy of the repeat. The ending is joined so
    // that meeting durations of one sign merge.
    std::vector<int> out = Intro;
    if (out.empty())
        out = Repeat;
    AppendSigned(out, Ending);
    return out;
}

void AppendSigned(std::vector<int> &a, const std::vector<int> &b)
{
    for (int d : b) {
        // When a ends with +500 and b starts with +300, they become one +800.
        if (!a.empty() && (a.back() > 0) == (d > 0))
            a.back() += d;
        else
            a.push_back(d);
    }
}

TResolved ResolveParameters(const TDefinitionTree &tree, const TParameters &given)
{
    TResolved r;
    for (const auto &[name, value] : given) {
        bool known = false;
        // Every given name is checked before anything is evaluated. The message lists all the
        // protocol's parameter names.
        for (const TParameterSpec &p : tree.Parameters)
            known = known || p.Name == name;
        if (!known) {
            QStringList names;
            for (const TParameterSpec &p : tree.Parameters)
                names << qs(p.Name);
            r.Error = QCoreApplication::translate("Irp", "没有参数 %1（参数：%2）").arg(qs(name), names.join(QLatin1Char(' ')));
            return r;
        }
    }
    TEvaluator ev(tree);
    // Given values go in first so that defaults can refer to them. Defaults are then evaluated in
    // declaration order, and any evaluation error becomes the message.
    for (const auto &[name, value] : given)
        ev.Set(name, value);
    try {
        for (const TParameterSpec &p : tree.Parameters) {
            if (!ev.Has(p.Name)) {
                if (!p.Default) {
                    r.Error = QCoreApplication::translate("Irp", "缺少参数 %1（%2..%3）").arg(qs(p.Name)).arg(p.Min).arg(p.Max);
                    return r;
                }
                ev.Set(p.Name, ev.Evaluate(*p.Default));
            }
            // The range check applies to defaulted values as well as given ones.
            const int64_t v = ev.Get(p.Name);
            if (v < p.Min || v > p.Max) {
                r.Error = QCoreApplication::translate("Irp", "参数 %1 = %2 超出范围 %3..%4").arg(qs(p.Name)).arg(v).arg(p.Min).arg(p.Max);
                return r;
            }
        }
    } catch (const TEvalError &e) {
        r.Error = e.Message;
        return r;
    }
    for (const auto &[name, value] : ev.Values())
        r.Values[std::string(name)] = value;
    return r;
}

TRenderResult Render(const TDefinitionTree &tree, const TParameters &parameters)
{
    TRenderResult result;
    TResolved resolved = ResolveParameters(tree, parameters);
    if (!resolved.Error.isEmpty()) {
        result.Error = resolved.Error;
        return result;
    }
    // The render starts from the resolved values alone, with no state left from resolving.
    TEvaluator ev(tree);
    for (const auto &[name, value] : resolved.Values)
        ev.Set(name, value);
    TRenderer renderer(ev);
    try {
        renderer.Run(tree.Body);
    } catch (const TEvalError &e) {
        result.Error = e.Message;
        return result;
    }
    TRender r;
    r.CarrierHz = static_cast<int>(std::lround(tree.General.CarrierHz));
    r.DutyPercent = tree.General.DutyPercent;
    r.Intro = renderer.Section(0);
    r.Repeat = renderer.Section(1);
    r.Ending = renderer.Section(2);
    result.Render = std::move(r);
    // Read after the run, so a toggle the body reassigns comes back with its new value.
    for (const TParameterSpec &p : tree.Parameters)
        if (p.Persistent)
            result.Next[p.Name] = ev.Get(p.Name);
    return result;
}

} // namespace irp
