/*
 * Parses IRP text by recursive descent. TParser holds the text and a cursor, skips whitespace
 * before each token, and reports an error by throwing TFail with the cursor and a description of
 * what was expected. Only ParseIrp and the backtracking in bitFieldInParentheses catch it.
 * protocol reads the parts in a fixed order: general spec, optional bitspec, stream, definition
 * blocks, parameter specs, and then requires the end of the text. Expressions go down from
 * conditional through the binary levels to multiplicative, power, unary and a field or primary.
 * TDepth limits nesting in streams, conditionals and unary operators to 64.
 */
#include "core/irp/irpparser.h"

#include <QCoreApplication>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace irp {
namespace {

// Position is 0-based here; ParseIrp adds 1 when it reports it.
struct TFail {
    std::size_t Position;
    QString Expected;
};


bool isNameStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

TExprPtr makeNumber(int64_t value)
{
    auto e = std::make_shared<TExpr>();
    e->Op = TOp::Number;
    e->Number = value;
    return e;
}

// Operands that are not used stay null, which marks them as absent for tree walkers.
TExprPtr makeOp(TOp op, TExprPtr a, TExprPtr b = nullptr, TExprPtr c = nullptr)
{
    auto e = std::make_shared<TExpr>();
    e->Op = op;
    e->A = std::move(a);
    e->B = std::move(b);
    e->C = std::move(c);
    return e;
}

class TParser {
public:
    explicit TParser(std::string_view text) : text_(text) {}

    // The top-level bitspec is read before the stream and attached afterwards, because stream()
    // returns a new TStream. There may be several definition blocks; all of them go into one list.
    TDefinitionTree protocol()
    {
        TDefinitionTree tree;
        expect('{');
        generalSpec(tree.General);
        skip();
        std::shared_ptr<const TBitSpec> bits;
        if (peek() == '<')
            bits = bitSpec();
        tree.Body = stream();
        tree.Body.BitSpec = bits;
        while (at('{'))
            definitions(tree.Definitions);
        if (at('['))
            parameterSpecs(tree.Parameters);
        skip();
        // Anything left over, even one character, makes the whole text fail.
        if (pos_ != text_.size())
            fail(QCoreApplication::translate("Irp", "定义的结尾"));
        return tree;
    }

private:
    [[noreturn]] void fail(const QString &expected) const { throw TFail{pos_, expected}; }
    // Moves the cursor back so the error points at the start of the value that was refused, not at
    // its end.
    [[noreturn]] void failAt(std::size_t position, const QString &expected)
    {
        pos_ = position;
        fail(expected);
    }

    // Beyond any duration, count or carrier a remote uses; keeps every conversion to an integer
    // defined.
    static constexpr double MostNumber = 1e9;
    static constexpr double MostCarrierKHz = 10000;

    void skip()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Returns '\0' at the end of the text, so a comparison with any real token fails there.
    char peek()
    {
        skip();
        return pos_ < text_.size() ? text_[pos_] : '\0';
    }

    // Does not skip whitespace; the offset is taken from the raw cursor.
    char peekAt(std::size_t offset) const
    {
        return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0';
    }

    bool at(char c) { return peek() == c; }

    bool accept(char c)
    {
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }

    // Compares the raw text directly after whitespace; the token must match in full.
    bool accept(std::string_view token)
    {
        skip();
        if (text_.substr(pos_, token.size()) != token)
            return false;
        pos_ += token.size();
        return true;
    }

    void expect(char c)
    {
        if (!accept(c))
            fail(QStringLiteral("“%1”").arg(QLatin1Char(c)));
    }

