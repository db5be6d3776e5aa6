#pragma once
// The line reader: turns one program line into the interpreter's parsed line.
// It holds its interpreter and a nesting counter; it reads into that
// interpreter's parsed line and uses its run-time state, call frames,
// parameters and setup.
//
// Every operation returns 0 on success, otherwise an error code. The reader's
// own errors have code 1 and are recorded with their message in the
// interpreter's error record; a level that only passes an error on adds its
// name to the error trace and returns the same code. The inner readers start
// at the parsed line's pos and leave it behind what they consumed.
//
// A line is at most 512 bytes and NUL-terminated or not: reading stops at the
// NUL or at position 512, whichever comes first, and never looks beyond.
#include "interpreter/reader/ExprCache.h"

#include <cstdint>
#include <string_view>

namespace Interpreter {

class InterpCls;
struct WordSlot;

// Keyword codes of an O-word line (ParsedLine::oWordType).
enum OWordType : int32_t {
    kOWordNone = 0,
    kOWordSub = 1,
    kOWordReturn = 2,
    kOWordEndSub = 3,
    kOWordBare = 4,      // no keyword: a numbered program or a label
    kOWordCall = 6,
    kOWordIf = 8,
    kOWordElseIf = 9,
    kOWordElse = 10,
    kOWordEndIf = 11,
    kOWordDo = 12,
    kOWordWhile = 13,
    kOWordEndWhile = 14,
    kOWordRepeat = 15,
    kOWordEndRepeat = 16,
    kOWordBreak = 17,
    kOWordContinue = 18,
};

// Most arguments an O-word call passes (#1..#30).
inline constexpr int kMaxCallArguments = 30;
// Deepest nesting of values inside values (brackets, function calls, signs,
// parameter references inside references) a line may have.
inline constexpr int kMaxValueNesting = 64;

// Binary operator codes of bracket expressions.
enum BinaryOperator : int {
    kOpNone = 0,
    kOpPlus = 1,
    kOpMinus = 2,
    kOpTimes = 3,
    kOpDivide = 4,
    kOpMod = 5,
    kOpPower = 6,
    kOpEq = 7,
    kOpNe = 8,
    kOpGt = 9,
    kOpLt = 10,
    kOpGe = 11,
    kOpLe = 12,
    kOpAnd = 13,
    kOpOr = 14,
    kOpXor = 15,
    kOpClose = 16, // ']' ends the expression
};

// The reader's functions, in the order their names are matched.
enum ReaderFunction : int {
    kFnAbs, kFnSqrt, kFnSqr, kFnSin, kFnCos, kFnTan, kFnAsin, kFnAcos, kFnAtan2, kFnAtan,
    kFnPi, kFnDeg, kFnRad, kFnPow, kFnExp10, kFnExp2, kFnExp, kFnLog10, kFnLog2, kFnLog,
    kFnDatetime, kFnYear, kFnMonth, kFnDay, kFnHour, kFnMinute, kFnSecond, kFnMin, kFnMax,
    kFnAnd, kFnOr, kFnXor, kFnNot, kFnShl, kFnShr, kFnHex, kFnBin, kFnRound, kFnFloor,
    kFnFix, kFnCeil, kFnFup, kFnTrunc, kFnToMachine, kFnToWork, kFnExists,
    kFnCount
};

class LineReaderCls {
public:
    explicit LineReaderCls(InterpCls* interpreter) : interp(interpreter) {}
    LineReaderCls(const LineReaderCls&) = delete;
    LineReaderCls& operator=(const LineReaderCls&) = delete;

    // Parses one line into the interpreter's parsed line. 0, an error code,
    // or 2 when a G-code dialog shown before an item was cancelled.
    int ReadLine(const char* line, bool fromScript);

    // One line of the subroutine pre-pass: registers "sub" lines and
    // numbered programs of the main program. 0, -1 at a closing '%' (the
    // pre-pass ends there), or an error code.
    int ReadSubs(const char* line);
    // The pre-pass of a line it has nothing to do with, read where the text
    // holds it: a line of plain bytes (at most 511, no NUL) whose first
    // character cannot begin an O-word, a keyword, a script block or a '%'
    // mark. Such a line leaves the reader exactly as ReadSubs leaves it, and
    // true is returned; false (nothing changed) for every other line, which
    // then goes through ReadSubs.
    bool PassOverPlainLine(std::string_view bytes);

    // Shows the pending G-code dialog request (if any) and frees it. 0 when
    // it was confirmed or none was needed, 2 otherwise.
    int RunGCodeDialog();

