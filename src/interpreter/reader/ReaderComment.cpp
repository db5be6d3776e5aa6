// Comments of a program line and the G-code dialog requests that the
// "name," and "dlg," comments build.
#include "core/CodePage.h"
#include "core/NumberText.h"
#include "core/TextUtils.h"
#include "core/Utf8.h"
#include "interpreter/reader/DialogRequest.h"
#include "interpreter/Interp.h"
#include "interpreter/reader/LineReader.h"
#include "interpreter/reader/ReaderInternal.h"

#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Interpreter {

using namespace reader;

namespace {

// RunGCodeDialog waits in slices of this length, so a request to end the thread is noticed within
// about a tenth of a second.
constexpr int kDialogWaitSliceMs = 100;
constexpr int kPrintedDecimalsDefault = 3;

// A parameter value printed into a comment: "######" for NaN, three
// decimals without a precision, the rounded integer for precision 0.
void AppendCommentValue(BoundedText& text, double value, int precision)
{
    // NaN is caught first because the number formatters would print it as "nan".
    if (std::isnan(value)) {
        text.Append("######", 6);
        return;
    }
    char number[kNumberTextSize];
    int length = 0;
    // A negative precision means none was given. For 2.5 this prints "2.500" with precision -1,
    // "3" with 0 (halves go away from zero) and "2.5" with 1.
    if (precision < 0)
        length = FormatFixed(number, sizeof number, value, kPrintedDecimalsDefault);
    else if (precision == 0)
        length = FormatRounded(number, sizeof number, value);
    else
        length = FormatFixed(number, sizeof number, value, precision);
    text.Append(number, length);
}

// Comment text as the program's single-byte text: text that is valid UTF-8
// (as editors of today save it) becomes the Windows-1252 characters it
// spells, those without one '_'; any other text is Windows-1252 already.
std::string CommentText(const char* text, int length)
{
    // Pure ASCII has the same bytes in both encodings, so the scan stops at the first byte from
    // 0x80 up and plain text skips the conversion.
    bool ascii = true;
    for (int i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii || !IsStrictUtf8(text, static_cast<std::size_t>(length)))
        return std::string(text, static_cast<std::size_t>(length));
    // Never more characters than bytes.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    // The two UTF-8 bytes C3 A9 of an e with acute become the single byte E9, so written can be
    // less than length.
    const int written = StringToCodePage(juce::String::fromUTF8(text, length), buffer.data(), length + 1,
                                         UnicodeToCp1252);
    return std::string(buffer.data(), static_cast<std::size_t>(written));
}

// A token that begins with a finite number replaces out; others leave it.
bool ReadDialogNumber(const char* token, double& out)
{
    const char* end = token;
    const double value = StrToDouble(token, &end);
    // When no number was read, end still equals token. An empty token between two commas therefore
    // leaves out as it was, as does an infinite or NaN value.
    if (end == token || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Writes each field's value into the system parameters, both after an accepted dialog and when no
// dialog can be shown. NaN in field.value stands for "nothing entered" and selects the default.
void ApplyDialogValues(InterpCls& interp, const GCodeDialogRequest& request)
{
    for (const GCodeDialogField& field : request.fields) {
        const double value = std::isnan(field.value) ? field.defaultValue : field.value;
        interp.runtime.systemParams.Set(field.parameterName, value, kSystemIdPlain, nullptr, field.unitClass);
    }
}

// The field of that label, moved to the front, or a new one at the end.
GCodeDialogField& TakeDialogField(GCodeDialogRequest& request, const char* label)
{
    auto& fields = request.fields;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (CompareNoCase(it->label, label, kDialogTextSize) == 0) {
            // The list node is relinked, not copied, so the field keeps its contents. With fields
            // A, B, C, asking for "c" gives C, A, B.
            fields.splice(fields.begin(), fields, it);
            return fields.front();
        }
    }
    fields.emplace_back();
    CopyBounded(fields.back().label, label);
    return fields.back();
}

} // namespace

// Searches from the current position without moving it. The first ')' ends a dialog comment:
// nested parentheses are not counted here, unlike in ReadPlainComment. Returns -1 when the line
// ends first.
int LineReaderCls::FindClosingParenthesis() const
{
    for (int p = interp->parsedLine.pos; At(p) != '\0'; ++p) {
        if (At(p) == ')')
            return p;
    }
    return -1;
}

// Expects the position on ';', '/' or '(' and leaves it behind the comment. ReadCallArguments
// passes commandsAllowed as false, so "name," and "dlg," between call arguments are plain text.
int LineReaderCls::ReadComment(bool commandsAllowed)
{
    ParsedLine& line = interp->parsedLine;
    const char c = Current();
    if (c == ';' || c == '/') {
        ++line.pos;
        // A slash after the first character belongs to the marker: "/abc" and "//abc" both store
        // "abc".
        if (Current() == '/')
            ++line.pos;
        const int start = line.pos;
        while (Current() != '\0')
            ++line.pos;
        // The rest of the line is stored as written; '#' parameters are replaced by their values
        // only in parenthesised comments.
        StoreComment(line.text + start, line.pos - start, false);
        return 0;
    }
    if (c != '(')
        return Fail(kReadComment, "Unexpected character '%s'", CharText(c).text);
    ++line.pos;

    // The dialog commands count only as the first comment of a line.
    if (commandsAllowed && line.commentCount == 0) {
        // Dialog comments are never passed to StoreComment, so commentCount stays 0 and several of
        // them can follow one another on the same line.
        if (const int length = MatchNoCase("name,")) {
            line.pos += length;
            return ReadDialogName();
        }
        if (const int length = MatchNoCase("dlg,")) {
            line.pos += length;
            return ReadDialogField();
        }
    }
    // A plain comment shows the dialog built before it; its outcome does not
    // stop the line.
    if (interp->runtime.dialogRecord != nullptr)
        RunGCodeDialog();

    char text[kOWordNameSize];
    int length = 0;
    if (const int result = ReadPlainComment(text, sizeof text, length))
        return PassOn(result, kReadComment);
    StoreComment(text, length, true);
    return 0;
}

// Starts behind the opening '(' and ends behind its matching ')'. Inner parentheses are kept, so
// "(a (b) c)" gives "a (b) c", and each '#' parameter is replaced by its printed value.
int LineReaderCls::ReadPlainComment(char* buffer, int size, int& length)
{
    ParsedLine& line = interp->parsedLine;
    // Text beyond the buffer's 511 characters is read but not kept.
    BoundedText text(buffer, size);
    // Counts the '(' that ReadComment has already passed.
    int depth = 1;
    for (;;) {
        const char c = Current();
        if (c == '\0')
            return Fail(kReadComment, "Unclosed comment");
        if (c == ')') {
            ++line.pos;
            if (--depth == 0)
                break;
            text.Append(c);
        } else if (c == '(') {
            ++depth;
            text.Append(c);
            ++line.pos;
        } else if (c == '#') {
            double value = 0.0;
            int precision = -1;
            // Moving past the '#' and its name is left to ReadParameter, so this branch does not
            // advance the position. A precision still at -1 afterwards prints three decimals.
            if (const int result = ReadParameter(value, precision, false))
                return result;
            AppendCommentValue(text, value, precision);
        } else {
            text.Append(c);
            ++line.pos;
        }
    }
    length = text.Length();
    return 0;
}

// Joins all comments of a line into one text: "(a) (b)" is kept as "a|b". commentInParens
// describes the first of them.
void LineReaderCls::StoreComment(const char* text, int length, bool inParens)
{
    ParsedLine& line = interp->parsedLine;
    const std::string decoded = CommentText(text, length);
    if (line.commentCount == 0) {
        line.comment.Assign(decoded.data(), static_cast<int>(decoded.size()));
        line.commentInParens = inParens ? 1 : 0;
    } else {
        // The joined text is built apart because Assign replaces the very text being extended.
        std::string joined(line.comment.CStr(), static_cast<std::size_t>(line.comment.length));
        joined += '|';
        joined += decoded;
        line.comment.Assign(joined.data(), static_cast<int>(joined.size()));
    }
    ++line.commentCount;
}

// Begins a new dialog request, replacing one that has not been shown yet. The title runs to the
// first comma or the closing parenthesis; text after that comma is skipped.
int LineReaderCls::ReadDialogName()
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    // Checked before the old request is freed, so an unclosed comment leaves that request in
    // place.
    const int close = FindClosingParenthesis();
    if (close < 0)
        return Fail(kReadComment, "Unclosed comment");
    int end = line.pos;
    while (end < close && At(end) != ',')
        ++end;
    runtime.FreeDialogRecord();
    // The runtime owns this object through dialogRecord until RunGCodeDialog takes it over or
    // FreeDialogRecord releases it.
    auto* request = new GCodeDialogRequest;
    const std::string title = CommentText(line.text + line.pos, end - line.pos);
    request->title.Assign(title.data(), static_cast<int>(title.size()));
    // The undecoded bytes are kept beside the title because ReadDialogField builds the parameter
    // names from them.
    request->nameTitle.Assign(line.text + line.pos, end - line.pos);
    runtime.dialogRecord = request;
    line.pos = close + 1;
    return 0;
}

