/*
 * Scans HPGL text for two-letter instructions, runs them on a model of the plotter (pen, position,
 * scale, rotation, P1 and P2) and stores what they draw as paths in one layer per pen.
 * ParseHPGLText drives the scan and hands each mnemonic to Execute, which takes its arguments from
 * the Scanner. Geometry is held in plotter or user units until Convert scales, turns and
 * range-checks it. Polygon mode collects points in a buffer that EP or FP stores. A fault or too
 * many points ends the reading, while undrawn instructions only leave messages. GenerateHPGLGCode
 * writes the program from the stored paths, so parsing comes first.
 */
#include "converters/hpgl/HPGL2GCode.h"

#include "converters/dxf/CadProgram.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/writer/ImportText.h"
#include "core/IntRange.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Compares exactly two characters because a mnemonic has no terminating NUL. The case must match:
// ParseHPGLText turns mnemonics into capitals before they get here.
bool Is(const char m[2], const char* name)
{
    return m[0] == name[0] && m[1] == name[1];
}

// The name lists end with nullptr, which stops the loop; a list without it would be read past its
// end.
bool OneOf(const char m[2], const char* const* names)
{
    for (; *names != nullptr; ++names)
        if (Is(m, *names))
            return true;
    return false;
}

// Read, their numeric argument discarded.
const char* const kIgnoredNumeric[] = {
    "CT", "PT", "DI", "DR", "DU", "DV", "LO", "CP", "ES", "BL", "PB", "CS", "CA", "SA", "AF", "PG", "NR", "AC",
    "AD", "BP", "CF", "CO", "CR", "DL", "EC", "FI", "FN", "LA", "LM", "MG", "MT", "PP", "QL",
    "RP", "SB", "SD", "SM", "ST", "TD", "UL", "VS", "VZ", "WU", "MC", "NP", "TR", "SI", "SR", "SU", "SL", nullptr};
// Read, their label argument discarded.
const char* const kIgnoredLabel[] = {"ZZ", "TC", "SF", nullptr};
// Known without an argument: whatever follows is skipped by the scan.
const char* const kIgnoredBare[] = {"LT", "FT", "SS", "IW", "DC", "DP", "FR", "OD", "OE", "OH",
                                    "OI", "OP", "OS", "PC", "PW", "RF", "SV", nullptr};

// A value for a message, as far as a double tells it.
std::string NumberShown(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

double AngleDegrees(double x, double y)
{
    return AngleOfXY(x, y) / kDegToRad;
}

} // namespace

// The position in the text and the argument readers.
struct HPGL2GCode::Scanner {
    std::string_view text;
    size_t pos = 0;
    // LineAt goes on from here instead of recounting from the start, so all its calls together
    // cost one pass over the text. That is why positions must be asked for in rising order.
    size_t counted = 0;   // the line ends before this position are counted
    int countedLines = 1; // the line at counted

    // The line (from 1) of a position at or after the last one asked for.
    int LineAt(size_t at)
    {
        at = std::min(at, text.size());
        for (; counted < at; ++counted)
            if (text[counted] == '\n')
                ++countedLines;
        return countedLines;
    }

    // Up to and over the terminator ';' (encoded polylines never hold one).
    void SkipToTerminator()
    {
        while (pos < text.size())
            if (text[pos++] == ';')
                return;
    }

