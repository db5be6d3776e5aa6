#pragma once
// A motion record as one JSON object, for tests, dumps and tools that print
// what an interpreter run produced.
//
//   {"type":"MoveLine","line":3,"start":[0.0,0.0,...],"end":[...],"speed":10.0,...}
//
// "type" is the record type's name ("Marker" for type 0), "line" the program
// line counted from 1 (null for records from text that is not the program).
// Moves carry "start" and "end" (nine axis values X to W, null where unset),
// "speed" and "speedMode"; arcs also "centre", "radius", "angle" (swept) and
// "plane"; other types their payload fields under their own names. Numbers
// are written with '.' whatever the locale, six decimals at most, trailing
// zeros cut; values that are not finite are null. Text is UTF-8, decoded
// from Windows-1252.
#include "interpreter/record/MotionCmd.h"

#include <string>

namespace Interpreter {

std::string RecordToJson(const MotionCmd::Data& record);
// The same text in place of out's, in out's storage: a writer of many
// records keeps one string.
void WriteRecordJson(const MotionCmd::Data& record, std::string& out);
// The same text after out's (no line end): a writer of long runs gathers
// many records in one string.
void AppendRecordJson(const MotionCmd::Data& record, std::string& out);

// A number as the JSON text uses it ("null" when not finite).
std::string JsonNumber(double value);

} // namespace Interpreter