// Adds a field to the request begun by ReadDialogName, or redefines the field that already has
// this label.
int LineReaderCls::ReadDialogField()
{
    ParsedLine& line = interp->parsedLine;
    GCodeDialogRequest* request = interp->runtime.dialogRecord;
    const int close = FindClosingParenthesis();
    if (close < 0)
        return Fail(kReadComment, "Unclosed comment");
    const int start = line.pos;
    // The position moves first, so a field without a request is passed over and reading continues
    // behind it.
    line.pos = close + 1;
    if (request == nullptr)
        return 0;

    // Label, decimals, default, minimum, maximum; anything further is ignored.
    char text[kDialogTextSize];
    BoundedText copy(text, sizeof text);
    copy.Append(line.text + start, close - start);
    char* tokens[5] = {};
    int tokenCount = 0;
    char* cursor = text;
    // Splits the copy in place by turning commas into terminators. "Depth,2,-5" gives the three
    // tokens "Depth", "2" and "-5"; the first token exists even when it is empty.
    while (tokenCount < 5) {
        tokens[tokenCount++] = cursor;
        char* comma = std::strchr(cursor, ',');
        if (comma == nullptr)
            break;
        *comma = '\0';
        cursor = comma + 1;
    }

    // Shown as read, named as written: parameter names stay those of the bytes.
    const std::string label = CommentText(tokens[0], static_cast<int>(std::strlen(tokens[0])));
    GCodeDialogField& field = TakeDialogField(*request, label.c_str());
    BuildDialogParameterName(field.parameterName, request->nameTitle.CStr(), tokens[0]);
    // These defaults are set on a reused field too, so a repeated label takes nothing from its
    // earlier definition. Missing or non-numeric tokens leave them standing.
    field.decimals = 3;
    field.defaultValue = 0.0;
    field.minimum = -100000.0;
    field.maximum = 100000.0;
    double decimals = field.decimals;
    if (tokenCount > 1 && ReadDialogNumber(tokens[1], decimals)) {
        const double rounded = std::round(decimals);
        // The limits are applied before the cast because converting a double outside the int range
        // is undefined. A token "2.6" gives 3 decimals.
        field.decimals = rounded > INT_MAX ? INT_MAX : rounded < INT_MIN ? INT_MIN : static_cast<int>(rounded);
    }
    if (tokenCount > 2)
        ReadDialogNumber(tokens[2], field.defaultValue);
    if (tokenCount > 3)
        ReadDialogNumber(tokens[3], field.minimum);
    if (tokenCount > 4)
        ReadDialogNumber(tokens[4], field.maximum);
    return 0;
}

