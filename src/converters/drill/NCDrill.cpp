/*
 * Turns the text of an Excellon drill file into a drilling program, or just works out its units,
 * zero suppression and number format. Both modes share one line loop: detection gathers evidence
 * that is weighed after the last line, while conversion collects holes in tool layers of an
 * ImportWriter, which are then mirrored, sorted and written out. Conversion does not take units or
 * format from the header, so the job must already hold them, for instance from an earlier
 * detection.
 */
#include "converters/drill/NCDrill.h"

#include "hooks/MainFormHooks.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/prepare/BoardMirror.h"
#include "converters/writer/ImportMessages.h"
#include "converters/writer/ImportText.h"
#include "converters/writer/ImportWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using std::string_view;

bool Contains(string_view line, const char* key)
{
    return line.find(key) != string_view::npos;
}

// A line shorter than the key gives a shorter substr, which compares unequal, so short lines need
// no test of their own.
bool BeginsWith(string_view line, const char* key)
{
    return line.substr(0, std::char_traits<char>::length(key)) == key;
}

// The leading digits of text as an int, saturated.
int LeadingInt(string_view text)
{
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        // The cap keeps the result inside an int and the product inside a long long, however many
        // digits follow.
        value = std::min(value * 10 + (c - '0'), 1000000000LL);
    }
    return static_cast<int>(value);
}

// The text up to its first character that is not a digit or a point.
string_view DigitsAndPoints(string_view text)
{
    size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.'))
        ++n;
    return text.substr(0, n);
}

// A coordinate text: up to its first character that is no part of a number.
string_view CoordinateText(string_view text)
{
    size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.' || text[n] == '+' || text[n] == '-'))
        ++n;
    return text.substr(0, n);
}

// Whether a number's digits are followed by what makes it another number
// than they say: an exponent ("1e300"), or "nan" and "inf" written for it.
bool NumberGoesOn(string_view number, string_view rest)
{
    // Of "1e300" the digits stop at "1" and rest holds "e300"; without this test the value would
    // pass as 1. An e with no digit or sign after it is not taken for an exponent.
    if (!rest.empty() && (rest[0] == 'e' || rest[0] == 'E') && rest.size() > 1 &&
        ((rest[1] >= '0' && rest[1] <= '9') || rest[1] == '+' || rest[1] == '-'))
        return true;
    if (number.find_first_of("0123456789") != string_view::npos)
        return false;
    // Setting bit 0x20 makes ASCII letters lower case, so "NaN" matches too. A sign may come
    // first: "-inf" leaves "-" as the number, which has no digit and so gets this far.
    auto startsWithWord = [rest](const char* word) {
        if (rest.size() < 3)
            return false;
        for (size_t k = 0; k < 3; ++k)
            if ((rest[k] | 0x20) != word[k])
                return false;
        return true;
    };
    return startsWithWord("nan") || startsWithWord("inf");
}

// The value as the file wrote it, for a message: up to the next blank or
// letter of another word.
juce::String WrittenValue(string_view text)
{
    size_t n = 0;
    while (n < text.size() && n < 40 && static_cast<unsigned char>(text[n]) > ' ' && text[n] != 'X' && text[n] != 'Y' &&
           text[n] != 'C' && text[n] != 'F' && text[n] != 'S' && text[n] != 'T')
        ++n;
    return ImportText::ShownValue(text.substr(0, n));
}

// strtod needs a terminated string, which a view into the file text is not, hence the copy. Text
// without a number gives 0 and a value too large gives infinity.
double Number(string_view text)
{
    return std::strtod(std::string(text).c_str(), nullptr);
}

string_view Trim(string_view line)
{
    size_t start = 0, end = line.size();
    while (start < end && static_cast<unsigned char>(line[start]) <= ' ')
        ++start;
    while (end > start && static_cast<unsigned char>(line[end - 1]) <= ' ')
        --end;
    return line.substr(start, end - start);
}

// The X and Y texts of a hit line.
void HitTexts(string_view line, string_view& x, string_view& y)
{
    // Each text ends where the other letter begins, in either order: "X100Y200" and "Y200X100"
    // both give "100" and "200". The later one runs to the end of the line, so conversion still
    // cuts it with CoordinateText. An absent letter leaves its text empty.
    const size_t xAt = line.find('X'), yAt = line.find('Y');
    x = y = string_view();
    if (xAt != string_view::npos)
        x = line.substr(xAt + 1, yAt != string_view::npos && yAt > xAt ? yAt - xAt - 1 : string_view::npos);
    if (yAt != string_view::npos)
        y = line.substr(yAt + 1, xAt != string_view::npos && xAt > yAt ? xAt - yAt - 1 : string_view::npos);
}

