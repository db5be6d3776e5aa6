/*
 * Turns the statement text of an aperture macro into dark and clear polygons for one aperture. The
 * body is cut at "*" and read in order: a variable definition changes the parameter list, and a
 * primitive is evaluated against the list as it stands at that moment, so moving a statement
 * changes the result. A primitive's pieces become a PrimitiveValues, from which MacroBuilder
 * appends polygons to macro.primitives, with the polarity in each point's z. A false result from a
 * step ends the evaluation with a message, and polygons added before it stay in the macro.
 */
#include "converters/gerber/GerberMacro.h"

#include "converters/gerber/GerberText.h"
#include "core/ExprEval.h"
#include "core/NumberText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

// Millimetres per inch. It scales lengths only; exposures, counts and rotations are read without
// it.
constexpr double kInch = 25.4;
// Extra length of the thermal's clear bars, so that they cut through the
// ring's rim (millimetres, after the unit conversion).
constexpr double kThermalBarExtra = 0.05;

using Parameters = std::vector<std::optional<double>>;

bool ParsePlainNumber(const std::string& text, double& out)
{
    return ParseDoubleStrict(juce::String(text.c_str()), out);
}

// Names that the expression uses but the parameters do not define are
// recorded so that the evaluation can refuse them.
bool RefuseUnknownName(void* userData, const std::string&, double*)
{
    *static_cast<bool*>(userData) = true;
    return false;
}

// The piece as a number: a plain number as it stands, anything else as an
// expression over the parameters p1, p2, ... ("$1x0.5" reads "p1*0.5").
// The value stays a double.
bool EvaluatePiece(const std::string& piece, const Parameters& parameters, double& out)
{
    // A piece that parses as it stands never reaches the expression parser, so literal numbers
    // need no value or function list.
    if (ParsePlainNumber(piece, out))
        return true;
    std::string expression;
    expression.reserve(piece.size());
    // Lowercasing first lets "X" and "x" both multiply: "$2X$1" becomes "p2*p1". The cast to
    // unsigned char is needed because tolower is undefined for negative char values.
    for (char c : piece) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expression += c == 'x' ? '*' : c == '$' ? 'p' : c;
    }
    ExprEval::ValueList values;
    values.AddDefaultValues();
    // Parameter $1 sits at index 0, hence k + 1. A parameter without a value is left out of the
    // list, so an expression that uses it ends at the resolver and is refused instead of reading
    // 0.
    for (size_t k = 0; k < parameters.size(); ++k)
        if (parameters[k])
            values.Add("p" + std::to_string(k + 1), *parameters[k]);
    bool unknownName = false;
    values.resolver = RefuseUnknownName;
    values.resolverUserData = &unknownName;
    ExprEval::FunctionList functions;
    functions.AddDefaultFunctions();
    // Parse and Evaluate both run inside the try, so a syntax error and an error during the
    // calculation alike come back as false instead of leaving the reader as an exception.
    try {
        ExprEval::Expression parsed;
        parsed.SetValueList(&values);
        parsed.SetFunctionList(&functions);
        parsed.Parse(expression);
        // The flag is tested even when Parse returns normally, so the refusal does not depend on
        // the parser throwing for a name it could not resolve.
        if (unknownName)
            return false;
        out = parsed.Evaluate();
    } catch (const ExprEval::Exception&) {
        return false;
    }
    // An expression that comes out as infinity or NaN counts as not evaluated.
    return std::isfinite(out);
}

// The pieces of one primitive statement, evaluated once; reading a piece that
// did not evaluate fails, a missing piece reads as 0.
class PrimitiveValues {
public:
    // An unreadable piece is stored as an empty optional and not reported here. It fails the
    // statement only when a primitive reads that index, and the indexes stay those of the written
    // pieces, with the code at 0.
    PrimitiveValues(const std::vector<std::string>& pieces, const Parameters& parameters, bool millimetres)
        : count(pieces.size()), lengthFactor(millimetres ? 1.0 : kInch)
    {
        for (const std::string& piece : pieces) {
            double v = 0.0;
            values.push_back(EvaluatePiece(piece, parameters, v) ? std::optional<double>(v) : std::nullopt);
        }
    }

    // The count includes the code itself, so a primitive with four values has a count of 5.
    size_t Count() const { return count; }
    double Code() const { return values.empty() || !values[0] ? 0.0 : *values[0]; }