    // Blanks (line ends too), signs, commas, points and digits.
    std::string_view NumberText()
    {
        // Arguments may run over line ends. The scan stops on the first other character without
        // consuming it, so a mnemonic that follows directly, as PD in "PU10,20PD", is still there
        // for the main loop.
        const size_t start = pos;
        while (pos < text.size()) {
            const char c = text[pos];
            if (!(IsBlank(c) || c == '+' || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9')))
                break;
            ++pos;
        }
        return text.substr(start, pos - start);
    }

    // Every character up to a NUL, CR, LF, ';', ETX or the set terminator,
    // which is consumed.
    void SkipLabel(char terminator)
    {
        while (pos < text.size()) {
            const char c = text[pos++];
            if (c == '\0' || c == '\r' || c == '\n' || c == ';' || c == '\x03' || c == terminator)
                return;
        }
    }

    // An instruction not known: up to its terminator or the next mnemonic.
    void SkipUnknown()
    {
        // The letter that stops the loop is left in place, since it may begin the next mnemonic; a
        // ';' is consumed.
        while (pos < text.size() && !IsLetter(text[pos]))
            if (text[pos++] == ';')
                return;
    }
};

HPGL2GCode::HPGL2GCode()
{
    Initialize(true);
    // Keeps instructions from being run until ParseHPGLText has met IN or has decided to start
    // from the defaults.
    initialized = false;
}

// Adds to the total of stored points. overLimit stays set once raised, so later paths are refused
// too, until ParseHPGLText sees the flag after the instruction and ends with an error.
bool HPGL2GCode::Count(size_t added)
{
    points += added;
    if (points > kMaxPoints)
        overLimit = true;
    return !overLimit;
}

// A full reset serves IN and the start of a file. DF passes false: scale, rotation, coordinate
// mode, polygon and label terminator go back, but the pen, its position, the page and P1 and P2
// stay as they are.
void HPGL2GCode::Initialize(bool full)
{
    sx = sy = baseScale;
    sz = 1.0;
    rotation = 0;
    relative = false;
    polygonMode = false;
    polygonBuffer.clear();
    strokeBuffer.clear();
    labelTerminator = '\x03';
    if (!full)
        return;
    current = last = Point{};
    pen = 0;
    penDown = false;
    barePenDown = false;
    strokeStart = true;
    p1 = Point{};
    // The assumed page is 48 by 36 inches in plotter units, with P2 at its far corner.
    // defaultPoints records that P1 and P2 are only assumed, which Execute reports when SC scales
    // onto them.
    page = p2 = windowMax = Point{48.0 * unitsPerInch, 36.0 * unitsPerInch, 0.0};
    windowMin = Point{};
    defaultPoints = true;
}

// Turns about the origin first and scales afterwards, so sx applies to the x that results from the
// turn. With rotation 90, the point (100, 0) becomes (0, 100) and its length is scaled by sy.
HPGL2GCode::Point HPGL2GCode::Transform(const Point& p) const
{
    double x = p.x, y = p.y;
    switch (rotation) {
    case 90: x = -p.y; y = p.x; break;
    case 180: x = -p.x; y = -p.y; break;
    case 270: x = p.y; y = -p.x; break;
    default: break;
    }
    return {x * sx, y * sy, p.z * sz};
}

// The test for finite values catches infinity and NaN from extreme input or scales. One message
// stands for all skipped points, and `converted` must not be used when the result is false.
bool HPGL2GCode::Convert(const Point& plotter, Point& converted)
{
    converted = Transform(plotter);
    const bool inRange = std::isfinite(converted.x) && std::isfinite(converted.y) && std::isfinite(converted.z) &&
                         std::fabs(converted.x) <= kMaxCoordinate && std::fabs(converted.y) <= kMaxCoordinate &&
                         std::fabs(converted.z) <= kMaxCoordinate;
    if (!inRange && !rangeReported) {
        rangeReported = true;
        AddMessage("points beyond +-1e9 mm skipped");
    }
    return inRange;
}

// Points are converted as they are buffered, so an SC or RO that comes later does not move the
// points already collected.
void HPGL2GCode::AddPoint(const Point& plotter)
{
    Point converted;
    if (!Convert(plotter, converted))
        return;
    // Points waiting in the buffers count as well; otherwise one endless polygon could grow past
    // the limit before StorePath ever counted it.
    if (points + polygonBuffer.size() + strokeBuffer.size() >= kMaxPoints) {
        overLimit = true;
        return;
    }
    (polygonMode ? polygonBuffer : strokeBuffer).push_back(converted);
}

// The pen number both names the layer and becomes its tool number, so an SP decides the layer and
// tool of the paths stored after it.
ImportLayer& HPGL2GCode::PenLayer()
{
    ImportLayer& layer = GetLayer("Pen: " + juce::String(pen));
    layer.ToolNumber = pen;
    layer.ToolDiameter = 0.0;
    return layer;
}

// Takes converted points. Nothing is added for an empty list or beyond the point limit, and the
// zero given with each point makes the segments straight, as a bulge of 0 does in StoreVertices.
void HPGL2GCode::StorePath(const std::vector<Point>& list)
{
    if (list.empty() || !Count(list.size()))
        return;
    ImportPath& path = PenLayer().AddPath();
    for (const Point& p : list)
        path.AddXYZ(p.x, p.y, p.z, 0.0);
}

// Each converted vertex carries the bulge of the segment that follows it: tan(sweep / 4), 0 for a
// straight line, positive for counter-clockwise. One vertex out of range drops the whole path,
// because an arc with a missing end would be another shape.
void HPGL2GCode::StoreVertices(const std::vector<std::pair<Point, double>>& vertices)
{
    for (const auto& v : vertices)
        if (!(std::isfinite(v.first.x) && std::isfinite(v.first.y) && std::fabs(v.first.x) <= kMaxCoordinate &&
              std::fabs(v.first.y) <= kMaxCoordinate && std::isfinite(v.second))) {
            if (!rangeReported) {
                rangeReported = true;
                AddMessage("points beyond +-1e9 mm skipped");
            }
            return;
        }
    if (!Count(vertices.size()))
        return;
    ImportPath& path = PenLayer().AddPath();
    for (const auto& v : vertices)
        path.AddXYZ(v.first.x, v.first.y, v.first.z, v.second);
}

// ---- Arguments

std::string HPGL2GCode::TrimArgument(std::string_view argument)
{
    // Any run of blanks and commas becomes a single comma, and one before the first number is
    // dropped: " 10 , 20  30" gives "10,20,30". A run at the end leaves a trailing comma, which
    // ParseNumberList passes over.
    std::string list;
    bool inRun = false;
    for (const char c : argument) {
        if (IsBlank(c) || c == ',') {
            inRun = true;
            continue;
        }
        if (inRun && !list.empty())
            list += ',';
        inRun = false;
        list += c;
    }
    if (inRun && !list.empty())
        list += ',';
    return list;
}

// A piece that is not a plain number, such as "1-2", is kept as 0, so the arguments after it hold
// their places and the count stays right. The result is the number of values.
int HPGL2GCode::ParseNumberList(const std::string& list, std::vector<double>& values, std::string* overflow)
{
    values.clear();
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string piece = list.substr(start, end - start);
        start = end + 1;
        if (piece.empty())
            continue;
        bool plain = true;
        int pointsSeen = 0;
        for (size_t k = 0; k < piece.size() && plain; ++k) {
            const char c = piece[k];
            if (c == '+' || c == '-')
                plain = k == 0;
            else if (c == '.')
                plain = ++pointsSeen <= 1;
            else
                plain = c >= '0' && c <= '9';
        }
        // strtod sees only an optional sign, digits and one point, so its other forms (exponents,
        // hexadecimal, "inf") cannot get in. A run of several hundred digits still overflows to
        // infinity, which is handed back as text for the message.
        double value = plain ? std::strtod(piece.c_str(), nullptr) : 0.0;
        if (!std::isfinite(value)) {
            if (overflow != nullptr && overflow->empty())
                *overflow = piece;
            value = 0.0;
        }
        values.push_back(value);
    }
    return static_cast<int>(values.size());
}

// Keeps the first fault only. ParseHPGLText looks at it after the instruction has run and then
// stops, so the rest of that instruction is still carried out with the values it got.
void HPGL2GCode::Fault(int line, const char m[2], const std::string& value, const char* why)
{
    if (fault.isNotEmpty())
        return;
    const std::string shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    fault = "Line " + juce::String(line) + ": the " + juce::String(std::string(m, 2)) + " value '" +
            juce::String(shown) + "' " + why;
}

std::string HPGL2GCode::NumberArgument(Scanner& scan, const char m[2], int line)
{
    const std::string_view raw = scan.NumberText();
    const std::string_view& text = scan.text;
    // "1e300": the digits stop at the "e", which no mnemonic begins with a
    // digit after it; read as it stands it would be the number 1.
    size_t at = scan.pos;
    // The number must touch the "e" and a digit must follow, after a sign at most. In
    // "PA10,20ER5,5" the letter after the E is an R, so ER stays the next instruction.
    if (!raw.empty() && at < text.size() && (text[at] == 'e' || text[at] == 'E') &&
        ((raw.back() >= '0' && raw.back() <= '9') || raw.back() == '.')) {
        size_t end = at + 1;
        if (end < text.size() && (text[end] == '+' || text[end] == '-'))
            ++end;
        if (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            // Walks back to where the last number began, so that the message quotes it whole: for
            // "10,1e300" it shows "1e300" and not the 10 before it.
            size_t start = raw.size();
            while (start > 0 && (std::isdigit(static_cast<unsigned char>(raw[start - 1])) || raw[start - 1] == '.' ||
                                 raw[start - 1] == '+' || raw[start - 1] == '-'))
                --start;
            Fault(line, m, std::string(raw.substr(start)) + std::string(text.substr(at, end - at)),
                  "has an exponent: HPGL numbers are written without one");
            scan.pos = end;
        }
    }
    return TrimArgument(raw);
}

// Gives the number of values read, which the callers compare with what their instruction needs. A
// value too large for a double is reported as a fault and stands as 0 in the list.
int HPGL2GCode::ReadNumbers(Scanner& scan, const char m[2], int line, std::vector<double>& values)
{
    std::string overflow;
    const int n = ParseNumberList(NumberArgument(scan, m, line), values, &overflow);
    if (!overflow.empty())
        Fault(line, m, overflow, "is too large for a number");
    return n;
}

// ---- Instructions

void HPGL2GCode::PlotPoints(const std::vector<double>& v)
{
    const int n = static_cast<int>(v.size());
    // Takes whole pairs only, so an odd value at the end is ignored. In relative mode each pair
    // counts from the point before it: 10,0,10,0 ends 20 to the right.
    for (int i = 0; i + 1 < n; i += 2) {
        current.x = relative ? current.x + v[static_cast<size_t>(i)] : v[static_cast<size_t>(i)];
        current.y = relative ? current.y + v[static_cast<size_t>(i + 1)] : v[static_cast<size_t>(i + 1)];
        if (penDown) {
            // `last` is where the pen stood before this pair, so "PU0,0;PD100,0;" draws from (0,
            // 0) and not from the first pen-down coordinate.
            if (strokeStart)
                AddPoint(last);
            last = current;
            AddPoint(current);
        } else {
            strokeStart = true;
            last = current;
        }
    }
    if (!polygonMode && penDown) {
        // Outside polygon mode each instruction's stroke is stored as a path of its own and the
        // buffer is emptied. Two equal points make no stroke, which keeps moves of zero length out
        // of the drawing.
        const bool differ = strokeBuffer.size() == 2 &&
                            (strokeBuffer[0].x != strokeBuffer[1].x || strokeBuffer[0].y != strokeBuffer[1].y ||
                             strokeBuffer[0].z != strokeBuffer[1].z);
        if (strokeBuffer.size() > 2 || differ)
            StorePath(strokeBuffer);
        strokeBuffer.clear();
    }
}

// The centre is the pen position, which the circle does not change. It is drawn whether the pen is
// up or down.
void HPGL2GCode::Circle(const std::vector<double>& a)
{
    const double r = a[0];
    if (!polygonMode) {
        Point c;
        if (!Convert(current, c))
            return;
        // Unequal scales still give a circle, of their mean: radius 100 with factors 0.02 and 0.04
        // becomes 3.
        const double radius = r * (sx + sy) / 2.0;
        // Two half turns from the top to the bottom and back; each has bulge 1, which is tan(180 /
        // 4 degrees).
        StoreVertices({{{c.x, c.y + radius, c.z}, 1.0}, {{c.x, c.y - radius, c.z}, 1.0}, {{c.x, c.y + radius, c.z}, 0.0}});
        return;
    }
    // The steps run from 5 to 365 degrees, so the 73rd point falls on the first again and closes
    // the outline.
    for (int k = 1; k <= 73; ++k) {
        const double angle = 5.0 * k * kDegToRad;
        AddPoint({current.x + r * std::cos(angle), current.y + r * std::sin(angle), current.z});
    }
}

// The values are the centre and the sweep in degrees, positive for counter-clockwise; the arc
// starts at the pen. Outside polygon mode it becomes one bulged segment, inside it chords of 5
// degrees.
void HPGL2GCode::Arc(const std::vector<double>& a, bool relativeCentre)
{
    const double xc = relativeCentre ? current.x + a[0] : a[0];
    const double yc = relativeCentre ? current.y + a[1] : a[1];
    double angle = a[2];
    const Point p = current;
    // With no radius or no sweep there is no arc, and the pen stays where it is.
    if ((xc == p.x && yc == p.y) || angle == 0.0 || !std::isfinite(angle))
        return;
    // One turn at most either way: a huge angle must not cost time.
    if (angle > 360.0) {
        // 450 becomes 90, while 720 leaves a remainder of 0 and is put back to one whole turn
        // instead of none.
        angle = std::fmod(angle, 360.0);
        if (angle == 0.0)
            angle = 360.0;
    } else if (angle < -360.0) {
        angle = -std::fmod(-angle, 360.0);
        if (angle == 0.0)
            angle = -360.0;
    }
    const double r = std::hypot(p.x - xc, p.y - yc);
    if (!(r > 0.0) || !std::isfinite(r))
        return;
    // asin only gives angles from -90 to 90, the side right of the centre. For a pen on the left
    // the angle is mirrored: directly left of the centre it is 0 at first and then 180. The clamp
    // absorbs rounding that would push the quotient just past 1.
    double start = std::asin(std::clamp((p.y - yc) / r, -1.0, 1.0)) / kDegToRad;
    if (xc > p.x)
        start = 180.0 - start;
    double end = start + angle;
    while (end > 360.0)
        end -= 360.0;
    if (end < 0.0)
        end += 360.0;
    const Point e{xc + r * std::cos(end * kDegToRad), yc + r * std::sin(end * kDegToRad), p.z};

    if (!polygonMode) {
        Point c, from, to;
        // A clockwise arc is stored from its end to its start, so the sweep between the two ends
        // is counted counter-clockwise in both cases. From 0 degrees by -90, the path runs from
        // -90 up to 0 with a sweep of 90 and a bulge of tan(22.5 degrees), about 0.414.
        if (Convert({xc, yc, p.z}, c) && Convert(angle > 0.0 ? p : e, from) && Convert(angle > 0.0 ? e : p, to)) {
            const double radius = r * (sx + sy) / 2.0;
            const double alpha = AngleDegrees(from.x - c.x, from.y - c.y);
            const double beta = AngleDegrees(to.x - c.x, to.y - c.y);
            double sweep = beta - alpha;
            // Brings the sweep back up when the arc passes the direction where the angle count
            // starts again.
            if (sweep < 0.0)
                sweep += 360.0;
            StoreVertices({{{c.x + radius * std::cos(alpha * kDegToRad), c.y + radius * std::sin(alpha * kDegToRad), c.z},
                            std::tan(sweep * kDegToRad / 4.0)},
                           {{c.x + radius * std::cos(beta * kDegToRad), c.y + radius * std::sin(beta * kDegToRad), c.z},
                            0.0}});
        }
    } else {
        AddPoint(p);
        const double direction = angle > 0.0 ? 1.0 : -1.0;
        // The comparison is strict because the end point is added after the loop: a sweep of 12
        // degrees gives points at 5 and 10 and then the end, and one of 10 does not get its end
        // twice.
        for (int k = 1; 5.0 * k < std::fabs(angle); ++k) {
            const double at = (start + direction * 5.0 * k) * kDegToRad;
            AddPoint({xc + r * std::cos(at), yc + r * std::sin(at), p.z});
        }
        AddPoint(e);
    }
    // The pen moves to the end of the arc even when its path was dropped as out of range, so the
    // instructions after it start from the right place.
    current = last = e;
}

void HPGL2GCode::AddArcPoints(const Point& centre, double radius, double startDegrees, double sweepDegrees,
                              std::vector<Point>& points) const
{
    // Chords of at most 5 degrees, each end converted on its own, so that
    // any scaling or rotation of the plot keeps the points on the curve.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweepDegrees) / 5.0)));
    // Starts at 1 because the caller has already put in the first point. A sweep of 12 degrees
    // takes 3 steps of 4, and the last step lands on the full sweep.
    for (int k = 1; k <= steps; ++k) {
        const double at = (startDegrees + sweepDegrees * k / steps) * kDegToRad;
        points.push_back({centre.x + radius * std::cos(at), centre.y + radius * std::sin(at), centre.z});
    }
}

// In polygon mode a point out of range is left out by itself. Otherwise the points are one path,
// and a single bad point drops all of it.
void HPGL2GCode::StorePlotterPoints(const std::vector<Point>& plotterPoints)
{
    if (polygonMode) {
        for (const Point& p : plotterPoints)
            AddPoint(p);
        return;
    }
    std::vector<Point> converted;
    for (const Point& p : plotterPoints) {
        Point c;
        if (!Convert(p, c))
            return;
        converted.push_back(c);
    }
    StorePath(converted);
}

// The values are the radius, the start angle and the sweep, both in degrees. The pen position is
// the centre and is not changed.
void HPGL2GCode::Wedge(const std::vector<double>& a)
{
    double radius = a[0], start = a[1];
    const double sweep = std::clamp(a[2], -360.0, 360.0);
    if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(sweep) || radius == 0.0 || sweep == 0.0)
        return;
    // A negative radius points the other way, so radius -5 at 30 degrees is the same as radius 5
    // at 210.
    if (radius < 0.0) {
        radius = -radius;
        start += 180.0;
    }
    start = std::fmod(start, 360.0);
    // The edge: from the centre out along the first side, round the arc,
    // and back in along the second.
    const Point c = current;
    std::vector<Point> edge{c, {c.x + radius * std::cos(start * kDegToRad), c.y + radius * std::sin(start * kDegToRad), c.z}};
    AddArcPoints(c, radius, start, sweep, edge);
    edge.push_back(c);
    // The wedge takes the place of any polygon collected so far. In polygon mode its edge then
    // becomes the buffer's content, for EP or FP to store.
    polygonBuffer.clear();
    StorePlotterPoints(edge);
}