// What detection has learnt so far. It is kept beside the job because a value there does not show
// whether the file stated it or it is still the start value.
struct Detection {
    bool unitsStated = false;
    bool formatDetermined = false;
    bool zeroModeStated = false;
    bool formatStated = false; // by FILE_FORMAT=
    size_t longest = 0;
    bool leadingZeroSeen = false;
    bool trailingZeroSeen = false;
};

// The header keys of detection mode; true when one matched.
bool DetectHeader(string_view line, NCDrillJob& job, Detection& d)
{
    // The key is looked for anywhere, so ";FILE_FORMAT=2:4" counts although it stands in a
    // comment. Skipping its 12 characters leaves "2:4", read as 2 and 4.
    const size_t format = line.find("FILE_FORMAT=");
    if (format != string_view::npos) {
        const string_view rest = line.substr(format + 12);
        const size_t colon = rest.find(':');
        if (colon != string_view::npos && colon > 0) {
            const int integer = LeadingInt(rest), decimal = LeadingInt(rest.substr(colon + 1));
            // Returning before the flags are set treats the key as absent, so a tool diameter or
            // FinishDetection can still supply the format.
            if (integer > NCDrill::kMaxDigits || decimal > NCDrill::kMaxDigits)
                return true; // no format a drill file can hold
            job.IntegerDigits = integer;
            job.DecimalDigits = decimal;
        }
        // Also reached without a colon. The digits then stay as they were, and from a start of 0 :
        // 0 FinishDetection goes on to its guess by length.
        d.formatDetermined = true;
        d.formatStated = true;
        return true;
    }
    const bool inch = Contains(line, "INCH");
    if (inch || Contains(line, "METRIC")) {
        job.UnitsMM = !inch;
        d.unitsStated = true;
        // TZ and LZ name the zeros that are kept, so each clears the opposite flag: after
        // "METRIC,LZ" trailing zeros are missing from the coordinates and CoordinateValue adds
        // them back.
        const size_t tz = line.find("TZ"), lz = line.find("LZ");
        if (tz != string_view::npos && tz > 0) {
            job.LeadingZeros = false;
            d.zeroModeStated = true;
        }
        if (lz != string_view::npos && lz > 0) {
            job.TrailingZeros = false;
            d.zeroModeStated = true;
        }
        return true;
    }
    if (BeginsWith(line, "M71") || BeginsWith(line, "M72")) {
        job.UnitsMM = BeginsWith(line, "M71");
        d.unitsStated = true;
        return true;
    }
    return BeginsWith(line, "FMAT");
}

// Fills in what the file left open. The order matters: zero flags first, then units, then digits,
// because the choice of digits depends on the other two.
void FinishDetection(NCDrillJob& job, const Detection& d)
{
    if (!d.zeroModeStated) {
        job.LeadingZeros = d.leadingZeroSeen;
        job.TrailingZeros = d.trailingZeroSeen;
    }
    const int longest = static_cast<int>(std::min<size_t>(d.longest, 1000));
    if (!d.unitsStated) {
        if (d.formatDetermined) {
            // Few decimals or many integer digits point to millimetres. With 4 decimals, a longest
            // text of 6 leaves 2 before the point and the units stay as they were; one of 8 leaves
            // 4 and means millimetres.
            if (job.DecimalDigits <= 3 || longest - job.DecimalDigits >= 4)
                job.UnitsMM = true;
        } else if (longest >= 8) {
            job.UnitsMM = true;
        }
    }
    if (d.formatDetermined && job.IntegerDigits != 0)
        return;
    if (d.zeroModeStated && !d.formatStated) {
        // A header that states the zero suppression writes the coordinates in
        // the standard format of its units; the decimals of a tool diameter
        // say nothing about them.
        job.IntegerDigits = job.UnitsMM ? 4 : 2;
        job.DecimalDigits = job.UnitsMM ? 3 : 4;
        return;
    }
    // The decimals are known here but not the integer digits, as after a diameter "C0.800": in
    // millimetres that ends as 4 : 3, in inches as 2 : 4.
    if (d.formatDetermined && job.IntegerDigits == 0 && job.DecimalDigits > 0) {
        job.IntegerDigits = job.UnitsMM ? 4 : 2;
        // Inch tool tables are written in thousandths whatever the
        // coordinates' format: those take the standard inch format.
        if (!job.UnitsMM && !d.formatStated)
            job.DecimalDigits = 4;
        return;
    }
    // With both zeros kept, a coordinate is written at full width and the longest text gives the
    // digit total: 7 in millimetres means 4 : 3, 6 in inches means 2 : 4. Lengths not tested for,
    // or suppressed zeros, take 4 : 4 or 2 : 5.
    const bool both = job.LeadingZeros && job.TrailingZeros;
    if (job.UnitsMM) {
        job.IntegerDigits = 4;
        job.DecimalDigits = both && longest == 6 ? 2 : (both && longest == 7 ? 3 : 4);
    } else {
        job.IntegerDigits = 2;
        job.DecimalDigits = both && longest == 5 ? 3 : (both && longest == 6 ? 4 : 5);
    }
}