    bool Number(size_t index, double& out) const
    {
        if (index >= values.size()) {
            out = 0.0;
            return true;
        }
        // The comparison is negated so that NaN fails it too. The limit applies to the value as
        // written, before Length converts it to millimetres.
        if (!values[index] || !(std::fabs(*values[index]) <= kGerberMaxLength))
            return false;
        out = *values[index];
        return true;
    }

    bool Length(size_t index, double& out) const
    {
        if (!Number(index, out))
            return false;
        out *= lengthFactor;
        return true;
    }

    // Whole numbers are told by their value, not by their spelling: an expression giving 3.0 is
    // accepted as 3, while 3.5 fails the statement.
    bool Integer(size_t index, int& out) const
    {
        double v = 0.0;
        if (!Number(index, v) || v != std::floor(v))
            return false;
        out = static_cast<int>(v);
        return true;
    }

private:
    size_t count;
    double lengthFactor;
    std::vector<std::optional<double>> values;
};

// Every exposure other than 0 is dark, including 2 or -1. The sign ends up in z, where the
// polygon's readers find its polarity.
double ExposureZ(int exposure)
{
    return exposure != 0 ? 1.0 : -1.0;
}

// Goes round from (x0, y0) and does not repeat the first corner at the end.
GerberPointList Rectangle(double x0, double y0, double x1, double y1, double z)
{
    return {Vec3{x0, y0, z}, Vec3{x1, y0, z}, Vec3{x1, y1, z}, Vec3{x0, y1, z}};
}

// Builds the polygons of one macro into a macro it only borrows, so the target and the skip list
// must outlive it. Its methods tell two outcomes apart: false means a bad value that stops the
// whole macro, true with a Skip entry means that the statement draws nothing and the next one is
// read.
class MacroBuilder {
public:
    MacroBuilder(GerberApertureMacro& target, double chordTolerance, std::vector<std::string>* skippedOut)
        : macro(target), tolerance(chordTolerance), skipped(skippedOut) {}

    // Primitive statement by its code; false on a fault. Statements of
    // codes not handled, and of the wrong piece count, add nothing.
    bool Primitive(int code, const PrimitiveValues& v)
    {
        switch (code) {
        case 1: return Circle(v);
        case 2:
        case 20: return VectorLine(v);
        case 4: return Outline(v);
        case 5: return RegularPolygon(v);
        case 6: return Moire(v);
        case 7: return Thermal(v);
        case 21: return CentreLine(v);
        case 22: return LowerLeftLine(v);
        default: Skip(code, "code not built"); return true;
        }
    }

    // A statement that adds nothing, for the list of what was left out.
    void Skip(int code, const char* why)
    {
        if (skipped != nullptr)
            skipped->push_back("primitive " + std::to_string(code) + " of macro " + GerberQuote(macro.name) + " (" + why + ")");
    }

    // Sum over the polygons added by this builder. The caller tests it after each statement, so
    // one statement may pass the total limit before it is noticed; the vertex and ring limits
    // bound by how much.
    size_t PointCount() const { return points; }

private:
    // Rotation always turns about the macro's origin, as the format defines.
    void Add(GerberPointList polygon, double rotation)
    {
        // A shape without points leaves no primitive behind. Circle depends on this when it
        // compares the list's size before and after.
        if (polygon.empty())
            return;
        RotatePoints(&polygon, rotation, 0.0, 0.0);
        // The size must be taken before the move, which leaves the polygon's content unspecified.
        points += polygon.size();
        macro.primitives.push_back(std::move(polygon));
    }

    GerberPointList Disc(double cx, double cy, double diameter, double z) const
    {
        GerberPointList disc;
        AppendGerberCircle(disc, diameter / 2, tolerance, cx, cy, z);
        return disc;
    }