// Draws from the pen through a middle point to an end point. The circle is found in the plotter's
// units and its points are converted one by one.
void HPGL2GCode::ThreePointArc(const std::vector<double>& a, bool relativePoints)
{
    const Point p = current;
    const Point m{relativePoints ? p.x + a[0] : a[0], relativePoints ? p.y + a[1] : a[1], p.z};
    const Point e{relativePoints ? p.x + a[2] : a[2], relativePoints ? p.y + a[3] : a[3], p.z};
    std::vector<Point> points{p};
    // The circle through the three points; none when they lie on one line.
    const double d = 2.0 * (p.x * (m.y - e.y) + m.x * (e.y - p.y) + e.x * (p.y - m.y));
    const double span = std::max({std::fabs(m.x - p.x), std::fabs(m.y - p.y), std::fabs(e.x - p.x), std::fabs(e.y - p.y)});
    // d grows with the square of the distances, so it is compared with span squared; the test then
    // means the same for tiny and for huge arcs. Points on one line give a straight stroke to the
    // end.
    if (std::fabs(d) <= 1e-12 * span * span || !std::isfinite(d)) {
        points.push_back(e);
    } else {
        const double p2 = p.x * p.x + p.y * p.y, m2 = m.x * m.x + m.y * m.y, e2 = e.x * e.x + e.y * e.y;
        const Point centre{(p2 * (m.y - e.y) + m2 * (e.y - p.y) + e2 * (p.y - m.y)) / d,
                           (p2 * (e.x - m.x) + m2 * (p.x - e.x) + e2 * (m.x - p.x)) / d, p.z};
        const double radius = std::hypot(p.x - centre.x, p.y - centre.y);
        const double from = AngleDegrees(p.x - centre.x, p.y - centre.y);
        double toEnd = AngleDegrees(e.x - centre.x, e.y - centre.y) - from;
        double toMiddle = AngleDegrees(m.x - centre.x, m.y - centre.y) - from;
        // Both angles are now counted counter-clockwise from the start, from 0 up to 360. With the
        // end at 180, a middle at 90 gives a sweep of 180, and a middle at 270 gives -180.
        toEnd = std::fmod(toEnd + 720.0, 360.0);
        toMiddle = std::fmod(toMiddle + 720.0, 360.0);
        // Counter-clockwise when the middle point comes before the end.
        const double sweep = toMiddle <= toEnd ? toEnd : toEnd - 360.0;
        if (!std::isfinite(radius) || !std::isfinite(sweep))
            return;
        AddArcPoints(centre, radius, from, sweep, points);
        // Puts the end point in as it was given, without the rounding of the trigonometry.
        points.back() = e;
    }
    // With the pen up the arc only moves the pen to its end.
    if (penDown)
        StorePlotterPoints(points);
    current = last = e;
}