// A coordinate text in the file's units.
double CoordinateValue(string_view text, const NCDrillJob& job)
{
    if (text.find('.') != string_view::npos)
        return Number(text); // written with its point: taken as written
    std::string digits(text);
    int d = 0;
    for (const char c : digits)
        if (c != '+' && c != '-')
            ++d;
    int integer = 0, decimal = 0;
    // Three ways to place the implied point. A full format counts its decimals from the right.
    // Without one, kept leading zeros fix the point from the left: "012345" in millimetres has 4
    // digits before it and reads 123.45. Otherwise it stands 3 (millimetres) or 4 (inches) digits
    // from the right.
    if (job.IntegerDigits > 0 && job.DecimalDigits > 0) {
        integer = std::min(job.IntegerDigits, NCDrill::kMaxDigits);
        decimal = std::min(job.DecimalDigits, NCDrill::kMaxDigits);
    } else if (job.LeadingZeros) {
        integer = job.UnitsMM ? 4 : 2;
        // Negative for a text shorter than integer. Dividing by that power of ten then multiplies,
        // so "12" in millimetres reads 1200, as if the missing zeros were there.
        decimal = d - integer;
    } else {
        decimal = job.UnitsMM ? 3 : 4;
        integer = d - decimal;
    }
    // Suppressed trailing zeros must be restored before the division, or the point lands too far
    // left: "015" at 2 : 4 becomes "015000" and reads 1.5 instead of 0.0015. Missing leading zeros
    // do not change the value and need no such step.
    if (!job.TrailingZeros)
        for (; d < integer + decimal; ++d)
            digits += '0';
    return Number(digits) / std::pow(10.0, decimal);
}

// The tool report line of one layer.
void ToolLine(ImportWriter& writer, const ImportLayer& layer)
{
    // Layer diameters are in millimetres whatever the file's units, so inch output divides them:
    // 0.8 mm is written as 0.031" (0.8mm).
    if (writer.InchOutput())
        writer.Printf(";  Tool: %d; Dia: %.3f%s (%.1f%s)", layer.ToolNumber, layer.ToolDiameter / 25.4, "\"",
                      layer.ToolDiameter, "mm");
    else
        writer.Printf(";  Tool: %d; Dia: %.1f%s", layer.ToolNumber, layer.ToolDiameter, "mm");
    writer.FlushLine();
}

