// Tokeniser, region parser and the operator nodes of the expression engine.
//
// A region of tokens is split at its loosest operator at nesting depth 0 and
// the pieces are parsed recursively. Loosest first: ';', '=' (first one, so
// it groups to the right), '&' '|', infix '+' '-', '*' '/' (last one of each
// level, so they group to the left), prefix '~', prefix '-' '+', '^' (last
// one: 2^3^2 is 64), then calls, parentheses, names and numbers.
#include "core/ExprEvalParser.h"

#include <cerrno>
#include <cmath>
#include <limits>

namespace ExprEval {

// ---------------------------------------------------------------------------
// Parser

void Parser::ThrowAt(Exception::Type type, TokenIndex first, TokenIndex last, const std::string& value) const
{
    // The reported range runs from the start of the first token to the end of the last, both as
    // offsets into the expression text, so both indices must name existing tokens.
    Throw(type, value, GetToken(first).start, GetToken(last).end);
}

void Parser::ThrowAt(Exception::Type type, TokenIndex first, TokenIndex last) const
{
    ThrowAt(type, first, last, std::string());
}

void Parser::ThrowAt(Exception::Type type, TokenIndex token, const std::string& value) const
{
    ThrowAt(type, token, token, value);
}

void Parser::ThrowAt(Exception::Type type, TokenIndex token) const
{
    ThrowAt(type, token, token, std::string());
}

void Parser::EnterRegion(TokenIndex first, TokenIndex last)
{
    // The limit is tested before the count goes up, so a throw here leaves depth unchanged and
    // nothing has to be undone.
    if (depth >= MaxParseDepth)
        ThrowAt(Exception::NestingTooDeep, first, last);
    ++depth;
}

namespace {

// Ties one level of parser depth to a scope, so the level is given back on a normal return and
// also when parsing an operand throws.
class RegionGuard {
public:
    RegionGuard(Parser& parser, TokenIndex first, TokenIndex last) : parser(parser)
    {
        // If this throws, the guard was never constructed and its destructor does not run. That
        // matches EnterRegion, which raises the depth only after its check has passed.
        parser.EnterRegion(first, last);
    }
    ~RegionGuard() { parser.LeaveRegion(); }
    RegionGuard(const RegionGuard&) = delete;
    RegionGuard& operator=(const RegionGuard&) = delete;

private:
    Parser& parser;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNamePart(char c) { return IsNameStart(c) || IsDigit(c); }

// Call this only for characters that IsSingleCharToken accepts; the switch has no error path, and
// a character without its own case becomes a Semicolon.
Token SingleCharToken(char c, std::int64_t index)
{
    Token::Kind kind;
    switch (c) {
    case '(': kind = Token::OpenParen; break;
    case ')': kind = Token::CloseParen; break;
    case '=': kind = Token::Assign; break;
    case '+': kind = Token::Plus; break;
    case '-': kind = Token::Minus; break;
    case '*': kind = Token::Multiply; break;
    case '/': kind = Token::Divide; break;
    case '^': kind = Token::Power; break;
    case '&': kind = Token::Ampersand; break;
    case '|': kind = Token::Pipe; break;
    case '~': kind = Token::Tilde; break;
    case ',': kind = Token::Comma; break;
    default: kind = Token::Semicolon; break;
    }
    // Token ends are inclusive, so a one-character token starts and ends at the same index.
    return Token{kind, {}, 0.0, index, index};
}

bool IsSingleCharToken(char c)
{
    switch (c) {
    case '(': case ')': case '=': case '+': case '-': case '*': case '/':
    case '^': case '&': case '|': case '~': case ',': case ';':
        return true;
    default:
        return false;
    }
}

// Digits, optionally a '.' and more digits; no sign, no exponent. The value
// is accumulated digit by digit so that it does not depend on the locale.
Token ScanNumber(const std::string& text, std::size_t& pos)
{
    // The fraction digits go into the same accumulator as the whole part, and divisor records how
    // many there were. "12.34" gives value 1234 and divisor 100, hence 12.34; ".5" gives 5 and 10,
    // hence 0.5. A second '.' ends the number.
    const std::size_t begin = pos;
    double value = 0.0;
    double divisor = 1.0;
    while (pos < text.size() && IsDigit(text[pos]))
        value = value * 10.0 + (text[pos++] - '0');
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && IsDigit(text[pos])) {
            value = value * 10.0 + (text[pos++] - '0');
            divisor *= 10.0;
        }
    }
    return Token{Token::Number, {}, value / divisor, static_cast<std::int64_t>(begin),
                 static_cast<std::int64_t>(pos - 1)};
}

// Letters, digits and '_'; an inner '.' only when a letter or '_' follows it.
Token ScanIdentifier(const std::string& text, std::size_t& pos)
{
    // The caller has already checked that the first character can start a name, so at least one
    // character is consumed and pos - 1 is a valid inclusive end. In "a.b1" the step of two takes
    // the dot together with the 'b'; in "a.1" the name stops at "a" and ".1" is left for the
    // number scanner.
    const std::size_t begin = pos;
    while (pos < text.size()) {
        if (IsNamePart(text[pos]))
            ++pos;
        else if (text[pos] == '.' && pos + 1 < text.size() && IsNameStart(text[pos + 1]))
            pos += 2;
        else
            break;
    }
    return Token{Token::Identifier, text.substr(begin, pos - begin), 0.0,
                 static_cast<std::int64_t>(begin), static_cast<std::int64_t>(pos - 1)};
}

} // namespace