// The pen position is one corner and stays unchanged; the values give the opposite corner. The
// fifth point repeats the first to close the outline, which goes straight to a path even in
// polygon mode. One corner out of range drops the whole rectangle.
void HPGL2GCode::Rectangle(const std::vector<double>& a, bool relativeCorner)
{
    const Point p = current;
    const Point q{relativeCorner ? p.x + a[0] : a[0], relativeCorner ? p.y + a[1] : a[1], p.z};
    const Point corners[5] = {{p.x, p.y, p.z}, {p.x, q.y, p.z}, {q.x, q.y, p.z}, {q.x, p.y, p.z}, {p.x, p.y, p.z}};
    std::vector<Point> converted;
    for (const Point& corner : corners) {
        Point c;
        if (!Convert(corner, c))
            return;
        converted.push_back(c);
    }
    StorePath(converted);
}

void HPGL2GCode::Scale(const std::vector<double>& a)
{
    // Fewer than four values, as in a bare "SC;", go back to the unscaled plotter units.
    const size_t n = a.size();
    if (n < 4) {
        sx = sy = baseScale;
    } else if (n == 4 || a[4] < 2.0) {
        // The user range is spread over the distance from P1 to P2: with P1 and P2 1000 units
        // apart in x, "SC0,100,..." makes one user unit 10 plotter units. Equal bounds divide by
        // zero, which in doubles gives infinity or NaN; the test below rejects them before any
        // state has changed.
        const double fx = baseScale * (p2.x - p1.x) / (a[1] - a[0]);
        const double fy = baseScale * (p2.y - p1.y) / (a[3] - a[2]);
        if (a[1] == a[0] || a[3] == a[2] || !std::isfinite(fx) || !std::isfinite(fy)) {
            AddMessage("SC with equal bounds ignored");
            return;
        }
        windowMin = {a[0], a[2], 0.0};
        windowMax = {a[1], a[3], 0.0};
        sx = fx;
        sy = fy;
    } else if (a[1] == 1.0 && a[3] == 1.0) {
        p1 = {a[0], a[2], 0.0};
        sx = sy = baseScale;
    } else {
        windowMin = {a[0], a[2], 0.0};
        windowMax = {a[0] + 1.0, a[2] + 1.0, 0.0};
        p1 = Point{};
        p2 = {a[1], a[3], 0.0};
        defaultPoints = false;
        // Here the second and fourth values are factors and not bounds: with 40 in both places,
        // one user unit is 40 plotter units.
        sx = baseScale * a[1];
        sy = baseScale * a[3];
    }
    sz = 1.0;
}