// Writes the program from the filled layers. Mirroring and sorting come before the first line of
// text, because the tool list and the drilling use the layers as those steps leave them. A false
// return can leave lines in program, so the caller has to discard it then.
bool WriteDrillProgram(ImportWriter& writer, NCDrillJob& job, Interpreter::LineListCls& program, juce::String& error)
{
    MainForm_Progress_CB(0.9);
    writer.SetOutput(&program);
    writer.SourceName = job.FileName;
    writer.ScriptEnabled = job.ScriptEnabled;
    writer.FeedSpeed = job.FeedSpeed;
    writer.PlungeSpeed = job.PlungeSpeed;
    writer.UseToolChange = job.UseToolChange;
    writer.UseSpindle = job.UseSpindle;
    writer.SpindleSpeed = job.SpindleSpeed;
    writer.UseFlood = job.UseFlood;
    writer.UseMist = job.UseMist;
    writer.SafeHeight = job.SafeHeight;
    writer.StartHeight = job.StartHeight;
    writer.CutHeight = job.CutHeight;
    writer.Mode = 0;
    writer.Plane = 0;
    writer.AxesXYZ = true;
    writer.AxesABC = writer.AxesUVW = false;
    // The holes were converted to millimetres when they were stored, so no scale is left to apply.
    writer.Scale = 1.0;
    writer.UseToolChangePause = false;
    writer.SafeHeightEnabled = true;

    // Kept before the size is filled in below: MirrorBoard gets the width the caller gave, not one
    // derived from the holes.
    const double givenWidth = job.PCBSizeX;
    if (writer.CountPaths() > 0) {
        AxisVector minimum, maximum;
        writer.GetExtents(minimum, maximum);
        // The negated comparison is also true for NaN, so that is replaced by the extent of the
        // holes just as zero or a negative size is.
        if (!(job.PCBSizeX > 0.0))
            job.PCBSizeX = maximum.X - minimum.X;
        if (!(job.PCBSizeY > 0.0))
            job.PCBSizeY = maximum.Y - minimum.Y;
    }
    if (job.Mirror)
        MirrorBoard(writer, givenWidth);
    writer.SortPaths(false);

    // The caller refuses a file without holes: a program of no move.
    if (writer.CountPaths() < 1) {
        error = "The drill file drills no hole";
        return false;
    }
    writer.WriteLine("%");
    writer.WriteLine(job.UnitsMM ? ";  Units: Millimeters" : ";  Units: Inches");
    writer.Printf(";  Format: %d : %d", job.IntegerDigits, job.DecimalDigits);
    writer.FlushLine();
    writer.WriteLine(job.LeadingZeros ? ";  Keep Leading Zeros" : ";  Suppress Leading Zeros");
    writer.WriteLine(job.TrailingZeros ? ";  Keep Trailing Zeros" : ";  Suppress Trailing Zeros");
    const std::vector<ImportLayer*> layers = writer.Layers();
    for (const ImportLayer* layer : layers)
        ToolLine(writer, *layer);
    writer.WriteHeader();
    for (const ImportLayer* layer : layers)
        writer.WriteDrillLayer(layer->Name);
    writer.WriteFooter();
    writer.WriteLine("%");
    if (writer.Failed()) {
        error = writer.FailureText();
        return false;
    }
    return true;
}

} // namespace

namespace {

// What the file uses that the import does not build, told by the start of
// a line (drill mode); empty when the line holds none of it.
const char* LeftOutCode(string_view line)
{
    // Searched in the whole line, since a slot has the code between its two points, as in
    // "X100Y200G85X300Y400". The codes below are expected at the start.
    if (line.find("G85") != string_view::npos)
        return "G85 slot not drilled";
    if (BeginsWith(line, "G00") || BeginsWith(line, "G01") || BeginsWith(line, "G02") || BeginsWith(line, "G03"))
        return "routing not cut";
    if (BeginsWith(line, "M15") || BeginsWith(line, "M16") || BeginsWith(line, "M17"))
        return "routing not cut";
    if (BeginsWith(line, "G93"))
        return "zero set (G93) not applied";
    if (BeginsWith(line, "M97") || BeginsWith(line, "M98"))
        return "canned text not drilled";
    // M02 counts as a repeat only with an X or Y offset; a bare one is not reported.
    if (BeginsWith(line, "M25") || (BeginsWith(line, "M02") && (Contains(line, "X") || Contains(line, "Y"))))
        return "pattern repeat not drilled";
    if (BeginsWith(line, "M70") || BeginsWith(line, "M80") || BeginsWith(line, "M90"))
        return "axis swap or mirror not applied";
    return nullptr;
}


} // namespace

namespace {

// Why a drill file read without error drills nothing: the tools it defines,
// and what it left out.
juce::String NoHoleReason(size_t tools, const std::vector<juce::String>& leftOut)
{
    juce::String reason = "The drill file drills no hole";
    if (tools > 0)
        reason += ": it defines " + juce::String(static_cast<juce::int64>(tools)) +
                  (tools == 1 ? " tool" : " tools") + " but no hole";
    reason += ImportMessages::LeftOutClause(leftOut);
    return reason;
}

} // namespace