    bool Circle(const PrimitiveValues& v)
    {
        // Five pieces are code, exposure, diameter and centre; a sixth is the rotation. When it is
        // missing, Number(5) reads as 0 and the circle is not turned.
        if (v.Count() != 5 && v.Count() != 6) {
            Skip(static_cast<int>(v.Code()), "wrong number of values");
            return true;
        }
        int exposure = 0;
        double d = 0, cx = 0, cy = 0, rotation = 0;
        if (!v.Integer(1, exposure) || !v.Length(2, d) || !v.Length(3, cx) || !v.Length(4, cy) || !v.Number(5, rotation))
            return false;
        const size_t before = macro.primitives.size();
        Add(Disc(cx, cy, d, ExposureZ(exposure)), rotation);
        // The disc entry is written only when Add kept a polygon, so its index always names an
        // existing primitive. The centre is turned separately, by the same rotation as the
        // polygon, to keep the two in step.
        if (macro.primitives.size() > before) {
            GerberPointList centre{Vec3{cx, cy, 0.0}};
            RotatePoints(&centre, rotation, 0.0, 0.0);
            macro.discs.push_back(GerberApertureMacro::Disc{before, centre[0].x, centre[0].y, d / 2});
        }
        return true;
    }

    bool VectorLine(const PrimitiveValues& v)
    {
        if (v.Count() != 8) {
            Skip(static_cast<int>(v.Code()), "wrong number of values");
            return true;
        }
        int exposure = 0;
        double w = 0, sx = 0, sy = 0, ex = 0, ey = 0, rotation = 0;
        if (!v.Integer(1, exposure) || !v.Length(2, w) || !v.Length(3, sx) || !v.Length(4, sy) || !v.Length(5, ex)
            || !v.Length(6, ey) || !v.Number(7, rotation))
            return false;
        // (dx, -dy) is half the width, square to the line. From (0, 0) to (10, 0) with width 2 the
        // angle is 0, so dx = 0 and dy = 1, and the corners are (0, -1), (10, -1), (10, 1), (0,
        // 1).
        const double a = AngleOfXY(ex - sx, ey - sy);
        const double dx = std::sin(a) * w / 2;
        const double dy = std::cos(a) * w / 2;
        const double z = ExposureZ(exposure);
        Add({Vec3{sx + dx, sy - dy, z}, Vec3{ex + dx, ey - dy, z}, Vec3{ex - dx, ey + dy, z}, Vec3{sx - dx, sy + dy, z}},
            rotation);
        return true;
    }

    bool Outline(const PrimitiveValues& v)
    {
        if (v.Count() <= 5) {
            Skip(static_cast<int>(v.Code()), "wrong number of values");
            return true;
        }
        int exposure = 0, n = 0;
        if (!v.Integer(1, exposure) || !v.Integer(2, n))
            return false;
        // Tested before n enters the index arithmetic: a negative count would turn into a huge
        // size_t.
        if (n < 0 || n > kGerberMaxOutlineVertices)
            return false;
        // After code, exposure and n come n + 1 points at indexes 3 to 2n + 4, then the rotation.
        // For n = 4 the points fill 3 to 12 and the rotation is at 13.
        const size_t rotationIndex = 2 * static_cast<size_t>(n) + 5;
        // A missing piece would read as 0, so the length is checked here; otherwise a short
        // statement would quietly get corners at the origin.
        if (v.Count() <= rotationIndex)
            return false;
        GerberPointList polygon;
        const double z = ExposureZ(exposure);
        for (int i = 0; i <= n; ++i) {
            double x = 0, y = 0;
            if (!v.Length(3 + 2 * static_cast<size_t>(i), x) || !v.Length(4 + 2 * static_cast<size_t>(i), y))
                return false;
            polygon.push_back(Vec3{x, y, z});
        }
        double rotation = 0;
        if (!v.Number(rotationIndex, rotation))
            return false;
        Add(std::move(polygon), rotation);
        return true;
    }

    bool RegularPolygon(const PrimitiveValues& v)
    {
        if (v.Count() != 7) {
            Skip(static_cast<int>(v.Code()), "wrong number of values");
            return true;
        }
        int exposure = 0, n = 0;
        double cx = 0, cy = 0, d = 0, rotation = 0;
        if (!v.Integer(1, exposure) || !v.Integer(2, n) || !v.Length(3, cx) || !v.Length(4, cy) || !v.Length(5, d)
            || !v.Number(6, rotation))
            return false;
        // Too few vertices only skip the statement, while too many are lowered to the limit and
        // still drawn.
        if (n < 3) {
            Skip(5, "fewer than 3 vertices");
            return true;
        }
        n = std::min(n, kGerberMaxPolygonVertices);
        GerberPointList polygon;
        const double z = ExposureZ(exposure);
        for (int j = 0; j < n; ++j) {
            // The first vertex lies on the positive x side of the centre. With n = 4, d = 2 and
            // centre (0, 0) the points are (1, 0), (0, 1), (-1, 0), (0, -1).
            const double a = j * 2 * M_PI / n;
            polygon.push_back(Vec3{cx + d / 2 * std::cos(a), cy + d / 2 * std::sin(a), z});
        }
        Add(std::move(polygon), rotation);
        return true;
    }