// Runs one instruction, with the scan just behind its mnemonic. Each branch has to consume its own
// arguments, above all label text, whose letters the main loop would otherwise take for mnemonics.
// Arguments are read even where their values are not used, so that faults in them are still found.
void HPGL2GCode::Execute(const char m[2], Scanner& scan)
{
    // Taken before the arguments are read, so messages name the line of the mnemonic even when its
    // arguments run on to further lines.
    const int line = scan.LineAt(scan.pos);
    auto numbers = [&](std::vector<double>& values) { return ReadNumbers(scan, m, line, values); };
    std::vector<double> a;
    if (Is(m, "IN")) {
        Initialize(true);
    } else if (Is(m, "DF")) {
        Initialize(false);
    } else if (Is(m, "PU") || Is(m, "PD") || Is(m, "PA") || Is(m, "PR")) {
        std::vector<double> list;
        ReadNumbers(scan, m, line, list);
        if (Is(m, "PU")) {
            penDown = false;
            // "PD;PU;" without coordinates marks a dot: a path of one point at the pen position.
            if (list.empty() && barePenDown) {
                Point c;
                if (Convert(current, c))
                    StorePath({c});
            } else {
                PlotPoints(list);
            }
            barePenDown = false;
        } else if (Is(m, "PD")) {
            penDown = true;
            PlotPoints(list);
            barePenDown = list.empty();
        } else {
            // PA and PR change the mode for the coordinates of later instructions too, and plot
            // their own pairs with the pen as it stands.
            relative = Is(m, "PR");
            PlotPoints(list);
        }
    } else if (Is(m, "SP")) {
        if (numbers(a) >= 1) {
            // Written as a negated comparison so that NaN would fail it as well. An SP without a
            // number keeps the current pen.
            if (!(std::fabs(a[0]) <= static_cast<double>(INT_MAX)))
                Fault(line, m, NumberShown(a[0]), "is beyond the pen numbers");
            pen = RoundSaturated(a[0]);
        }
    } else if (Is(m, "SC")) {
        numbers(a);
        Scale(a);
        if (a.size() >= 4 && (a.size() == 4 || a[4] < 2.0) && defaultPoints)
            AddLeftOut(line, "scaling (SC) onto the 48 x 36 inch page of IN: the paper's P1 and P2 are not known");
        // A factor of 0 arises when P1 and P2 have the same x or y. The first such line is kept
        // for the error given when the plot turns out to draw nothing.
        if ((sx == 0.0 || sy == 0.0) && collapsedAt == 0)
            collapsedAt = line;
    } else if (Is(m, "IP") || Is(m, "IR")) {
        // New points do not change the scale in use; the next SC works with them. Counts other
        // than 0, 2 and 4 are read and have no effect.
        const int n = numbers(a);
        if (n == 0 || n == 2 || n == 4)
            defaultPoints = false;
        if (n == 0) {
            p1 = Point{};
            p2 = windowMax = page;
            windowMin = Point{};
        } else if (n == 2) {
            // With one pair P2 moves along with P1, so the distance between them stays: P1 (0, 0)
            // and P2 (1000, 800) become (100, 50) and (1100, 850) after "IP100,50".
            const Point old = p1;
            if (Is(m, "IP"))
                p1 = {a[0], a[1], 0.0};
            else
                p1 = {p1.x + a[0] * (p2.x - p1.x) / 100.0, p1.y + a[1] * (p2.y - p1.y) / 100.0, 0.0};
            p2.x += p1.x - old.x;
            p2.y += p1.y - old.y;
        } else if (n == 4) {
            if (Is(m, "IP")) {
                p1 = {a[0], a[1], 0.0};
                p2 = {a[2], a[3], 0.0};
            } else {
                // Both distances are taken before P1 changes, since P2 is worked out from the same
                // ones.
                const double wx = p2.x - p1.x, wy = p2.y - p1.y;
                p1 = {p1.x + a[0] * wx / 100.0, p1.y + a[1] * wy / 100.0, 0.0};
                p2 = {p2.x - a[2] * wx / 100.0, p2.y - a[3] * wy / 100.0, 0.0};
            }
        }
    } else if (Is(m, "CI")) {
        if (numbers(a) >= 1)
            Circle(a);
    } else if (Is(m, "AA") || Is(m, "AR")) {
        if (numbers(a) >= 3)
            Arc(a, Is(m, "AR"));
    } else if (Is(m, "EA") || Is(m, "ER") || Is(m, "RA") || Is(m, "RR")) {
        polygonBuffer.clear();
        if (numbers(a) >= 2)
            Rectangle(a, Is(m, "ER") || Is(m, "RR"));
    } else if (Is(m, "WG") || Is(m, "EW")) {
        // Filled and edged wedges alike: their edge is drawn.
        if (numbers(a) >= 3)
            Wedge(a);
        else
            polygonBuffer.clear();
    } else if (Is(m, "AT") || Is(m, "RT")) {
        if (numbers(a) >= 4)
            ThreePointArc(a, Is(m, "RT"));
    } else if (Is(m, "PE")) {
        scan.SkipToTerminator();
        AddLeftOut(line, "encoded polyline (PE) not drawn");
    } else if (Is(m, "LB")) {
        scan.SkipLabel(labelTerminator);
        AddLeftOut(line, "label (LB) not drawn");
    } else if (Is(m, "BZ") || Is(m, "BR")) {
        numbers(a);
        AddLeftOut(line, juce::String("Bezier curve (") + m[0] + m[1] + ") not drawn");
    } else if (Is(m, "PM")) {
        // PM0 starts a new polygon and PM1 goes on with the one being collected. PM2 leaves
        // polygon mode but keeps the buffer, because EP or FP comes after it; a bare PM counts as
        // PM0.
        const int n = numbers(a);
        const int mode = n == 0 ? 0 : RoundSaturated(a[0]);
        if (mode == 0) {
            polygonMode = true;
            polygonBuffer.clear();
        } else if (mode == 1) {
            polygonMode = true;
        } else if (mode == 2) {
            polygonMode = false;
        }
    } else if (Is(m, "EP") || Is(m, "FP")) {
        numbers(a);
        // Edged and filled polygons alike are stored as their outline. The buffer is emptied by
        // this, so a second EP or FP stores nothing more.
        if (!polygonBuffer.empty()) {
            const std::vector<Point> polygon = polygonBuffer;
            polygonBuffer.clear();
            StorePath(polygon);
        }
    } else if (Is(m, "RO")) {
        const int d = numbers(a) >= 1 ? RoundSaturated(a[0]) : 0;
        // Added in long long because the rounded argument may lie near the limits of int, where
        // adding the rotation would overflow. The clamp keeps the result in range for the next RO.
        const long long turned = page.x > page.y ? d : static_cast<long long>(rotation) + d;
        rotation = static_cast<int>(std::clamp<long long>(turned, -1000000, 1000000));
    } else if (Is(m, "PS")) {
        AddLeftOut(line, "page size (PS) not used to place the plot: P1 and P2 stay where IN or IP put them");
        if (numbers(a) == 2) {
            // Whole inches, held in plotter units like the page of "IN".
            page.x = RoundSaturated(a[0] / unitsPerInch) * static_cast<double>(unitsPerInch);
            page.y = RoundSaturated(a[1] / unitsPerInch) * static_cast<double>(unitsPerInch);
            // A page taller than wide is plotted turned by 90 degrees. The size itself also serves
            // a bare IP, which puts P2 at its corner, and RO.
            if (page.y > page.x)
                rotation = 90;
        }
    } else if (Is(m, "DT")) {
        // The label terminator: the character after DT; "DT;" restores ETX.
        if (scan.pos < scan.text.size()) {
            const char t = scan.text[scan.pos++];
            labelTerminator = t == ';' ? '\x03' : t;
            // Drops a number behind the terminator character, as in "DT#,1;". The character itself
            // was taken above whatever it is, so a letter there is not read as a mnemonic.
            if (t != ';')
                scan.NumberText();
        }
    } else if (OneOf(m, kIgnoredNumeric)) {
        scan.NumberText();
    } else if (OneOf(m, kIgnoredLabel)) {
        scan.SkipLabel(labelTerminator);
    } else if (OneOf(m, kIgnoredBare)) {
        // Its argument characters are skipped by the scan.
    } else {
        scan.SkipUnknown();
        AddLeftOut(line, juce::String("unknown instruction \"") + m[0] + m[1] + "\" skipped");
        ++unknown;
        // Returns before the count of recognised instructions, so the two counters stay apart for
        // the tests at the end of ParseHPGLText.
        return;
    }
    ++recognised;
}

