#pragma once
// A G-code dialog request under construction: built by the "name," and
// "dlg," comments of a program, pending in the interpreter's run-time state
// until the reader shows it, then freed.
//
// Showing a request goes through an opener that the user interface installs
// (SetGCodeDialogOpener). The reader hands it a session that owns the
// request; the opener shows the dialog elsewhere (the message thread) and
// returns at once, and the dialog side later fills in the field values, sets
// accepted and signals closed. The interpreter's thread waits for that in
// slices of 100 ms and gives up when its own thread is asked to exit. The
// session is shared, so a dialog that outlives the wait still writes into
// valid memory, and the interpreter only takes the values after the signal.
#include "interpreter/OwnedString.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>

inline constexpr int kDialogTextSize = 512; // bytes of a label or parameter name, terminator included

// One value field of a request.
struct GCodeDialogField {
    char label[kDialogTextSize];         // the field's name as shown
    char parameterName[kDialogTextSize]; // the named system parameter that receives the value
    int decimals = 3;
    double defaultValue = 0.0;
    double minimum = -100000.0;
    double maximum = 100000.0;
    double value = std::numeric_limits<double>::quiet_NaN(); // NaN until the dialog sets it
    // What the parameter held when the request was shown (NaN: no entry) and
    // its unit class (0 for a new one); the value is written back with it.
    double current = std::numeric_limits<double>::quiet_NaN();
    int32_t unitClass = 0;

    GCodeDialogField() : label{}, parameterName{} {}
};

struct GCodeDialogRequest {
    std::list<GCodeDialogField> fields;      // in the order of definition
    Interpreter::OwnedString title;          // as shown: UTF-8 comments read as such
    Interpreter::OwnedString nameTitle;      // as written: the title part of the parameter names
    bool inchUnits = false;                  // the program's units were inches (G20) when it was shown
};

// Frees a request and its fields; null is allowed.
void FreeControlRecord(GCodeDialogRequest* request);

// The system parameter name of a field: "_", the title, "-" and the label,
// with a blank turned into '_', digits, '_' and '-' kept, and every other
// character lower-cased and turned into '_' unless it is then a letter a-z.
// Cut to kDialogTextSize - 1 characters.
void BuildDialogParameterName(char (&out)[kDialogTextSize], const char* title, const char* label);

// One showing of a request.
struct GCodeDialogSession {
    std::unique_ptr<GCodeDialogRequest> request; // the dialog writes each field's value
    std::atomic<bool> accepted{false};           // set by the dialog's confirmation
    juce::WaitableEvent closed;                  // signalled by the dialog side when it is done
    std::atomic<bool> abandoned{false};          // the waiting side gave up; the dialog may close
};

// Called on the interpreter's thread; must not wait for the dialog itself.
using GCodeDialogOpener = std::function<void(const std::shared_ptr<GCodeDialogSession>& session)>;

// Installs the opener for every interpreter; an empty one restores the
// default, under which a request takes its fields' default values and
// counts as confirmed (as with the setup's showDialogs off).
void SetGCodeDialogOpener(GCodeDialogOpener opener);
GCodeDialogOpener GetGCodeDialogOpener();
