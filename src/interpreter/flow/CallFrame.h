#pragma once
// Call frames of the interpreter (frame 0 the main program, 1..100 called
// subs) and the O-word records of subs, numbered programs, control blocks
// and temporary subs.
#include "interpreter/LineList.h"
#include "interpreter/exec/ModalState.h"
#include "interpreter/params/NamedParams.h"
#include "interpreter/OwnedString.h"
#include "interpreter/params/ParamList.h"
#include "interpreter/reader/ParsedLine.h"

#include <forward_list>
#include <memory>

namespace Interpreter {

class InterpCls;

inline constexpr int kFrameCount = 101;    // frame 0 and up to 100 nested calls
inline constexpr int kMaxFrameIndex = kFrameCount - 1;
inline constexpr int kOWordNameSize = 512; // bytes of an O-word record's name, terminator included

class CallFrame {
public:
    // Empty name, line 0, no text, no saved parameters, empty local map, the
    // saved modal state at its defaults.
    CallFrame();
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

    // Empties the name, line counter 0, text null, saved parameters and local
    // map emptied, savedModal re-initialised, both flags cleared, block depth 0.
    void Clear();

    OwnedString name;        // "MAIN" for frame 0
    int lineCounter;         // 0-based index of the next line of text to read
    LineListCls* text;       // not owned: the program, a sub file's text or a temporary sub's
    ParamList savedParams;   // #1..#30 saved when this frame calls a sub
    NamedParamMap locals;    // the frame's local named parameters
    ModalState savedModal;   // saved by M70 or M73
    bool modalSaved;
    bool autoRestore;        // M73: restore when the sub returns
    // The caller's block depth when this frame was entered: blocks opened
    // inside the frame are closed with it when it returns from inside them.
    int blockDepthAtCall;
};

// Kinds of O-word records.
enum SubKind : int {
    kSubNone = 0,
    kSubSub = 1,
    kSubNumberedProgram = 2,
    kSubDo = 3,
    kSubWhile = 4,
    kSubRepeat = 5,
    kSubIf = 6,
    kSubTemporary = 7,
};

// Called when a temporary sub returns.
using SubReturnCallback = void (*)(InterpCls* interpreter);

// One O-word record.
class SubCls {
public:
    SubCls();
    ~SubCls();
    SubCls(const SubCls&) = delete;
    SubCls& operator=(const SubCls&) = delete;

    char name[kOWordNameSize];  // control-block names are qualified by their sub
    int startLine;              // the definition's or the block's opening line in its text
    int kind;                   // SubKind
    int level;                  // blockDepth when the block was opened; -1 for subs
    LineListCls text;           // own text (a sub file, a temporary sub); empty otherwise
    bool fromFile;              // text holds the sub
    int count;                  // passes completed before the current one
    bool done;                  // if: a branch was taken; loops: the loop is to end
    bool continued;             // set by continue
    double remaining;           // repetitions left (repeat, M98 L); any finite count
    int seekLine;               // N number sought after each start of a numbered program
    SubReturnCallback onReturn; // temporary subs
    InterpCls* interp;          // temporary subs
    ParsedLine savedLine;       // the calling line of a temporary sub
    int callLine;               // temporary subs: the caller's line they run for; -1 when not known
};

class SubList {
public:
    SubList() = default;
    ~SubList() { Clear(); }
    SubList(const SubList&) = delete;
    SubList& operator=(const SubList&) = delete;

    // The record of that name (compared over 512 characters ignoring the case
    // of a-z), moved to the head; null when none or for a null name.
    SubCls* Find(const char* name);
    // The record of that name, or a new one at the head; found or new, it
    // gets start line, kind and level, and its run fields are cleared.
    SubCls* FindOrAdd(const char* name, int startLine, int kind, int level);
    // Unlinks and frees the record.
    void Remove(SubCls* record);
    // Frees every record whose level is at least level; returns how many.
    int RemoveFromLevel(int level);
    // Frees every record.
    void Clear() { records.clear(); }
    bool IsEmpty() const { return records.empty(); }

    // Newest first.
    std::forward_list<std::unique_ptr<SubCls>>& GetRecords() { return records; }

private:
    std::forward_list<std::unique_ptr<SubCls>> records;
};

} // namespace Interpreter