// Refills the parser's own token vector, with positions that index into text. Text holding just
// blanks and comments is not an error here; it leaves the vector empty.
void Tokenize(Parser& parser, const std::string& text)
{
    std::vector<Token>& tokens = parser.GetTokens();
    // Clearing comes before the empty check so that tokens of an earlier expression do not survive
    // the exception.
    tokens.clear();
    if (text.empty())
        throw EmptyExpressionException();

    bool inComment = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // Line ends have to be tested before inComment; otherwise the branch that skips comment
        // text would swallow them and a '#' comment would run to the end of the whole text.
        if (c == '\n' || c == '\r') {
            inComment = false;
            ++pos;
        } else if (inComment) {
            ++pos;
        } else if (c == '#') {
            inComment = true;
            ++pos;
        } else if (c == ' ' || c == '\t') {
            ++pos;
        } else if (IsSingleCharToken(c)) {
            tokens.push_back(SingleCharToken(c, static_cast<std::int64_t>(pos)));
            ++pos;
        } else if (IsDigit(c) || c == '.') {
            // Both scanners move pos past at least the character that selected them, which keeps
            // the loop advancing.
            tokens.push_back(ScanNumber(text, pos));
        } else if (IsNameStart(c)) {
            tokens.push_back(ScanIdentifier(text, pos));
        } else {
            UnknownTokenException e;
            e.SetStart(static_cast<std::int64_t>(pos));
            e.SetEnd(static_cast<std::int64_t>(pos));
            throw e;
        }
    }
}

// ---------------------------------------------------------------------------
// Region parser

