#pragma once
// A G-code dialog request under construction: built by the "name," and
// "dlg," comments of a program, pending in the interpreter's run-time state
// until the reader shows it, then freed.
#include "interpreter/OwnedString.h"

#include <list>
#include <limits>

inline constexpr int kDialogTextSize = 512; // bytes of a label or parameter name, terminator included

// One value field of a request.
struct GCodeDialogField {
    char label[kDialogTextSize];         // the field's name as written
    char parameterName[kDialogTextSize]; // the named system parameter that receives the value
    int decimals = 3;
    double defaultValue = 0.0;
    double minimum = -100000.0;
    double maximum = 100000.0;
    double value = std::numeric_limits<double>::quiet_NaN(); // NaN until the dialog sets it

    GCodeDialogField() : label{}, parameterName{} {}
};

struct GCodeDialogRequest {
    std::list<GCodeDialogField> fields;      // in the order of definition
    Interpreter::OwnedString title;
};

// Frees a request and its fields; null is allowed.
void FreeControlRecord(GCodeDialogRequest* request);
