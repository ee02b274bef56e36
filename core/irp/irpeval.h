#pragma once
// The values a protocol's names have while it is rendered or decoded, and the arithmetic of the
// notation on them. Everything is 64-bit two's complement that wraps, as the notation's reference
// arithmetic does; what has no value (division by zero, a name nobody set, a definition that
// refers to itself) throws TEvalError, which the renderer and the decoder turn into a message.
#include "core/irp/irpast.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace irp {

struct TEvalError {
    explicit TEvalError(QString message, std::string unset = {}) : Message(std::move(message)), Unset(std::move(unset)) {}
    QString Message;
    std::string Unset; // the name that had no value, when that was the fault
};

class TEvaluator {
public:
    explicit TEvaluator(const TDefinitionTree &tree);

    const TDefinitionTree &Tree() const { return Tree_; }

    // A parameter's or an assigned name's value; definitions are read only when no value is set.
    // Set keeps the name as a view: it must outlive the evaluator (the definition's own names, or
    // the caller's parameters), which spares an allocation per name on the decoder's hot path.
    bool Has(std::string_view name) const;
    int64_t Get(std::string_view name) const;
    void Set(std::string_view name, int64_t value);
    const std::vector<std::pair<std::string_view, int64_t>> &Values() const { return Values_; }

    int64_t Evaluate(const TExpr &e) const;
    // Whether every name the expression reads has a value (through definitions too).
    bool CanEvaluate(const TExpr &e) const;
    // The field's value as its bits are sent, lowest first: complemented, cut and, with Reverse,
    // mirrored within its width.
    uint64_t FieldValue(const TBitField &f) const;
    int FieldWidth(const TBitField &f) const; // 0..64
    // A flash's, gap's or extent's length in µs.
    double DurationUs(const TDuration &d) const;

private:
    const TDefinitionTree &Tree_;
    double PeriodUs_; // of the carrier, 38 kHz when there is none
    double UnitUs_;
    std::vector<std::pair<std::string_view, int64_t>> Values_;
    mutable int Depth_ = 0;
};

} // namespace irp