namespace {

// What one scan of a region finds at nesting depth 0; -1 for "none".
struct RegionScan {
    // A flag is enough here, because MultiNode::Parse walks the region again to find each
    // separator.
    bool semicolon = false;
    TokenIndex firstAssign = -1;
    TokenIndex lastBitwise = -1;
    TokenIndex lastInfixSign = -1;
    TokenIndex lastMulDiv = -1;
    TokenIndex lastTilde = -1;
    TokenIndex firstPrefixSign = -1;
    TokenIndex lastPower = -1;
    TokenIndex firstOpen = -1;
    TokenIndex firstOpenMatch = -1;
};

// Both bounds are inclusive. Besides filling the scan it proves that the parentheses of the region
// balance, which ChooseSplit and MultiNode::Parse rely on.
RegionScan ScanRegion(const Parser& parser, TokenIndex first, TokenIndex last)
{
    RegionScan scan;
    int depth = 0;
    for (TokenIndex i = first; i <= last; ++i) {
        const Token::Kind kind = parser.GetToken(i).kind;
        if (kind == Token::OpenParen) {
            if (depth == 0 && scan.firstOpen < 0)
                scan.firstOpen = i;
            ++depth;
            continue;
        }
        // A negative depth means this ')' has no '(' inside the region, so the error can point at
        // the exact token.
        if (kind == Token::CloseParen) {
            if (--depth < 0)
                parser.ThrowAt(Exception::UnmatchedParenthesis, i);
            // The first return to depth 0 closes the first '(' opened there. In "(a)(b)" firstOpen
            // is token 0 and firstOpenMatch is token 2, not the final token 5.
            if (depth == 0 && scan.firstOpenMatch < 0)
                scan.firstOpenMatch = i;
            continue;
        }
        if (depth != 0)
            continue;
        switch (kind) {
        case Token::Semicolon: scan.semicolon = true; break;
        case Token::Assign:
            if (scan.firstAssign < 0)
                scan.firstAssign = i;
            break;
        case Token::Ampersand: case Token::Pipe: scan.lastBitwise = i; break;
        case Token::Plus: case Token::Minus:
            // A sign is prefix when no operand can stand before it: at the start of the region or
            // right after an operator. The test for first comes before the look at i - 1, which
            // would otherwise leave the region or the token list.
            if (i == first || parser.GetToken(i - 1).IsOperator()) {
                if (scan.firstPrefixSign < 0)
                    scan.firstPrefixSign = i;
            } else {
                scan.lastInfixSign = i;
            }
            break;
        case Token::Multiply: case Token::Divide: scan.lastMulDiv = i; break;
        case Token::Tilde: scan.lastTilde = i; break;
        case Token::Power: scan.lastPower = i; break;
        default: break;
        }
    }
    // The '(' left open is not remembered, so the error is placed on the last token of the region.
    if (depth != 0)
        parser.ThrowAt(Exception::UnmatchedParenthesis, last);
    return scan;
}

// How a region is parsed: the node kind made for it and its operator token,
// or one of the forms that parse a smaller region instead.
struct Split {
    // The forms up to Value are built by MakeNode; the last three are handled directly in
    // ParseTokens.
    enum Form {
        Statements, Assignment, BitwiseAnd, BitwiseOr, Add, Subtract, Multiply, Divide,
        BitwiseNegate, Negate, Power, Variable, Value,
        DropPlus,      // prefix '+': parse the rest
        DropParens,    // '(' ... ')': parse the inside
        Call,          // name '(' ... ')'; op is the '('
    };
    Form form;
    // Index of the operator token, or -1 where the form has none.
    TokenIndex op;
};

// Scans the region once and picks the first rule that applies; throws the
// errors that the choice itself finds. Not on the recursion path, so the
// scan's bookkeeping does not stay on the stack while operands are parsed.
Split ChooseSplit(const Parser& parser, TokenIndex first, TokenIndex last)
{
    // The order of the tests below is the precedence table: whatever is tested earlier binds more
    // loosely. Moving a test changes what expressions mean.
    const RegionScan scan = ScanRegion(parser, first, last);
    auto kindAt = [&](TokenIndex i) { return parser.GetToken(i).kind; };

    if (scan.semicolon)
        return {Split::Statements, -1};
    if (scan.firstAssign >= 0)
        return {Split::Assignment, scan.firstAssign};
    // '&' and '|' share one level and group to the left, so "1|2&4" splits at the '&' and means
    // (1|2)&4, which is 0.
    if (scan.lastBitwise >= 0)
        return {kindAt(scan.lastBitwise) == Token::Ampersand ? Split::BitwiseAnd : Split::BitwiseOr, scan.lastBitwise};
    if (scan.lastInfixSign >= 0)
        return {kindAt(scan.lastInfixSign) == Token::Plus ? Split::Add : Split::Subtract, scan.lastInfixSign};
    // Multiplication is tested before the prefix sign, so "-2*3" splits at '*' and its left
    // operand is "-2".
    if (scan.lastMulDiv >= 0)
        return {kindAt(scan.lastMulDiv) == Token::Multiply ? Split::Multiply : Split::Divide, scan.lastMulDiv};
    if (scan.lastTilde == first)
        return {Split::BitwiseNegate, first};
    // Testing this before '^' makes "-2^2" the negation of 2^2, which is -4. A sign further along,
    // in the exponent for instance, does not match first and is left for the operand's own region.
    if (scan.firstPrefixSign == first)
        return {kindAt(first) == Token::Minus ? Split::Negate : Split::DropPlus, first};
    if (scan.lastPower >= 0)
        return {Split::Power, scan.lastPower};
    if (scan.firstPrefixSign >= 0)
        parser.ThrowAt(Exception::Syntax, scan.firstPrefixSign);
    // A '(' as the second token means the first token is not itself a '(', so this is a call form.
    // Its closing parenthesis must end the region, which rejects "f(a)(b)".
    if (scan.firstOpen == first + 1) {
        if (scan.firstOpenMatch != last)
            parser.ThrowAt(Exception::Syntax, scan.firstOpen, scan.firstOpenMatch);
        return {Split::Call, scan.firstOpen};
    }
    if (kindAt(first) != Token::OpenParen && last > first) {
        // Two operands side by side.
        if (last + 1 < parser.GetTokenCount())
            parser.ThrowAt(Exception::Syntax, last + 1);
        // No token follows the region, so the error goes out without a position, as for the text
        // "2 3".
        Throw(Exception::Syntax);
    }
    // A lone parenthesis cannot get here, since ScanRegion has already thrown for it. A lone comma
    // can, and ends in the syntax error below.
    if (last == first) {
        if (kindAt(first) == Token::Identifier)
            return {Split::Variable, -1};
        if (kindAt(first) == Token::Number)
            return {Split::Value, -1};
        parser.ThrowAt(Exception::Syntax, first);
    }
    // The region now starts with '('. It must be one pair around everything, which rules out
    // "(a)(b)", and it must not be empty, which rules out "()".
    if (scan.firstOpenMatch != last || last == first + 1)
        parser.ThrowAt(Exception::Syntax, first, scan.firstOpenMatch);
    return {Split::DropParens, first};
}

// The node comes back without operands; ParseTokens fills it through Parse. The default serves
// Value, as the Drop and Call forms are dealt with before this is called.
std::unique_ptr<Node> MakeNode(Split::Form form, Expression* e)
{
    switch (form) {
    case Split::Statements: return std::make_unique<MultiNode>(e);
    case Split::Assignment: return std::make_unique<AssignNode>(e);
    case Split::BitwiseAnd: return std::make_unique<BitwiseAndNode>(e);
    case Split::BitwiseOr: return std::make_unique<BitwiseOrNode>(e);
    case Split::Add: return std::make_unique<AddNode>(e);
    case Split::Subtract: return std::make_unique<SubtractNode>(e);
    case Split::Multiply: return std::make_unique<MultiplyNode>(e);
    case Split::Divide: return std::make_unique<DivideNode>(e);
    case Split::BitwiseNegate: return std::make_unique<BitwiseNegateNode>(e);
    case Split::Negate: return std::make_unique<NegateNode>(e);
    case Split::Power: return std::make_unique<ExponentNode>(e);
    case Split::Variable: return std::make_unique<VariableNode>(e);
    default: return std::make_unique<ValueNode>(e);
    }
}

// A new node of the function named by token `name`.
std::unique_ptr<Node> MakeCallNode(const Parser& parser, TokenIndex name)
{
    // The two failures are kept apart: NoFunctionList when the expression has no list at all,
    // NotFound with the name when the list cannot create that function.
    const FunctionList* functions = parser.GetExpression()->GetFunctionList();
    if (functions == nullptr)
        parser.ThrowAt(Exception::NoFunctionList, name);
    const std::string& text = parser.GetToken(name).text;
    std::unique_ptr<Node> node = functions->Create(text, parser.GetExpression());
    if (node == nullptr)
        parser.ThrowAt(Exception::NotFound, name, text);
    return node;
}

} // namespace