    // There is no check of the piece count here: missing values read as 0, and a ring or cross
    // part whose sizes are 0 is not drawn.
    bool Moire(const PrimitiveValues& v)
    {
        double cx = 0, cy = 0, outer = 0, thickness = 0, gap = 0, crossThickness = 0, crossLength = 0, rotation = 0;
        int rings = 0;
        if (!v.Length(1, cx) || !v.Length(2, cy) || !v.Length(3, outer) || !v.Length(4, thickness) || !v.Length(5, gap)
            || !v.Integer(6, rings) || !v.Length(7, crossThickness) || !v.Length(8, crossLength) || !v.Number(9, rotation))
            return false;
        if (outer > 0 && thickness >= kGerberMinMoireStep && gap >= kGerberMinMoireStep && rings > 0) {
            double r = outer / 2;
            const int discs = 2 * std::min(rings, kGerberMaxMoireRings);
            // Rings come from discs laid over each other, largest first, dark and clear in turn.
            // Outer 10, thickness 1, gap 0.5 and 2 rings give radii 5 dark, 4 clear, 3.5 dark, 2.5
            // clear. The loop stops once the radius is used up, which can leave the innermost dark
            // disc filled.
            for (int i = 0; i < discs && r > 0; ++i) {
                const bool dark = i % 2 == 0;
                Add(Disc(cx, cy, 2 * r, dark ? 1.0 : -1.0), rotation);
                r -= dark ? thickness : gap;
            }
        }
        if (crossThickness > 0 && crossLength > 0) {
            Add(Rectangle(cx - crossThickness / 2, cy - crossLength / 2, cx + crossThickness / 2, cy + crossLength / 2, 1.0),
                rotation);
            Add(Rectangle(cx - crossLength / 2, cy - crossThickness / 2, cx + crossLength / 2, cy + crossThickness / 2, 1.0),
                rotation);
        }
        return true;
    }

    bool Thermal(const PrimitiveValues& v)
    {
        double cx = 0, cy = 0, outer = 0, inner = 0, gap = 0, rotation = 0;
        if (!v.Length(1, cx) || !v.Length(2, cy) || !v.Length(3, outer) || !v.Length(4, inner) || !v.Length(5, gap)
            || !v.Number(6, rotation))
            return false;
        // The clear bars cross in a square whose corners lie gap / sqrt(2) from the centre. Once
        // that reaches outer / 2 the bars would cover the whole disc, so nothing is added; for
        // outer 10 the gap must stay below about 7.07.
        if (!(0 < inner && inner < outer && gap < outer / std::sqrt(2.0)))
            return true;
        Add(Disc(cx, cy, outer, 1.0), rotation);
        // The same reasoning for the hole: with inner 4 and gap 3 the bars' crossing already
        // covers it, since 3 is more than 2.83, and the clear disc is not needed.
        if (gap < inner / std::sqrt(2.0))
            Add(Disc(cx, cy, inner, -1.0), rotation);
        if (gap > 0) {
            const double half = (outer + kThermalBarExtra) / 2;
            Add(Rectangle(cx - gap / 2, cy - half, cx + gap / 2, cy + half, -1.0), rotation);
            Add(Rectangle(cx - half, cy - gap / 2, cx + half, cy + gap / 2, -1.0), rotation);
        }
        return true;
    }

    bool CentreLine(const PrimitiveValues& v)
    {
        // Unlike the circle, this primitive must have its rotation written: with six pieces it is
        // skipped.
        if (v.Count() != 7) {
            Skip(static_cast<int>(v.Code()), "wrong number of values");
            return true;
        }
        int exposure = 0;
        double w = 0, h = 0, cx = 0, cy = 0, rotation = 0;
        if (!v.Integer(1, exposure) || !v.Length(2, w) || !v.Length(3, h) || !v.Length(4, cx) || !v.Length(5, cy)
            || !v.Number(6, rotation))
            return false;
        Add(Rectangle(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, ExposureZ(exposure)), rotation);
        return true;
    }