// Within the loop the order of tests counts: modal codes such as G91 and G05 take effect before
// the line is judged as left out, tool, repeat or hole. Holes gather in a local writer, so program
// stays untouched until WriteDrillProgram runs.
bool ConvertNCDrillText(NCDrillJob& job, std::string_view text, Interpreter::LineListCls* program,
                        juce::String& error, std::vector<juce::String>* messages, const DrillProgress& progress)
{
    const bool detect = job.DetectFormat;
    if (!detect) {
        if (!job.Validate(error))
            return false;
        if (program == nullptr) {
            error = "No program to write into";
            return false;
        }
    }
    if (!detect && ImportText::LooksBinary(text)) {
        error = "The file is not an Excellon drill file: it holds binary data";
        return false;
    }
    auto writer = std::make_unique<ImportWriter>();
    ImportMessages leftOut;
    Detection d;
    // Number on the last T line, whether that defined or selected a tool; 0 means none.
    int tool = 0;
    // The current position in file units. It outlives the line, since an axis that a line leaves
    // out keeps its value.
    double x = 0.0, y = 0.0;
    bool haveHit = false;     // a hole before: what a repeat repeats
    bool routing = false;     // G00 to G03 until G05: moves of a router, no holes
    bool incremental = false; // G91 or ICI,ON: coordinates relative to the last hole
    bool drillData = false;   // any header key, tool, hole or end code
    std::vector<int> defined; // tools with a diameter, in order
    size_t hits = 0, refused = 0;
    size_t repeated = 0; // holes made by repeats
    // The layer is found by its name, made from the parsed number, so "T1" and "T01" share one
    // layer.
    auto toolLayer = [&](int number) -> ImportLayer& {
        ImportLayer& layer = writer->GetLayer("Tool: " + juce::String(number));
        layer.ToolNumber = number;
        return layer;
    };
    auto isDefined = [&](int number) { return std::find(defined.begin(), defined.end(), number) != defined.end(); };
    // Stores the hole at (hx, hy) file units; false when the import must stop.
    auto addHole = [&](double hx, double hy, int lineNumber) -> bool {
        // Applies only once some tool has a diameter. In a file that gives none, holes go to the
        // layer of their tool number, and one message after the loop tells of the zero diameters.
        if (!defined.empty() && !isDefined(tool)) {
            error = "Line " + juce::String(lineNumber) + ": " +
                    (tool == 0 ? juce::String("a hole with no tool selected")
                               : "tool T" + juce::String(tool) + " drills a hole but is not defined");
            return false;
        }
        const double factor = job.UnitsMM ? 1.0 : 25.4;
        const double mx = hx * factor, my = hy * factor;
        // A hole out of range is counted and dropped without ending the import. isfinite is needed
        // because NaN would pass both comparisons with the limit.
        if (!std::isfinite(mx) || !std::isfinite(my) || std::fabs(mx) > NCDrill::kMaxCoordinate ||
            std::fabs(my) > NCDrill::kMaxCoordinate) {
            ++refused;
            return true;
        }
        if (++hits > NCDrill::kMaxHits) {
            error = "The drill file has more than " + juce::String(static_cast<juce::int64>(NCDrill::kMaxHits)) +
                    " holes";
            return false;
        }
        toolLayer(tool).AddPath().AddXYZ(mx, my, kAxisUnset, 0.0);
        return true;
    };
    // A coordinate whose digits go on as an exponent, "nan" or "inf".
    juce::String badCoordinate;
    // Remembers the first bad value and still returns the digits. Whoever calls readPosition must
    // look at badCoordinate afterwards and end the import there.
    auto checkNumber = [&](char letter, string_view written) {
        const string_view number = CoordinateText(written);
        if (badCoordinate.isEmpty() && NumberGoesOn(number, written.substr(number.size())))
            badCoordinate = juce::String::charToString(letter) + " value '" + WrittenValue(written) + "'";
        return number;
    };
    // The X and Y texts of a line into the current position.
    auto readPosition = [&](string_view line) -> bool {
        string_view xText, yText;
        HitTexts(line, xText, yText);
        xText = checkNumber('X', xText);
        yText = checkNumber('Y', yText);
        if (xText.empty() && yText.empty())
            return false;
        // After "X10.Y20.", the line "X30." means 30, 20 in absolute coordinates and 40, 20 in
        // incremental ones.
        if (!xText.empty())
            x = (incremental ? x : 0.0) + CoordinateValue(xText, job);
        if (!yText.empty())
            y = (incremental ? y : 0.0) + CoordinateValue(yText, job);
        return true;
    };

    size_t pos = 0;
    int lineNumber = 0;
    string_view whole;
    while (ImportText::NextLine(text, pos, whole)) {
        ++lineNumber;
        // Runs once in 4096 lines, so a stop takes effect at the next such line, and a shorter
        // file never asks.
        if ((lineNumber & 4095) == 0 && progress &&
            !progress(static_cast<double>(pos) / static_cast<double>(text.size()))) {
            error = "The import was stopped";
            return false;
        }
        const string_view line = Trim(whole);
        if (line.empty())
            continue;
        if (line[0] == '%') {
            drillData = true;
            continue;
        }
        // Keys are not looked for in the header block alone, so a later one overrides an earlier
        // one.
        if (detect && DetectHeader(line, job, d))
            continue;
        if (!detect) {
            // Conversion takes these keys as a sign of drill data but does not apply them: the
            // units and format in the job hold, even against the file.
            if (Contains(line, "INCH") || Contains(line, "METRIC") || BeginsWith(line, "M48") ||
                BeginsWith(line, "M30") || BeginsWith(line, "M71") || BeginsWith(line, "M72") ||
                BeginsWith(line, "FMAT") || Contains(line, "FILE_FORMAT="))
                drillData = true;
            if (BeginsWith(line, "ICI"))
                incremental = !Contains(line, "OFF");
            if (BeginsWith(line, "G90"))
                incremental = false;
            else if (BeginsWith(line, "G91"))
                incremental = true;
            // Routing is a mode: after G01 a plain line of coordinates is a cutter move and no
            // hole, until G05 returns to drilling.
            if (BeginsWith(line, "G05"))
                routing = false;
            else if (BeginsWith(line, "G00") || BeginsWith(line, "G01") || BeginsWith(line, "G02") ||
                     BeginsWith(line, "G03"))
                routing = true;
            if (const char* what = LeftOutCode(line)) {
                leftOut.AddLeftOut(lineNumber, what);
                // The position still follows the line, so a later line with one axis or a relative
                // move starts from there. Of a slot just the point before G85 is read; for the
                // other codes find gives npos and substr keeps the whole line.
                readPosition(line.substr(0, line.find("G85")));
                if (badCoordinate.isNotEmpty()) {
                    error = "Line " + juce::String(lineNumber) + ": the " + badCoordinate + " is not a coordinate";
                    return false;
                }
                continue;
            }
        }
        if (line[0] == 'M')
            continue;
        // One branch serves definitions ("T1C0.8") and selections ("T1"). Both make the tool
        // current, so holes that follow a tool table without a selection go to its last tool.
        if (line[0] == 'T') {
            const string_view number = DigitsAndPoints(line.substr(1));
            if (number.empty())
                continue;
            drillData = true;
            tool = LeadingInt(number);
            // T0 deselects: a hole after it is refused once any tool is defined.
            if (tool == 0)
                continue;
            // Finds the diameter behind other values too, as in "T1F200S65C0.8".
            const size_t c = line.find('C', 1);
            if (c != string_view::npos) {
                const string_view written = line.substr(c + 1);
                const string_view diameter = DigitsAndPoints(written);
                double value = Number(diameter);
                const double millimetres = job.UnitsMM ? value : value * 25.4;
                // "T1C-1" has no digits where the diameter begins: read as
                // it stands it would be a tool of 0 mm.
                const bool negative = !written.empty() && written[0] == '-';
                // The limit is in millimetres, so inch values are compared after conversion: 50000
                // inches are 1270000 mm and refused, while 50000 mm pass. Detection does not
                // refuse and leaves the report to the conversion.
                if (!detect && (negative || NumberGoesOn(diameter, written.substr(diameter.size())) ||
                                !std::isfinite(value) || millimetres > NCDrill::kMaxDiameter)) {
                    error = "Line " + juce::String(lineNumber) + ": the diameter '" + WrittenValue(written) +
                            "' of tool T" + juce::String(tool) + " is no diameter a tool can have (0 to " +
                            juce::String(NCDrill::kMaxDiameter) + " mm)";
                    return false;
                }
                // Matters in detection, where an overflowing diameter was not refused above; 0
                // keeps it from counting as millimetres below.
                if (!std::isfinite(value))
                    value = 0.0;
                if (detect) {
                    const size_t point = diameter.find('.');
                    const size_t decimals = point == string_view::npos ? 0 : diameter.size() - point - 1;
                    // Unless FILE_FORMAT came first, the first diameter with 2 to 8 decimals sets
                    // the decimals: "C0.80" gives 2. The integer digits are left to
                    // FinishDetection.
                    if (!d.formatDetermined && point != string_view::npos && decimals >= 2 && decimals <= 8) {
                        job.DecimalDigits = static_cast<int>(decimals);
                        d.formatDetermined = true;
                    }
                    // A diameter of about 1 or more, such as "C1.20", is taken for millimetres; a
                    // smaller one leaves the units open.
                    if (!d.unitsStated && value >= 0.999999) {
                        job.UnitsMM = true;
                        d.unitsStated = true;
                    }
                } else {
                    ImportLayer& layer = toolLayer(tool);
                    layer.ToolDiameter = job.UnitsMM ? value : value * 25.4;
                    // A tool defined twice keeps one entry here and the later diameter in its
                    // layer.
                    if (!isDefined(tool))
                        defined.push_back(tool);
                }
            } else if (!detect && writer->FindLayer("Tool: " + juce::String(tool)) == nullptr) {
                // Gives a tool selected without a definition its layer. The FindLayer test
                // protects a diameter set earlier, which a mere selection must not reset. The tool
                // stays out of defined.
                toolLayer(tool).ToolDiameter = 0.0;
            }
            continue;
        }
        if (!detect && line[0] == 'R') {
            // A repeat: the last hole again count times, each shifted by the
            // offsets from the one before.
            drillData = true;
            const string_view countText = DigitsAndPoints(line.substr(1));
            const int count = LeadingInt(countText);
            if (!haveHit) {
                leftOut.AddLeftOut(lineNumber, "repeat without a hole before it not drilled");
                continue;
            }
            string_view dxText, dyText;
            HitTexts(line, dxText, dyText);
            dxText = CoordinateText(dxText);
            dyText = CoordinateText(dyText);
            // Offsets follow the same format rules as coordinates, and a missing one is 0, so
            // "R3X5." repeats along X alone.
            const double dx = dxText.empty() ? 0.0 : CoordinateValue(dxText, job);
            const double dy = dyText.empty() ? 0.0 : CoordinateValue(dyText, job);
            if (dx == 0.0 && dy == 0.0) {
                // Every copy would fall into the hole itself.
                leftOut.AddLeftOut(lineNumber, "repeat without an offset not drilled");
                continue;
            }
            // Tested before the loop, so a huge count ends here and not after millions of holes.
            // The min keeps the unsigned difference from wrapping around.
            if (static_cast<size_t>(count) > NCDrill::kMaxHits - std::min(hits, NCDrill::kMaxHits)) {
                error = "The drill file has more than " +
                        juce::String(static_cast<juce::int64>(NCDrill::kMaxHits)) + " holes";
                return false;
            }
            // A few bytes of repeat would otherwise make millions of holes in
            // one row, whose ordering grows faster than their number.
            repeated += static_cast<size_t>(count);
            if (repeated > NCDrill::kMaxRepeatedHoles) {
                error = "Line " + juce::String(lineNumber) + ": the repeats of the file make more than " +
                        juce::String(static_cast<juce::int64>(NCDrill::kMaxRepeatedHoles)) +
                        " holes (this one " + juce::String(count) + ")";
                return false;
            }
            // The position moves with the copies and stays at the last: from X 10, two repeats of
            // 5 give holes at 15 and 20, and a relative line after them goes on from 20.
            for (int k = 0; k < count; ++k) {
                x += dx;
                y += dy;
                if (!addHole(x, y, lineNumber))
                    return false;
            }
            continue;
        }
        if (line[0] != 'X' && line[0] != 'Y')
            continue;
        drillData = true;
        if (detect) {
            string_view xText, yText;
            HitTexts(line, xText, yText);
            // A zero at either end of a coordinate shows that zeros there are not suppressed.
            // FinishDetection uses that only if the header did not state the zero mode.
            for (const string_view t : {xText, yText}) {
                d.longest = std::max(d.longest, t.size());
                if (!t.empty() && t.front() == '0')
                    d.leadingZeroSeen = true;
                if (!t.empty() && t.back() == '0')
                    d.trailingZeroSeen = true;
            }
            continue;
        }
        const bool read = readPosition(line);
        // Tested before read, because "Xnan" yields an empty number and would otherwise be skipped
        // as a line without coordinates.
        if (badCoordinate.isNotEmpty()) {
            error = "Line " + juce::String(lineNumber) + ": the " + badCoordinate + " is not a coordinate";
            return false;
        }
        if (!read)
            continue;
        // readPosition has already moved the position, so a relative hole after G05 starts from
        // where the cutter ended.
        if (routing) {
            leftOut.AddLeftOut(lineNumber, "routing not cut");
            continue;
        }
        haveHit = true;
        if (!addHole(x, y, lineNumber))
            return false;
    }
    if (refused > 0)
        leftOut.AddMessage(juce::String(static_cast<juce::int64>(refused)) + " holes beyond +-1e9 mm skipped");
    // Detection ends here without writing anything, and succeeds even if no coordinate was found;
    // the format then rests on the defaults.
    if (detect) {
        FinishDetection(job, d);
        MainForm_Progress_CB(0);
        return true;
    }
    // Comes before the test for holes, so a file with no sign of drill data gets this reason and
    // not that it drills no hole.
    if (!drillData) {
        error = "The file holds no Excellon drill data: no header, tool or hole";
        return false;
    }
    if (defined.empty() && hits > 0)
        leftOut.AddMessage("no tool of the file has a diameter: the tools are written with diameter 0");
    // Handed over before the test for holes, so the caller learns what was left out even when that
    // test fails. Errors inside the loop return without these messages.
    if (messages != nullptr)
        for (const juce::String& m : leftOut.Messages())
            messages->push_back(m);
    if (hits == 0) {
        error = NoHoleReason(defined.size(), leftOut.Messages());
        return false;
    }
    const bool ok = WriteDrillProgram(*writer, job, *program, error);
    MainForm_Progress_CB(0);
    return ok;
}

