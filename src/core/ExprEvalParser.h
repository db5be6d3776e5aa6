#pragma once
// The tokeniser, the region parser and the operator node kinds of the
// expression engine. Users of the engine need only ExprEval.h; this header is
// for the engine's own sources and its tests.
#include "core/ExprEval.h"

namespace ExprEval {

struct Token {
    enum Kind : std::int32_t {
        OpenParen = 1,
        CloseParen = 2,
        Assign = 3,
        Plus = 4,
        Minus = 5,
        Multiply = 6,
        Divide = 7,
        Power = 8,
        Ampersand = 9,   // bitwise and; the reference mark in argument lists
        Pipe = 10,
        Tilde = 11,
        Comma = 12,
        Semicolon = 13,
        Identifier = 14,
        Number = 15,
    };

    Kind kind;
    std::string text;       // identifiers only
    double number = 0.0;    // numbers only
    std::int64_t start = 0; // character indexes of the first and last character
    std::int64_t end = 0;

    // '=' '+' '-' '*' '/' '^' '&' '|' '~': a sign after one of them is a prefix.
    bool IsOperator() const { return kind >= Assign && kind <= Tilde; }
};

// The state of one Expression::Parse.
class Parser {
public:
    explicit Parser(Expression* expression) : expression(expression) {}

    Expression* GetExpression() const { return expression; }
    std::vector<Token>& GetTokens() { return tokens; }
    const std::vector<Token>& GetTokens() const { return tokens; }
    const Token& GetToken(TokenIndex index) const { return tokens[static_cast<std::size_t>(index)]; }
    TokenIndex GetTokenCount() const { return static_cast<TokenIndex>(tokens.size()); }

    // Throw the exception of `type` (with the value text, when given) over
    // the range from the start of token `first` to the end of token `last`.
    // Kept out of line so that the recursive parse functions stay small.
    [[noreturn]] void ThrowAt(Exception::Type type, TokenIndex first, TokenIndex last,
                              const std::string& value) const;
    [[noreturn]] void ThrowAt(Exception::Type type, TokenIndex first, TokenIndex last) const;
    [[noreturn]] void ThrowAt(Exception::Type type, TokenIndex token, const std::string& value) const;
    [[noreturn]] void ThrowAt(Exception::Type type, TokenIndex token) const;

    // Every region parse enters one level; NestingTooDeepException (at the
    // region) beyond MaxParseDepth levels.
    void EnterRegion(TokenIndex first, TokenIndex last);
    void LeaveRegion() { --depth; }

private:
    Expression* expression;
    std::vector<Token> tokens;
    int depth = 0;
};

// Throws the exception class of `type` with the value text and positions.
[[noreturn]] void Throw(Exception::Type type, const std::string& value = std::string(),
                        std::int64_t start = -1, std::int64_t end = -1);

// Fills the parser's token list from `text`. EmptyExpressionException for an
// empty text; UnknownTokenException at a character that starts no token.
void Tokenize(Parser& parser, const std::string& text);

// A new tree for the tokens first..last inclusive.
std::unique_ptr<Node> ParseTokens(Parser& parser, TokenIndex first, TokenIndex last);

// ---------------------------------------------------------------------------
// Node kinds

class ValueNode : public Node {
public:
    using Node::Node;
    double Evaluate() override { return value; }
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) override;

private:
    double value = 0.0;
};

// Statements separated by ';'; the value of the last.
class MultiNode : public Node {
public:
    using Node::Node;
    double Evaluate() override;
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) override;

private:
    std::vector<std::unique_ptr<Node>> statements;
};

class AssignNode : public Node {
public:
    using Node::Node;
    double Evaluate() override;
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) override;

private:
    double* target = nullptr;
    std::unique_ptr<Node> rhs;
};

// Infix operators: the operands on either side of the operator token.
class BinaryNode : public Node {
public:
    using Node::Node;
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) override;

protected:
    std::unique_ptr<Node> left, right;
};

class AddNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

class SubtractNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

class MultiplyNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

class DivideNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

class ExponentNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

class BitwiseAndNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

class BitwiseOrNode : public BinaryNode {
public:
    using BinaryNode::BinaryNode;
    double Evaluate() override;
};

// Prefix operators: the operand is the rest of the region.
class UnaryNode : public Node {
public:
    using Node::Node;
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) override;

protected:
    std::unique_ptr<Node> operand;
};

class NegateNode : public UnaryNode {
public:
    using UnaryNode::UnaryNode;
    double Evaluate() override;
};

class BitwiseNegateNode : public UnaryNode {
public:
    using UnaryNode::UnaryNode;
    double Evaluate() override;
};

// Rounds half away from zero to a signed 64-bit integer; NaN and values
// outside the range give the minimum, as the processor's conversion does.
std::int64_t RoundToInt64(double value);

} // namespace ExprEval