    bool LowerLeftLine(const PrimitiveValues& v)
    {
        if (v.Count() != 7) {
            Skip(static_cast<int>(v.Code()), "wrong number of values");
            return true;
        }
        int exposure = 0;
        double w = 0, h = 0, x = 0, y = 0, rotation = 0;
        if (!v.Integer(1, exposure) || !v.Length(2, w) || !v.Length(3, h) || !v.Length(4, x) || !v.Length(5, y)
            || !v.Number(6, rotation))
            return false;
        // Here x and y are the corner from which width and height extend, not the centre, but the
        // rotation still turns about the macro's origin.
        Add(Rectangle(x, y, x + w, y + h, ExposureZ(exposure)), rotation);
        return true;
    }

    GerberApertureMacro& macro;
    double tolerance;
    std::vector<std::string>* skipped;
    size_t points = 0;
};

// "$n=expression": sets parameter n (the list grows with zeros up to it).
bool DefineVariable(const std::string& statement, Parameters& parameters)
{
    if (statement.empty() || statement[0] != '$')
        return false;
    const std::vector<std::string> sides = GerberSplit(statement, '=');
    if (sides.size() != 2)
        return false;
    double value = 0.0;
    // The value is worked out from the old list before anything is stored, so "$1=$1x2" with $1 at
    // 3 sets it to 6.
    if (!EvaluatePiece(sides[1], parameters, value))
        return false;
    int n = 0;
    if (!ParseIntStrict(juce::String(sides[0].substr(1).c_str()), n) || n <= 0 || n > kGerberMaxMacroVariable)
        return false;
    // The zeros count as defined values. With only $1 given, "$4=2" also makes $2 and $3 zero, so
    // expressions that use them evaluate from then on. The limit on n bounds this growth.
    if (parameters.size() < static_cast<size_t>(n))
        parameters.resize(static_cast<size_t>(n), 0.0);
    parameters[static_cast<size_t>(n) - 1] = value;
    return true;
}

} // namespace

bool EvaluateGerberMacro(GerberApertureMacro& macro, const std::string& parameterText, bool millimetres,
                         double tolerance, std::vector<std::string>* skipped, std::string* fault)
{
    auto failed = [fault](const std::string& why) {
        if (fault != nullptr)
            *fault = why;
        return false;
    };
    Parameters parameters;
    if (!parameterText.empty()) {
        // Actual parameters are plain numbers, not expressions. An unreadable one keeps its place
        // without a value: "2XfooX3" leaves $2 unset and $3 at 3.
        for (const std::string& piece : GerberSplit(parameterText, 'X')) {
            double v = 0.0;
            parameters.push_back(ParsePlainNumber(piece, v) ? std::optional<double>(v) : std::nullopt);
        }
    }
    MacroBuilder builder(macro, tolerance, skipped);
    // The body starts with "*" and usually ends with one; trimming them keeps the ends from
    // counting as empty statements, which are refused below.
    for (const std::string& statement : GerberSplit(GerberTrim(macro.text, "*"), '*')) {
        // A statement beginning with 0 is a comment. It is passed over before the split, so its
        // text may hold anything but "*".
        if (!statement.empty() && statement[0] == '0')
            continue;
        if (statement.empty())
            return failed("an empty statement");
        const std::string quoted = "statement '" + GerberQuote(GerberTrimWhite(statement), 40) + "'";
        const std::vector<std::string> pieces = GerberSplit(statement, ',');
        int code = 0;
        // Without a whole number in front, the statement can only be a definition. The full
        // statement is handed on, since the "=" is looked for there.
        if (!ParseIntStrict(juce::String(pieces[0].c_str()), code)) {
            if (!DefineVariable(statement, parameters))
                return failed(quoted + " is neither a primitive nor a variable definition that can be evaluated");
            continue;
        }
        // The values are evaluated from the current parameters, so a later redefinition does not
        // alter shapes already built.
        if (!builder.Primitive(code, PrimitiveValues(pieces, parameters, millimetres))) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", kGerberMaxLength);
            return failed(quoted + ": a value is no number, lies beyond +-" + limit +
                          " or breaks a limit of the primitive");
        }
        if (builder.PointCount() > kGerberMaxMacroPoints)
            return failed("more than " + std::to_string(kGerberMaxMacroPoints) + " points in the macro's shapes");
    }
    return true;
}