// The view points into bytes, which lives until the call returns, so nothing may keep the text
// longer. job.DetectFormat picks the mode.
bool ConvertNCDrill(NCDrillJob& job, const juce::String& fileName, Interpreter::LineListCls* program,
                    juce::String& error, std::vector<juce::String>* messages, const DrillProgress& progress)
{
    juce::MemoryBlock bytes;
    if (!LoadDrawingFile(fileName, NCDrill::kMaxFileBytes, bytes, error))
        return false;
    return ConvertNCDrillText(job, std::string_view(static_cast<const char*>(bytes.getData()), bytes.getSize()),
                              program, error, messages, progress);
}

bool DetectNCDrillFormat(ImportNCDrillOptions& options)
{
    NCDrillJob job = NCDrillJob::From(options, true);
    // Detection relies on these start values: 0 digits mean "not known" to FinishDetection, inches
    // hold until something points to millimetres, and TZ or LZ merely clears a flag.
    job.UnitsMM = false;
    job.LeadingZeros = job.TrailingZeros = true;
    job.IntegerDigits = job.DecimalDigits = 0;
    juce::String error;
    // Null is allowed because detection returns before the writing. The error text is dropped; the
    // caller sees just false.
    const bool read = ConvertNCDrill(job, options.FileName, nullptr, error);
    options.UnitsMM = job.UnitsMM;
    options.LeadingZeros = job.LeadingZeros;
    options.TrailingZeros = job.TrailingZeros;
    options.IntegerDigits = job.IntegerDigits;
    options.DecimalDigits = job.DecimalDigits;
    return read;
}

