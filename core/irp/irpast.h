#pragma once
// A protocol definition in IRP notation as the parser leaves it: the general part, the top
// bitspec and stream, the definitions and the parameter list. Immutable once parsed, so one
// definition serves every thread at once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace irp {

struct TExpr;
using TExprPtr = std::shared_ptr<const TExpr>;

// X:w:s, ~X:w:s, X:-w:s; Width null for the infinite field X::s (expressions only).
struct TBitField {
    bool Complement = false;
    bool Reverse = false;
    TExprPtr Value;
    TExprPtr Width;
    TExprPtr Shift; // null: 0
};

enum class TOp {
    Number, Name, BitField,
    Negate, Complement, Not, BitCount,
    Power, Multiply, Divide, Modulo, Add, Subtract, ShiftLeft, ShiftRight,
    Less, Greater, LessEqual, GreaterEqual, Equal, NotEqual,
    BitAnd, BitXor, BitOr, LogicalAnd, LogicalOr, Conditional,
};

struct TExpr {
    TOp Op = TOp::Number;
    int64_t Number = 0;
    std::string Name;
    TExprPtr A, B, C;
    std::shared_ptr<const TBitField> Field;
};

enum class TTimeUnit { Units, Micro, Milli, Periods };

// A flash's, gap's or extent's length: a number or a name's value, times its unit.
struct TDuration {
    double Number = 0;
    std::string Name; // empty: Number
    TTimeUnit Unit = TTimeUnit::Units;
};

struct TStream;
struct TBitSpec;

enum class TItemKind { Flash, Gap, Extent, BitField, Assignment, Stream, Variation };

struct TItem {
    TItemKind Kind = TItemKind::Flash;
    TDuration Duration;                            // Flash, Gap, Extent
    TBitField Field;                               // BitField
    std::string Target;                            // Assignment
    TExprPtr Value;                                // Assignment
    std::shared_ptr<const TStream> Stream;         // Stream
    std::vector<std::vector<TItem>> Alternatives;  // Variation: intro, repeat, ending
};

enum class TRepeat { Once, ZeroOrMore, OneOrMore, Exactly, AtLeast };

struct TStream {
    std::shared_ptr<const TBitSpec> BitSpec; // null: the enclosing stream's
    std::vector<TItem> Items;
    TRepeat Repeat = TRepeat::Once;
    int Count = 1; // Exactly and AtLeast

    // The copies sent in any case; a stream marked to repeat sends them before its repeat.
    int LeastCopies() const
    {
        return Repeat == TRepeat::ZeroOrMore ? 0 : Repeat == TRepeat::OneOrMore || Repeat == TRepeat::Once ? 1 : Count;
    }
    bool MarkedToRepeat() const
    {
        return Repeat == TRepeat::ZeroOrMore || Repeat == TRepeat::OneOrMore || Repeat == TRepeat::AtLeast;
    }
};

// Two, four, eight ... symbols; a symbol stands for log2(count) bits.
struct TBitSpec {
    std::vector<std::vector<TItem>> Symbols;
    int BitsPerSymbol = 1;
};

struct TGeneralSpec {
    double CarrierHz = 38000;
    double UnitUs = 1;
    bool UnitInPeriods = false;
    bool MsbFirst = false;
    int DutyPercent = -1; // -1: not given
};

struct TDefinition {
    std::string Name;
    TExprPtr Value;
};

struct TParameterSpec {
    std::string Name;
    bool Persistent = false;
    int64_t Min = 0;
    int64_t Max = 0;
    TExprPtr Default; // null: none
};

struct TDefinitionTree {
    TGeneralSpec General;
    TStream Body;
    std::vector<TDefinition> Definitions;
    std::vector<TParameterSpec> Parameters;
};

} // namespace irp