std::unique_ptr<Node> ParseTokens(Parser& parser, TokenIndex first, TokenIndex last)
{
    // An empty region has no token to point at, so the error has no position. The text "+" ends
    // here: its sign is dropped and the region 1 to 0 remains.
    if (first > last)
        Throw(Exception::Syntax);
    // The guard lives until the operands are parsed, so depth counts the regions currently open on
    // the call stack and MaxParseDepth bounds the recursion.
    RegionGuard guard(parser, first, last);
    const Split split = ChooseSplit(parser, first, last);
    switch (split.form) {
    case Split::DropPlus:
        // A prefix '+' changes nothing. The rest still counts one more level
        // of depth, which bounds the cost of long runs of '+'.
        return ParseTokens(parser, first + 1, last);
    case Split::DropParens:
        return ParseTokens(parser, first + 1, last - 1);
    case Split::Call: {
        std::unique_ptr<Node> node = MakeCallNode(parser, first);
        // The function node gets the region from '(' to ')' inclusive, without its name, and
        // parses the arguments itself.
        node->Parse(parser, split.op, last, -1);
        return node;
    }
    default: {
        std::unique_ptr<Node> node = MakeNode(split.form, parser.GetExpression());
        // Recursion continues inside Parse, where operator nodes call ParseTokens for the pieces
        // around split.op. If that throws, the unique_ptr frees the partly built tree.
        node->Parse(parser, first, last, split.op);
        return node;
    }
    }
}