    // Bracket expressions met again at the same place of the same text are
    // evaluated from the steps of their first reading (on by default); off,
    // every expression is read from its text.
    void SetExpressionCache(bool on) { cacheExpressions = on; }
    // The program text and line index of the line read next, or none: the
    // expression cache then finds the line's expressions by them instead of
    // by their first characters.
    void SetLineSource(const void* text, int line)
    {
        sourceText = text;
        sourceLine = line;
    }
    // How many expressions were evaluated from their steps so far.
    long long ExpressionReplays() const { return replays; }

    // Inner readers of a line.
    int ReadG();
    int ReadM();
    int ReadWord(char letter);
    int ReadComment(bool commandsAllowed);
    int ReadO();
    int ScanSubs();
    int ReadRestOfLine();
    int ReadScriptBlock();
    int ReadOptional();
    int ReadParameterSet();
    // name receives at most 511 characters and a terminator (512 bytes);
    // precision -1 unless the name gives one.
    int ReadParameterName(char* name, int& length, int& precision);
    int ReadNumber(double& value);
    int ReadInteger(int& value);
    int ReadIntegerValue(int& value);

    // Values: any value form (number, parameter, bracket expression, function).
    int ReadNumberValue(double& value);
    int ReadParameter(double& value, int& precision, bool mustExist);
    int ReadExpression(double& value);
    int ReadBinaryOperator(int& op);
    int BinaryOperatorPrecedence(int op, int& precedence);
    int ExecBinary(double& left, int op, double right);
    int ReadFunctionOperator(int& function, int& argumentCount);
    int ExecFuction(int function, int argumentCount, double& value);

    InterpCls* interp;

private:
    // The byte at position p of the line; NUL at and beyond 512.
    char At(int p) const;
    char Current() const;
    void SkipWhiteSpace();
    // The length of word when the text at pos begins with it (ignoring the
    // case of letters; word is lower case), else 0.
    int MatchNoCase(const char* word) const;
    int Fail(const char* function, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;
    int PassOn(int code, const char* function);
    // "Unexpected character" naming the byte at pos.
    int FailUnexpectedCurrent(const char* function);
    // Reads the number of an address word into word (one per line) and counts
    // the item; function names the reader in errors.
    int StoreWordValue(WordSlot& word, const char* function, const char* letter);

    int ShowPendingDialog();
    int ReadPercent();
    int ReadScriptBody();
    int ReadFunction(double& value);
    int ReadTwoArguments(double& first, double& second);
    int ReadDigitsArgument(const char* function, int base, double& value);
    int ReadExistsArgument(double& value);
    int ReadUnknownWord(char* word, int size);
    int ReadOName(char* name, int size);
    // The O-word keyword ("endsub", "return" ...) that stands as a whole
    // word at pos; null when there is none.
    const char* OWordKeywordAt() const;
    // An O-word line without its name: the message names the keyword.
    int FailMissingONumber(const char* function);
    int ReadOString(char* name, int size);
    int ReadOOperands();
    int ReadCallArguments();
    int ReadDialogName();
    int ReadDialogField();
    int ReadPlainComment(char* text, int size, int& length);
    int FindClosingParenthesis() const;
    void StoreComment(const char* text, int length, bool inParens);
    int ApplyIntegerRule(const char* function, double value, int& out);
    bool ReadPlainDigits(int& value);

    // The outcome of a function or an operator on its arguments, before
    // anything is reported.
    struct Outcome {
        const char* refused = nullptr; // the name for "Invalid argument for '%s'"; null when accepted
        bool alwaysRefused = false;    // refused on every run, not only on machine runs
        bool unexpected = false;       // a code without a rule
    };
    Outcome FunctionValue(int function, double a, double b, double& value) const;
    static Outcome BinaryValue(double& left, int op, double right);
    // The value of a named parameter that exists, as a reference reads it.
    bool LookUpNamed(std::string_view name, double& value);
    // A bracket expression through the expression cache.
    int ReadCachedExpression(double& value);
    // The recorded steps of an expression; false when one of them would
    // fail, so that the text is read instead.
    bool ReplayExpression(const ExprRecord& record, double& value);

    int nesting = 0; // values being read inside values
    ExprTrace* trace = nullptr; // the steps of the expression being recorded
    bool cacheExpressions = true;
    const void* sourceText = nullptr;
    int sourceLine = -1;
    long long replays = 0;
    ExprCache expressions;
};

} // namespace Interpreter
