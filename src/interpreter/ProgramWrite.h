#pragma once
// The one way to change the loaded program theProgram: open, import, editor
// update, transformation, paste and close all write it inside a
// ProgramWriteScope.
//
//     {
//         ProgramWriteScope write(ProgramWriteScope::Then::Preview);
//         if (!write.Granted())
//             return refuse(write.Refusal());     // theProgram left alone
//         theProgram.Clear();
//         theProgram.SetText(...);
//         theProgram.BuildLineIndex();
//     } // the preview of the new text starts here
//
// Opening a scope first takes the writers' lock, so that two writers never
// change the text at the same time, then tells whoever reads the program in
// the background (the preview loader registers itself here) to stop and
// waits until it has stopped; nothing reads the text behind the writer's
// back until the scope ends. Ending the scope does what Then says: start a
// preview of the new text, clear the preview (the text is now empty), or
// nothing (the caller starts the preview itself).
//
// Thread rules:
// - Any thread may open a scope (the message thread for open, close, paste,
//   the editor and the transformation dialogs; a converter's worker for the
//   end of an import), except a reader registered here (the preview thread
//   never writes the program).
// - Scopes nest on one thread; only the outermost one waits and acts.
// - Opening waits at most timeoutMs for other writers and for the reader to
//   stop. When that fails the scope is not granted and the caller must not
//   touch theProgram; Refusal() tells why.
// - Keep the scope to the change itself: read files and build the new text
//   first, then open the scope and swap the text in. Leave the text indexed
//   (BuildLineIndex) before the scope ends; the readers take the line count
//   as the index gives it.
//
// Without a registered reader (the command-line tools, most tests) a scope
// only serialises the writers.
#include <juce_core/juce_core.h>

class ProgramWriteScope {
public:
    // What the end of the (outermost) scope does.
    enum class Then : int {
        Preview = 0,      // the text changed: preview it
        ClearPreview = 1, // the text is now empty or closed: clear the preview
        Nothing = 2,      // the caller starts or clears the preview itself
    };

    // The preview thread's own stop time-out.
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit ProgramWriteScope(Then then, int timeoutMs = kDefaultTimeoutMs);
    ~ProgramWriteScope();
    ProgramWriteScope(const ProgramWriteScope&) = delete;
    ProgramWriteScope& operator=(const ProgramWriteScope&) = delete;

    bool Granted() const { return granted; }
    // Why the scope was not granted; empty when it was.
    const juce::String& Refusal() const { return refusal; }

    // Changes what the end does (for example ClearPreview when a load
    // failed halfway and the text had to be emptied).
    void SetThen(Then newThen) { then = newThen; }

private:
    Then then;
    bool granted = false;
    bool outermost = false;
    juce::String refusal;
};

// The background reader of theProgram (the preview loader). Begin is called
// when the outermost scope opens, on the writer's thread: stop reading and
// return once stopped, within timeoutMs; false when that did not happen in
// time. End is called when it closes, with the Then of the outermost scope
// (as an int), and only when Begin said true.
namespace ProgramWriteHooks {

using BeginFn = bool (*)(void* user, int timeoutMs);
using EndFn = void (*)(void* user, int then);

// Registers the reader; waits for scopes that are open. Replaces a reader
// registered before.
void Install(BeginFn begin, EndFn end, void* user);
// Removes the reader registered with user (nothing when another one is);
// waits for scopes that are open, so that user may be destroyed afterwards.
void Remove(void* user);

} // namespace ProgramWriteHooks