// Reads a whole plot into layers and messages. False comes with `error` set, and paths stored up
// to then remain in the converter, so a caller must go by the result. progress gets the fraction
// read and stops the import by returning false.
bool HPGL2GCode::ParseHPGLText(std::string_view text, juce::String& error, const std::function<bool(double)>& progress)
{
    if (ImportText::LooksBinary(text)) {
        error = "The file is not an HPGL plot file: it holds binary data";
        return false;
    }
    initialized = false;
    recognised = unknown = 0;
    Initialize(true);
    // A plotter runs the instructions of a file without IN from its
    // defaults: so is such a file read, from its start.
    const bool hasIN = HasInitialize(text);
    if (!hasIN) {
        initialized = true;
        AddMessage("no IN instruction: read from the plotter's defaults");
    }
    Scanner scan{text, 0};
    size_t nextProgress = 65536;
    while (scan.pos < text.size()) {
        // Reports about every 64 KB of text, which keeps the callback cheap and still lets a stop
        // request take effect during a long file.
        if (scan.pos >= nextProgress) {
            nextProgress = scan.pos + 65536;
            if (progress && !progress(static_cast<double>(scan.pos) / static_cast<double>(text.size()))) {
                error = "The import was stopped";
                return false;
            }
        }
        const size_t start = scan.pos;
        // An instruction starts with two letters in a row. Anything else, such as a ';' or the
        // arguments of an instruction that skipped none, is passed one character at a time.
        if (!IsLetter(text[start]) || start + 1 >= text.size() || !IsLetter(text[start + 1])) {
            ++scan.pos;
            continue;
        }
        const char mnemonic[2] = {Upper(text[start]), Upper(text[start + 1])};
        if (!initialized) {
            if (Is(mnemonic, "IN")) {
                initialized = true;
                ++recognised;
                Initialize(true);
                scan.pos = start + 2;
            } else {
                // Moves on by a single character, so that an IN at any offset in the text before
                // it is met.
                scan.pos = start + 1;
            }
            continue;
        }
        scan.pos = start + 2;
        Execute(mnemonic, scan);
        // Checked after each instruction, so that a bad value or a plot over the limit ends the
        // reading at once.
        if (fault.isNotEmpty()) {
            error = fault;
            return false;
        }
        if (overLimit) {
            error = "The plot has more than " + juce::String(static_cast<juce::int64>(kMaxPoints)) + " points";
            return false;
        }
    }
    // Text that is no plot reads as a few known and many unknown
    // instructions and draws nothing.
    if (recognised == 0 || (CountPaths() == 0 && unknown > recognised)) {
        error = "The file holds no HPGL instructions";
        return false;
    }
    // Applies to a file that did draw something: unknown instructions must outnumber the known
    // ones and also reach a minimum, so that a few odd ones in a short plot do not get it refused.
    if (unknown >= kMinUnknownInstructions && unknown > recognised) {
        error = "The file is mostly not HPGL: " + juce::String(static_cast<juce::int64>(unknown)) + " of its " +
                juce::String(static_cast<juce::int64>(unknown + recognised)) + " instructions are no HPGL instruction";
        return false;
    }
    if (CountPaths() == 0) {
        error = "The HPGL file draws nothing: no stroke, circle, arc or rectangle with the pen down";
        // Adds the likeliest reason, where a collapsed scale goes before points out of range.
        if (collapsedAt > 0)
            error += " (SC on line " + juce::String(collapsedAt) + " scales onto P1 and P2 that lie on one line)";
        else if (rangeReported)
            error += " (its points lie beyond +-1e9 mm)";
        // What it holds is named, as a finished import names it: labels and
        // encoded polylines are not drawn.
        error += LeftOutClause(Messages());
        return false;
    }
    return true;
}