// ---------------------------------------------------------------------------
// Node forms

void ValueNode::Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex)
{
    if (first != last)
        parser.ThrowAt(Exception::Syntax, first, last);
    value = parser.GetToken(first).number;
}

void MultiNode::Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex)
{
    // ChooseSplit picks this form when a ';' is present, so a single token can just be the ';'
    // itself.
    if (first == last)
        Throw(Exception::Syntax);
    // ScanRegion has already verified the nesting, so depth serves here just to skip semicolons
    // inside parentheses.
    int depth = 0;
    TokenIndex pieceStart = first;
    for (TokenIndex i = first; i <= last; ++i) {
        const Token::Kind kind = parser.GetToken(i).kind;
        if (kind == Token::OpenParen)
            ++depth;
        else if (kind == Token::CloseParen)
            --depth;
        else if (kind == Token::Semicolon && depth == 0) {
            // An empty statement is refused, as in ";a" or "a;;b".
            if (pieceStart == i)
                parser.ThrowAt(Exception::Syntax, i);
            statements.push_back(ParseTokens(parser, pieceStart, i - 1));
            pieceStart = i + 1;
        }
    }
    // After a trailing ';' pieceStart is last + 1 and nothing is added, so "a=1;" holds one
    // statement.
    if (pieceStart <= last)
        statements.push_back(ParseTokens(parser, pieceStart, last));
}

void AssignNode::Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op)
{
    // The left side must be exactly one name, with something after the '='. In "a=b=3" op is token
    // 1 and the right side "b=3" becomes a nested assignment; "a+1=3" has op at 3 and is rejected.
    if (op != first + 1 || parser.GetToken(first).kind != Token::Identifier || op >= last)
        parser.ThrowAt(Exception::Syntax, first, last);
    ValueList* list = GetExpression()->GetValueList();
    if (list == nullptr)
        parser.ThrowAt(Exception::NoValueList, first);
    const std::string& name = parser.GetToken(first).text;
    if (list->IsConstant(name))
        parser.ThrowAt(Exception::ConstantAssign, first, op, name);
    // The variable is created while parsing and before the right side is parsed, so in "x=x+1" the
    // entry already exists when the second x is reached. The node keeps the raw pointer and writes
    // through it in Evaluate, so the entry must stay at that address for as long as the node is
    // evaluated.
    target = list->GetAddress(name);
    if (target == nullptr)
        target = list->Add(name, 0.0, false, false);
    rhs = ParseTokens(parser, op + 1, last);
}

