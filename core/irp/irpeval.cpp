/*
 * Evaluates IRP expressions, bit fields and durations against a list of values set by Set and
 * against the tree's definitions. Get looks in the set values first and only then evaluates a
 * matching definition; a depth counter is raised for each definition it enters, and TEvalError is
 * thrown past 64 levels. Evaluate walks the expression tree recursively and does arithmetic on
 * unsigned 64-bit values so that overflow wraps instead of being undefined. CanEvaluate makes the
 * same walk without computing anything, to check that every name can be reached. DurationUs
 * converts to µs with the carrier period and unit, both fixed in the constructor.
 */
#include "core/irp/irpeval.h"

#include <QCoreApplication>

#include <bit>

namespace irp {
namespace {

// Definitions that refer to each other more deeply than this refer to themselves.
constexpr int MostDepth = 64;


// Width 64 is handled apart because shifting a 64-bit 1 by 64 is undefined; width 8 gives 0xFF.
uint64_t mask(int width)
{
    return width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
}

// A shift of 64 or more gives 0 instead of undefined behaviour; a shift of zero or less leaves the
// value as it is.
uint64_t shiftRight(uint64_t value, int64_t by)
{
    return by >= 64 ? 0 : by <= 0 ? value : value >> by;
}

// Mirrors the low width bits: 0b0011 with width 4 becomes 0b1100; bits above width are dropped.
uint64_t reverseBits(uint64_t value, int width)
{
    uint64_t out = 0;
    for (int i = 0; i < width; ++i)
        out |= ((value >> i) & 1) << (width - 1 - i);
    return out;
}

// A negative exponent has no integer result except for base 1, so anything else gives 0. Otherwise
// it squares and multiplies with wrapping: 3**5 is e=101b, result 3, b 9, then b 81, then result
// 3*81=243.
int64_t power(int64_t base, int64_t exponent)
{
    if (exponent < 0)
        return base == 1 ? 1 : 0;
    uint64_t result = 1, b = static_cast<uint64_t>(base);
    for (uint64_t e = static_cast<uint64_t>(exponent); e != 0; e >>= 1) {
        if (e & 1)
            result *= b;
        b *= b;
    }
    return static_cast<int64_t>(result);
}

} // namespace

// Looks only at the set values, never at definitions.
bool TEvaluator::Has(std::string_view name) const
{
    for (const auto &[n, v] : Values_)
        if (n == name)
            return true;
    return false;
}

// A set value shadows a definition with the same name.
int64_t TEvaluator::Get(std::string_view name) const
{
    for (const auto &[n, v] : Values_)
        if (n == name)
            return v;
    for (const TDefinition &d : Tree_.Definitions) {
        if (d.Name != name)
            continue;
        // The guard lowers Depth_ on every exit, including a throw, so a caught error leaves the
        // counter balanced.
        struct TDepth {
            int &Depth;
            ~TDepth() { --Depth; }
        } depth{++Depth_};
        // Definitions that loop, such as A=B and B=A, keep raising the depth until it reaches 65,
        // then this throws.
        if (Depth_ > MostDepth)
            throw TEvalError{QCoreApplication::translate("Irp", "定义 %1 引用了自身").arg(QString::fromStdString(d.Name))};
        return Evaluate(*d.Value);
    }
    throw TEvalError{QCoreApplication::translate("Irp", "名称 %1 没有值").arg(QString::fromUtf8(name.data(), int(name.size()))),
                     std::string(name)};
}

// Overwrites an existing entry, so each name appears only once in Values_.
void TEvaluator::Set(std::string_view name, int64_t value)
{
    for (auto &[n, v] : Values_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    Values_.emplace_back(name, value);
}

int TEvaluator::FieldWidth(const TBitField &f) const
{
    const int64_t width = Evaluate(*f.Width);
    // Keeping widths within 0..64 keeps mask and reverseBits defined.
    if (width < 0 || width > 64)
        throw TEvalError{QCoreApplication::translate("Irp", "位字段宽度 %1 不在 0 到 64 之间").arg(width)};
    return static_cast<int>(width);
}

uint64_t TEvaluator::FieldValue(const TBitField &f) const
{
    // The steps run in a fixed order: complement, shift, cut to width, then reverse. With F=0x12,
    // ~F:8 gives 0xED. F:-4 with F=0b0011 gives 0b1100.
    uint64_t value = static_cast<uint64_t>(Evaluate(*f.Value));
    if (f.Complement)
        value = ~value;
    if (f.Shift) {
        const int64_t shift = Evaluate(*f.Shift);
        if (shift < 0)
            throw TEvalError{QCoreApplication::translate("Irp", "位字段移位 %1 为负").arg(shift)};
        value = shiftRight(value, shift);
    }
    // A field with no width (F::s) returns the shifted value without cutting it.
    if (!f.Width)
        return value;
    const int width = FieldWidth(f);
    value &= mask(width);
    return f.Reverse ? reverseBits(value, width) : value;
}

int64_t TEvaluator::Evaluate(const TExpr &e) const
{
    const auto u = [](int64_t v) { return static_cast<uint64_t>(v); };
    const auto s = [](uint64_t v) { return static_cast<int64_t>(v); };
    // Conditional, && and || evaluate only the operands they need, so an unset name on the branch
    // that is not taken does not throw.
    switch (e.Op) {
    case TOp::Number:
        return e.Number;
    case TOp::Name:
        return Get(e.Name);
    case TOp::BitField:
        return s(FieldValue(*e.Field));
    case TOp::Negate:
        return s(0 - u(Evaluate(*e.A)));
    case TOp::Complement:
        return ~Evaluate(*e.A);
    case TOp::Not:
        return Evaluate(*e.A) == 0;
    case TOp::BitCount:
        return std::popcount(u(Evaluate(*e.A)));
    case TOp::Conditional:
        return Evaluate(*e.A) != 0 ? Evaluate(*e.B) : Evaluate(*e.C);
    case TOp::LogicalAnd:
        return Evaluate(*e.A) != 0 && Evaluate(*e.B) != 0;
    case TOp::LogicalOr:
        return Evaluate(*e.A) != 0 || Evaluate(*e.B) != 0;
    default:
        break;
    }
    // Every remaining operator is binary, and both of its operands are evaluated.
    const int64_t a = Evaluate(*e.A);
    const int64_t b = Evaluate(*e.B);
    switch (e.Op) {
    case TOp::Power:
        return power(a, b);
    case TOp::Multiply:
        return s(u(a) * u(b));
    case TOp::Divide:
    case TOp::Modulo:
        if (b == 0)
            throw TEvalError{QCoreApplication::translate("Irp", "除以零")};
        // Signed INT64_MIN / -1 would overflow, so division becomes wrapping negation and modulo
        // becomes 0.
        if (b == -1)
            return e.Op == TOp::Divide ? s(0 - u(a)) : 0;
        return e.Op == TOp::Divide ? a / b : a % b;
    case TOp::Add:
        return s(u(a) + u(b));
    case TOp::Subtract:
        return s(u(a) - u(b));
    case TOp::ShiftLeft:
        return b >= 64 || b < 0 ? 0 : s(u(a) << b);
    case TOp::ShiftRight:
        // Right shift keeps the sign. A count outside 0..63 fills with the sign: -1 for a negative
        // value, 0 otherwise.
        return b >= 64 || b < 0 ? (a < 0 ? -1 : 0) : a >> b;
    case TOp::Less:
        return a < b;
    case TOp::Greater:
        return a > b;
    case TOp::LessEqual:
        return a <= b;
    case TOp::GreaterEqual:
        return a >= b;
    case TOp::Equal:
        return a == b;
    case TOp::NotEqual:
        return a != b;
    case TOp::BitAnd:
        return a & b;
    case TOp::BitXor:
        return a ^ b;
    case TOp::BitOr:
        return a | b;
    default:
        return 0;
    }
}

// Checks every branch of a conditional, not just the one that would be taken. Past the depth limit
// it returns false instead of throwing.
bool TEvaluator::CanEvaluate(const TExpr &e) const
{
    if (e.Op == TOp::Name) {
        if (Has(e.Name))
            return true;
        if (Depth_ > MostDepth)
            return false;
        for (const TDefinition &d : Tree_.Definitions) {
            if (d.Name != e.Name)
                continue;
            ++Depth_;
            const bool can = CanEvaluate(*d.Value);
            --Depth_;
            return can;
        }
        return false;
    }
    if (e.Op == TOp::BitField)
        return CanEvaluate(*e.Field->Value) && (!e.Field->Width || CanEvaluate(*e.Field->Width))
            && (!e.Field->Shift || CanEvaluate(*e.Field->Shift));
    // A number has no operands and is always evaluable.
    return (!e.A || CanEvaluate(*e.A)) && (!e.B || CanEvaluate(*e.B)) && (!e.C || CanEvaluate(*e.C));
}

// PeriodUs_ is declared before UnitUs_, so it is already set when UnitUs_ uses it. A carrier of 0
// or less counts as 38000 Hz (26.3 µs). A unit of 10p at that carrier is 263 µs.
TEvaluator::TEvaluator(const TDefinitionTree &tree)
    : Tree_(tree), PeriodUs_(1e6 / (tree.General.CarrierHz > 0 ? tree.General.CarrierHz : 38000)),
      UnitUs_(tree.General.UnitInPeriods ? tree.General.UnitUs * PeriodUs_ : tree.General.UnitUs)
{
}

double TEvaluator::DurationUs(const TDuration &d) const
{
    // A named duration takes that name's value and then is scaled by its unit just like a number.
    const double number = d.Name.empty() ? d.Number : static_cast<double>(Get(d.Name));
    switch (d.Unit) {
    case TTimeUnit::Micro:
        return number;
    case TTimeUnit::Milli:
        return number * 1000;
    case TTimeUnit::Periods:
        return number * PeriodUs_;
    case TTimeUnit::Units:
        break;
    }
    // Units: a 2 at a 564 µs unit is 1128 µs.
    return number * UnitUs_;
}

} // namespace irp