    // Returns an owned copy, so the tree does not depend on the lifetime of text_.
    std::string name()
    {
        skip();
        if (pos_ >= text_.size() || !isNameStart(text_[pos_]))
            fail(QCoreApplication::translate("Irp", "名称"));
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_]))
            ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    bool nameNext() { return isNameStart(peek()); }
    // ".5" also counts as the start of a number.
    bool numberNext() { return std::isdigit(static_cast<unsigned char>(peek())) || (peek() == '.' && std::isdigit(static_cast<unsigned char>(peekAt(1)))); }

    // Decimal, 0x hexadecimal or 0b binary.
    int64_t integer()
    {
        // Integers have no sign; a minus is read as a unary operator or as a gap.
        skip();
        if (!std::isdigit(static_cast<unsigned char>(peekAt(0))))
            fail(QCoreApplication::translate("Irp", "数字"));
        int base = 10;
        // A base prefix is taken only when a valid digit follows it, so "0x" alone reads as 0 and
        // leaves "x" unread.
        if (peekAt(0) == '0' && (peekAt(1) == 'x' || peekAt(1) == 'X') && std::isxdigit(static_cast<unsigned char>(peekAt(2))))
            base = 16, pos_ += 2;
        else if (peekAt(0) == '0' && (peekAt(1) == 'b' || peekAt(1) == 'B') && (peekAt(2) == '0' || peekAt(2) == '1'))
            base = 2, pos_ += 2;
        uint64_t value = 0;
        const std::size_t start = pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            int digit;
            if (std::isdigit(static_cast<unsigned char>(c)))
                digit = c - '0';
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            else
                break;
            // A digit outside the base ends the number: "0b102" reads 0b10 and leaves "2".
            if (digit >= base)
                break;
            // Checks before multiplying that value*base+digit still fits in uint64; if not, the
            // cursor goes back and the number is refused.
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) {
                pos_ = start;
                fail(QCoreApplication::translate("Irp", "不超过 64 位的数字"));
            }
            value = value * base + digit;
            ++pos_;
        }
        // Values above INT64_MAX wrap when cast: 0xFFFFFFFFFFFFFFFF becomes -1.
        return static_cast<int64_t>(value);
    }

    double decimal()
    {
        skip();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])))
                ++pos_;
        }
        // "5." is accepted; a lone "." is not.
        if (pos_ == start || (pos_ == start + 1 && text_[start] == '.')) {
            pos_ = start;
            fail(QCoreApplication::translate("Irp", "数字"));
        }
        const double value = std::strtod(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr);
        // Anything above 1e9, such as "1000000001", is refused at the number's start.
        if (!(value <= MostNumber)) {
            pos_ = start;
            fail(QCoreApplication::translate("Irp", "不超过 10 亿的数"));
        }
        return value;
    }

    // A unit letter right after a number, not the start of a name.
    bool suffix(char letter)
    {
        // "564u" takes the unit, but "5ms" does not, because 'm' is followed by a name character.
        if (peekAt(0) == letter && !isNameChar(peekAt(1))) {
            ++pos_;
            return true;
        }
        return false;
    }

    // "{}" leaves every default as it is. Items may come in any order, separated by commas.
    void generalSpec(TGeneralSpec &general)
    {
        if (accept('}'))
            return;
        do {
            skip();
            if (accept("msb"))
                general.MsbFirst = true;
            else if (accept("lsb"))
                general.MsbFirst = false;
            else {
                const std::size_t start = pos_;
                const double value = decimal();
                // "38.4k" is 38400 Hz. "%" sets the duty cycle, truncated to an integer. Any other
                // number is the unit in µs, or in carrier periods with "p".
                if (suffix('k')) {
                    if (value > MostCarrierKHz)
                        failAt(start, QCoreApplication::translate("Irp", "不超过 10000k 的载波"));
                    general.CarrierHz = value * 1000;
                } else if (peekAt(0) == '%') {
                    if (value > 100)
                        failAt(start, QCoreApplication::translate("Irp", "0 到 100 之间的占空比"));
                    ++pos_;
                    general.DutyPercent = static_cast<int>(value);
                } else {
                    general.UnitInPeriods = suffix('p');
                    if (!general.UnitInPeriods)
                        suffix('u');
                    general.UnitUs = value;
                }
            }
        } while (accept(','));
        expect('}');
    }

    std::shared_ptr<const TBitSpec> bitSpec()
    {
        const std::size_t start = pos_;
        expect('<');
        auto bitspec = std::make_shared<TBitSpec>();
        do
            bitspec->Symbols.push_back(bareStream('|', '>'));
        while (accept('|'));
        expect('>');
        const std::size_t n = bitspec->Symbols.size();
        // The symbol count must be a power of two, 2 or more; 3 is refused at the '<'.
        if (n < 2 || (n & (n - 1)) != 0) {
            pos_ = start;
            fail(QCoreApplication::translate("Irp", "2、4、8 或 16 个符号的位规格"));
        }
        bitspec->BitsPerSymbol = 0;
        // BitsPerSymbol is log2 of the count: 4 symbols give 2.
        while ((std::size_t(1) << bitspec->BitsPerSymbol) < n)
            ++bitspec->BitsPerSymbol;
        return bitspec;
    }

    TStream stream()
    {
        const TDepth depth(*this);
        expect('(');
        TStream s;
        s.Items = bareStream(')', ')');
        expect(')');
        skip();
        // "*", "+", "3" and "3+" each give a different repeat. "3+" is AtLeast with Count 3.
        // Without a suffix the stream keeps TStream's default repeat.
        if (accept('*'))
            s.Repeat = TRepeat::ZeroOrMore;
        else if (accept('+'))
            s.Repeat = TRepeat::OneOrMore;
        else if (std::isdigit(static_cast<unsigned char>(peekAt(0)))) {
            const int64_t count = integer();
            if (count > 1000)
                fail(QCoreApplication::translate("Irp", "不超过 1000 的重复次数"));
            s.Count = static_cast<int>(count);
            s.Repeat = accept('+') ? TRepeat::AtLeast : TRepeat::Exactly;
        }
        return s;
    }

    // Returns an empty list when it is already at either closing character, so "()" is an empty
    // stream.
    std::vector<TItem> bareStream(char close1, char close2)
    {
        std::vector<TItem> items;
        if (at(close1) || at(close2))
            return items;
        do
            items.push_back(item());
        while (accept(','));
        return items;
    }

    TItem item()
    {
        TItem it;
        // Dispatches on the first character, which must be unambiguous except for names, numbers
        // and '(' , where the parser reads ahead and rewinds.
        const char c = peek();
        if (c == '<') {
            auto bits = bitSpec();
            it.Kind = TItemKind::Stream;
            auto s = std::make_shared<TStream>(stream());
            s->BitSpec = std::move(bits);
            it.Stream = std::move(s);
        } else if (c == '(') {
            if (!bitFieldInParentheses(it)) {
                it.Kind = TItemKind::Stream;
                it.Stream = std::make_shared<TStream>(stream());
            }
        } else if (c == '[') {
            it.Kind = TItemKind::Variation;
            // Reads consecutive bracket groups; only 2 or 3 alternatives are accepted.
            while (accept('[')) {
                it.Alternatives.push_back(bareStream(']', ']'));
                expect(']');
            }
            if (it.Alternatives.size() < 2 || it.Alternatives.size() > 3)
                fail(QCoreApplication::translate("Irp", "两个或三个选项的变体"));
        } else if (c == '^') {
            ++pos_;
            it.Kind = TItemKind::Extent;
            it.Duration = duration();
        } else if (c == '-') {
            ++pos_;
            it.Kind = TItemKind::Gap;
            it.Duration = duration();
        } else if (c == '~') {
            ++pos_;
            it.Kind = TItemKind::BitField;
            it.Field = bitFieldAfter(primary());
            it.Field.Complement = true;
        } else if (nameNext()) {
            const std::size_t start = pos_;
            const std::string n = name();
            // "A=..." is an assignment; "A==..." falls through to a flash.
            if (peek() == '=' && peekAt(1) != '=') {
                ++pos_;
                it.Kind = TItemKind::Assignment;
                it.Target = n;
                it.Value = expression();
            } else if (peek() == ':') {
                pos_ = start;
                it.Kind = TItemKind::BitField;
                it.Field = bitFieldAfter(primary());
            } else {
                pos_ = start;
                it.Kind = TItemKind::Flash;
                it.Duration = duration();
            }
        } else if (numberNext()) {
            const std::size_t start = pos_;
            // The number is read only to see whether ':' follows, then the cursor is rewound.
            // "8:4" is a field; "8u" is a flash.
            decimal();
            const bool field = peek() == ':';
            pos_ = start;
            if (field) {
                it.Kind = TItemKind::BitField;
                it.Field = bitFieldAfter(primary());
            } else {
                it.Kind = TItemKind::Flash;
                it.Duration = duration();
            }
        } else {
            fail(QCoreApplication::translate("Irp", "时长、位字段、赋值、流或变体"));
        }
        return it;
    }

    // "(F+1):8" is a bit field; "(16,-8)" a stream: try the first, fall back to the second.
    bool bitFieldInParentheses(TItem &it)
    {
        // Any TFail inside is caught and the cursor rewound, so "(16,-8)", which fails at ',' as
        // an expression, is read again as a stream. TDepth guards unwind correctly on the throw.
        const std::size_t start = pos_;
        try {
            expect('(');
            TExprPtr value = conditional(true);
            expect(')');
            if (peek() != ':') {
                pos_ = start;
                return false;
            }
            it.Kind = TItemKind::BitField;
            it.Field = bitFieldAfter(std::move(value));
            return true;
        } catch (const TFail &) {
            pos_ = start;
            return false;
        }
    }

    TDuration duration()
    {
        // A named duration takes no unit suffix. A number without a suffix keeps TDuration's
        // default unit.
        TDuration d;
        skip();
        if (nameNext()) {
            d.Name = name();
            return d;
        }
        d.Number = decimal();
        if (suffix('u'))
            d.Unit = TTimeUnit::Micro;
        else if (suffix('m'))
            d.Unit = TTimeUnit::Milli;
        else if (suffix('p'))
            d.Unit = TTimeUnit::Periods;
        return d;
    }

    // The ":w", ":-w", ":w:s" after a field's value.
    TBitField bitFieldAfter(TExprPtr value)
    {
        // Here a width is required, unlike in fieldOrPrimary, which also accepts "F::s".
        TBitField f;
        f.Value = std::move(value);
        expect(':');
        if (accept('-'))
            f.Reverse = true;
        f.Width = primary();
        if (accept(':'))
            f.Shift = primary();
        return f;
    }

    // Every path returns or ends in the noreturn fail.
    TExprPtr primary()
    {
        skip();
        if (accept('(')) {
            TExprPtr e = conditional(true);
            expect(')');
            return e;
        }
        if (nameNext()) {
            auto e = std::make_shared<TExpr>();
            e->Op = TOp::Name;
            e->Name = name();
            return e;
        }
        if (std::isdigit(static_cast<unsigned char>(peekAt(0))))
            return makeNumber(integer());
        fail(QCoreApplication::translate("Irp", "数字、名称或“(”"));
    }

    TExprPtr expression() { return conditional(true); }

    // fieldsAllowed is false in the middle of "a ? b : c", whose colon is not a field's.
    TExprPtr conditional(bool fieldsAllowed)
    {
        // The middle branch has fields disabled, so in "a ? b : c" the colon ends b. The else
        // branch is parsed recursively, so "a?b:c?d:e" nests to the right.
        const TDepth depth(*this);
        TExprPtr cond = binary(0, fieldsAllowed);
        if (!accept('?'))
            return cond;
        TExprPtr yes = conditional(false);
        expect(':');
        TExprPtr no = conditional(fieldsAllowed);
        return makeOp(TOp::Conditional, std::move(cond), std::move(yes), std::move(no));
    }

    struct TBinary {
        std::string_view Token;
        TOp Op;
    };

    // Loosest first; within a level, longer tokens before their prefixes.
    static constexpr int Levels = 9;
    // Built once. Single-character tokens that begin a longer token are skipped at their own
    // level.
    std::optional<TOp> binaryOp(int level)
    {
        static const std::vector<TBinary> table[Levels] = {
            {{"||", TOp::LogicalOr}},
            {{"&&", TOp::LogicalAnd}},
            {{"|", TOp::BitOr}},
            {{"^", TOp::BitXor}},
            {{"&", TOp::BitAnd}},
            {{"==", TOp::Equal}, {"!=", TOp::NotEqual}},
            {{"<=", TOp::LessEqual}, {">=", TOp::GreaterEqual}, {"<", TOp::Less}, {">", TOp::Greater}},
            {{"<<", TOp::ShiftLeft}, {">>", TOp::ShiftRight}},
            {{"+", TOp::Add}, {"-", TOp::Subtract}},
        };
        skip();
        for (const TBinary &b : table[level]) {
            if (text_.substr(pos_, b.Token.size()) != b.Token)
                continue;
            // "|" is not the start of "||", "&" not of "&&", "<" not of "<<".
            const char after = peekAt(b.Token.size());
            // At the "|" level, "||" is skipped. At the comparison level, '<' before '<' or '=' is
            // skipped.
            if (b.Token.size() == 1 && (after == b.Token[0] || (after == '=' && (b.Token[0] == '<' || b.Token[0] == '>'))))
                continue;
            pos_ += b.Token.size();
            return b.Op;
        }
        return std::nullopt;
    }

    // Level 0 (||) binds loosest. Each level is left-associative: "a-b-c" is (a-b)-c. Level 9
    // passes to multiplicative.
    TExprPtr binary(int level, bool fieldsAllowed)
    {
        if (level == Levels)
            return multiplicative(fieldsAllowed);
        TExprPtr left = binary(level + 1, fieldsAllowed);
        while (const auto op = binaryOp(level))
            left = makeOp(*op, std::move(left), binary(level + 1, fieldsAllowed));
        return left;
    }

    TExprPtr multiplicative(bool fieldsAllowed)
    {
        TExprPtr left = power(fieldsAllowed);
        for (;;) {
            skip();
            TOp op;
            // "**" is left for power, not read as two multiplications.
            if (peekAt(0) == '*' && peekAt(1) != '*')
                op = TOp::Multiply;
            else if (peekAt(0) == '/')
                op = TOp::Divide;
            else if (peekAt(0) == '%')
                op = TOp::Modulo;
            else
                return left;
            ++pos_;
            left = makeOp(op, std::move(left), power(fieldsAllowed));
        }
    }

    // Right-associative: 2**3**2 is 2**9, that is 512.
    TExprPtr power(bool fieldsAllowed)
    {
        TExprPtr base = unary(fieldsAllowed);
        if (accept("**"))
            return makeOp(TOp::Power, std::move(base), power(fieldsAllowed));
        return base;
    }

    TExprPtr unary(bool fieldsAllowed)
    {
        // Prefix operators recurse, so "--x" and "!#x" stack.
        const TDepth depth(*this);
        skip();
        const char c = peekAt(0);
        if (c == '-' || c == '!' || c == '#') {
            ++pos_;
            const TOp op = c == '-' ? TOp::Negate : c == '!' ? TOp::Not : TOp::BitCount;
            return makeOp(op, unary(fieldsAllowed));
        }
        if (c == '~') {
            ++pos_;
            TExprPtr operand = fieldOrPrimary(fieldsAllowed);
            // "~F:8" is the complemented field, not the complement of F:8.
            if (operand->Op == TOp::BitField && !operand->Field->Complement) {
                auto field = std::make_shared<TBitField>(*operand->Field);
                field->Complement = true;
                auto e = std::make_shared<TExpr>(*operand);
                e->Field = std::move(field);
                return e;
            }
            return makeOp(TOp::Complement, std::move(operand));
        }
        return fieldOrPrimary(fieldsAllowed);
    }

    TExprPtr fieldOrPrimary(bool fieldsAllowed)
    {
        TExprPtr value = primary();
        // "F::s" sets only the shift and leaves Width null, so FieldValue shifts the value without
        // cutting it. "F:-8" reverses the field.
        if (!fieldsAllowed || peek() != ':')
            return value;
        auto field = std::make_shared<TBitField>();
        field->Value = std::move(value);
        ++pos_;
        if (peekAt(0) == ':') {
            ++pos_;
            field->Shift = primary();
        } else {
            if (accept('-'))
                field->Reverse = true;
            field->Width = primary();
            if (accept(':'))
                field->Shift = primary();
        }
        auto e = std::make_shared<TExpr>();
        e->Op = TOp::BitField;
        e->Field = std::move(field);
        return e;
    }

    void definitions(std::vector<TDefinition> &out)
    {
        expect('{');
        // At least one pair is needed; "{}" fails because name() finds '}'.
        do {
            TDefinition d;
            d.Name = name();
            expect('=');
            d.Value = expression();
            out.push_back(std::move(d));
        } while (accept(','));
        expect('}');
    }

    void parameterSpecs(std::vector<TParameterSpec> &out)
    {
        expect('[');
        do {
            TParameterSpec p;
            p.Name = name();
            // '@' after the name marks the parameter persistent. Bounds are unsigned integers. The
            // default is an optional expression.
            p.Persistent = accept('@');
            expect(':');
            p.Min = integer();
            if (!accept(".."))
                fail(QStringLiteral("“..”"));
            p.Max = integer();
            if (accept('='))
                p.Default = expression();
            out.push_back(std::move(p));
        } while (accept(','));
        expect(']');
    }

    // Nesting deeper than any protocol needs is refused before it can exhaust the stack.
    static constexpr int MostDepth = 64;
    // The constructor raises the counter and fails past 64. The destructor lowers it even when
    // that failure throws, so the counter stays right after the backtracking in
    // bitFieldInParentheses.
    struct TDepth {
        explicit TDepth(TParser &p) : Parser(p)
        {
            if (++Parser.depth_ > MostDepth)
                Parser.fail(QCoreApplication::translate("Irp", "嵌套不超过 64 层的定义"));
        }
        ~TDepth() { --Parser.depth_; }
        TParser &Parser;
    };

    // Points into the caller's text, which is needed only while ParseIrp runs.
    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

// Tree stays null on failure. ErrorPosition is 1-based, and the message names what was expected at
// that position.
TParseResult ParseIrp(std::string_view text)
{
    TParseResult result;
    try {
        result.Tree = std::make_shared<TDefinitionTree>(TParser(text).protocol());
    } catch (const TFail &f) {
        result.ErrorPosition = static_cast<int>(f.Position) + 1;
        result.Error = QCoreApplication::translate("Irp", "第 %1 个字符处应为 %2")
                           .arg(result.ErrorPosition)
                           .arg(f.Expected);
    }
    return result;
}

} // namespace irp