// Returns 0 when there was nothing to show or the values were applied, and 2 when the dialog was
// not accepted. The outcome also stays in runtime.dialogAccepted.
int LineReaderCls::RunGCodeDialog()
{
    RuntimeState& runtime = interp->runtime;
    if (runtime.dialogRecord == nullptr)
        return 0;
    // Ownership moves here and the record is cleared, so a request is run once.
    std::unique_ptr<GCodeDialogRequest> request(runtime.dialogRecord);
    runtime.dialogRecord = nullptr;

    GCodeDialogOpener opener;
    if (interp->setup.showDialogs)
        opener = GetGCodeDialogOpener();
    // With dialogs switched off or no opener set, the request counts as accepted with its preset
    // values.
    if (!opener) {
        ApplyDialogValues(*interp, *request);
        runtime.dialogAccepted = true;
        return 0;
    }

    // What the dialog shows first comes from this thread's parameters, so
    // the dialog never reads the interpreter.
    request->inchUnits = runtime.modal.units == 1;
    for (GCodeDialogField& field : request->fields) {
        if (const NamedParam* entry = runtime.systemParams.Find(field.parameterName)) {
            field.current = entry->value;
            // ApplyDialogValues writes this class back with the value, so an existing parameter
            // keeps its unit class; a negative one becomes 0.
            field.unitClass = entry->unitClass > 0 ? entry->unitClass : 0;
        }
    }
    // Shared ownership lets the dialog side hold on to the session after this thread has stopped
    // waiting.
    auto session = std::make_shared<GCodeDialogSession>();
    session->request = std::move(request);
    runtime.dialogAccepted = false;
    opener(session);
    bool closed = false;
    // The wait yields false on a timeout; the loop ends once the dialog has closed or the thread
    // is asked to exit.
    while (!(closed = session->closed.wait(kDialogWaitSliceMs))) {
        if (juce::Thread::currentThreadShouldExit())
            break;
    }
    if (!closed)
        session->abandoned = true;
    // An answer counts only from a closed dialog; after an aborted wait the parameters stay
    // unchanged.
    const bool accepted = closed && session->accepted.load();
    if (accepted)
        ApplyDialogValues(*interp, *session->request);
    runtime.dialogAccepted = accepted;
    return accepted ? 0 : 2;
}

} // namespace Interpreter