bool NCDrill2GCodeThread::Convert(Interpreter::LineListCls& staged, juce::String& error)
{
    NCDrillJob job = NCDrillJob::From(options, false);
    std::vector<juce::String> messages;
    // The factor leaves the last tenth of the progress to the writing, which reports from 0.9.
    // Returning false on a stop request makes the line loop end with its own error.
    const bool ok = ConvertNCDrill(job, job.FileName, &staged, error, &messages, [this](double fraction) {
        PostProgress(fraction * 0.9);
        return !StopRequested();
    });
    // Posted after a failure too, while the source path changes only on success.
    PostMessages(messages);
    if (ok)
        SetSourcePath(job.FileName);
    return ok;
}

// The static is built on the first call and then shared, so there is one worker and one options
// record.
NCDrill2GCodeThread& TheNCDrill2GCodeThread()
{
    static NCDrill2GCodeThread thread;
    return thread;
}

bool StartNCDrill2GCode(const ImportNCDrillOptions& options)
{
    NCDrill2GCodeThread& thread = TheNCDrill2GCodeThread();
    // The copy is passed as a callable and not made here: Convert reads thread.options on the
    // worker, so copying while an earlier import still runs would change them under it.
    return StartImportThread(thread, [&] { thread.options.CopyFrom(options); });
}