void BinaryNode::Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op)
{
    // Both operands need at least one token. "*3" fails with op equal to first, and "3*" with op
    // equal to last.
    if (op <= first || op >= last)
        parser.ThrowAt(Exception::Syntax, first, last);
    left = ParseTokens(parser, first, op - 1);
    right = ParseTokens(parser, op + 1, last);
}

void UnaryNode::Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op)
{
    // The operator has to lead the region and be followed by an operand, so a lone "-" or "~" is
    // refused.
    if (op != first || op >= last)
        parser.ThrowAt(Exception::Syntax, first, last);
    operand = ParseTokens(parser, op + 1, last);
}

// ---------------------------------------------------------------------------
// Evaluation

std::int64_t RoundToInt64(double value)
{
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. Out-of-range input yields
    // the minimum int64, whose low 32 bits are all 0, so it adds no bits in BitwiseOrNode.
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or above it, or NaN, is out
    // of range for the conversion.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

namespace {

// Going through unsigned types keeps the value modulo 2^32, so results lie between 0 and
// 4294967295; -1 becomes 4294967295.
double Low32Bits(std::int64_t bits)
{
    return static_cast<double>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(bits)));
}

} // namespace

double MultiNode::Evaluate()
{
    double result = 0.0;
    // Statements run in source order, so later ones see earlier assignments, and the last value is
    // the result. Parse never leaves the list empty, so the initial 0.0 is not what callers get.
    for (const auto& statement : statements)
        result = EvaluateChild(*statement);
    return result;
}

double AssignNode::Evaluate()
{
    // The right side is evaluated completely before the store, so "x=x+1" reads the old x, and an
    // exception leaves x unchanged. Returning the value lets "a=b=3" set both.
    const double value = EvaluateChild(*rhs);
    *target = value;
    return value;
}

double AddNode::Evaluate()
{
    // C++ does not fix the order in which the operands of + are evaluated. Storing the left one
    // first does, so "(x=2)+x" is 4; subtraction and multiplication do the same.
    const double a = EvaluateChild(*left);
    return a + EvaluateChild(*right);
}

double SubtractNode::Evaluate()
{
    const double a = EvaluateChild(*left);
    return a - EvaluateChild(*right);
}

double MultiplyNode::Evaluate()
{
    const double a = EvaluateChild(*left);
    return a * EvaluateChild(*right);
}

// The divisor is evaluated first, so a zero divisor stops before the
// dividend (and any assignment in it) runs.
double DivideNode::Evaluate()
{
    const double divisor = EvaluateChild(*right);
    // The comparison also matches -0.0. Tiny divisors and NaN pass and follow ordinary
    // floating-point rules.
    if (divisor == 0.0)
        throw DivideByZeroException();
    return EvaluateChild(*left) / divisor;
}

double ExponentNode::Evaluate()
{
    // Library functions do not reset errno to zero, so an old value would look like a failure of
    // std::pow.
    errno = 0;
    const double base = EvaluateChild(*left);
    const double exponent = EvaluateChild(*right);
    const double result = std::pow(base, exponent);
    // A negative base with a fractional exponent, such as (-8)^0.5, is a domain error that
    // std::pow can report through errno.
    if (errno != 0)
        throw MathException("^");
    return result;
}

double BitwiseAndNode::Evaluate()
{
    // The left operand is rounded and stored first, which again fixes the order. For "2.6&6" the
    // operands are 3 and 6 and the result is 2.
    const std::int64_t a = RoundToInt64(EvaluateChild(*left));
    return Low32Bits(a & RoundToInt64(EvaluateChild(*right)));
}

double BitwiseOrNode::Evaluate()
{
    const std::int64_t a = RoundToInt64(EvaluateChild(*left));
    return Low32Bits(a | RoundToInt64(EvaluateChild(*right)));
}

double NegateNode::Evaluate()
{
    return -EvaluateChild(*operand);
}

double BitwiseNegateNode::Evaluate()
{
    // The complement is taken on 64 bits and then cut to 32: ~5 is -6, which comes out as
    // 4294967290.
    return Low32Bits(~RoundToInt64(EvaluateChild(*operand)));
}

} // namespace ExprEval