// Looks for an IN that no letter precedes, so a word such as "BEGIN" does not count as one.
// Writing the bound as k + 1 keeps an empty text from wrapping the unsigned size.
bool HPGL2GCode::HasInitialize(std::string_view text)
{
    for (size_t k = 0; k + 1 < text.size(); ++k)
        if (Upper(text[k]) == 'I' && Upper(text[k + 1]) == 'N' && (k == 0 || !IsLetter(text[k - 1])))
            return true;
    return false;
}

// The text is a view into `bytes` and not a copy, so the block has to live until parsing has
// ended.
bool HPGL2GCode::ParseHPGL(const juce::String& fileName, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (!LoadDrawingFile(fileName, kMaxFileBytes, bytes, error))
        return false;
    return ParseHPGLText(std::string_view(static_cast<const char*>(bytes.getData()), bytes.getSize()), error);
}

bool HPGL2GCode::GenerateHPGLGCode(const ImportCADOptions& options, Interpreter::LineListCls& program,
                                   juce::String& error)
{
    return WriteCadProgram(*this, options, program, error);
}

bool ConvertHPGLText(std::string_view text, const ImportCADOptions& options, Interpreter::LineListCls& program,
                     juce::String& error, std::vector<juce::String>* messages)
{
    auto converter = std::make_unique<HPGL2GCode>();
    const bool parsed = converter->ParseHPGLText(text, error);
    // Messages are handed over after a failed parse too, since they may tell what the file held.
    if (messages != nullptr)
        *messages = converter->Messages();
    return parsed && converter->GenerateHPGLGCode(options, program, error);
}

bool HPGL2GCodeThread::Convert(Interpreter::LineListCls& staged, juce::String& error)
{
    // The job works on its own copy of the options from here on.
    const ImportCADOptions job = options;
    auto converter = std::make_unique<HPGL2GCode>();
    juce::MemoryBlock bytes;
    bool ok = LoadDrawingFile(job.FileName, HPGL2GCode::kMaxFileBytes, bytes, error);
    if (ok)
        ok = converter->ParseHPGLText(std::string_view(static_cast<const char*>(bytes.getData()), bytes.getSize()),
                                      error, [this](double fraction) {
                                          // Each progress report doubles as the check for a stop
                                          // request; false makes the parser end with "The import
                                          // was stopped".
                                          PostProgress(fraction);
                                          return !StopRequested();
                                      });
    // Posted before the result is looked at, so the messages of a failed import are seen as well.
    PostMessages(converter->Messages());
    if (ok)
        ok = converter->GenerateHPGLGCode(job, staged, error);
    // The source path changes only when a complete program has been written; a failed or stopped
    // import leaves it alone.
    if (ok)
        SetSourcePath(job.FileName);
    return ok;
}

// The one thread object is created at the first call, which C++ makes safe against simultaneous
// first calls, and it lives until the program ends.
HPGL2GCodeThread& TheHPGL2GCodeThread()
{
    static HPGL2GCodeThread thread;
    return thread;
}

// The options are copied inside a callback, which leaves it to StartImportThread whether and when
// the shared thread object is written to.
bool StartHPGL2GCode(const ImportCADOptions& options)
{
    HPGL2GCodeThread& thread = TheHPGL2GCodeThread();
    return StartImportThread(thread, [&] { thread.options.CopyFrom(options); });
}
