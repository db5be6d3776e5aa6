/*
 * Reads Gerber text piece by piece into a list of tracks, regions and flashes and the apertures
 * they use. GerberBlockFeeder gathers bytes into words and "%" parameters and passes them to
 * ParseGerber, which trims and splits them for ParseBlock; from there G codes and parameters
 * change modal state that later blocks rely on. A coordinate block first runs
 * ParseGerberCoordinates, which sets the new position and D code, and then ApplyOperation, which
 * acts on them. Errors are sent as ";ERROR" comments together with a false result, after which the
 * feeder stops. Finish must follow the last Feed, because it closes a step and repeat still open.
 */
#include "converters/gerber/GerberReader.h"

#include "converters/gerber/GerberText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kInch = 25.4;
constexpr double kTwoPi = 6.283185307179586;
// One intermediate arc point per started 10 degrees at least.
constexpr double kArcStep = 0.17453292519943295;

// The error code is the index itself, without a range check, so the order here must be that of the
// ErrorCode values.
const char* ErrorName(int code)
{
    static const char* const names[] = {"G", "D", "MO", "AD", "LP", "IP", "FS"};
    return names[code];
}

double PowerOfTen(int exponent)
{
    // The powers a coordinate format uses, without a call of pow each time.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
    // The digits a format may have keep the exponent inside the table; pow is for exponents
    // outside it.
    if (exponent >= 0 && exponent < static_cast<int>(std::size(kPowers)))
        return kPowers[exponent];
    return std::pow(10.0, exponent);
}

int DigitCount(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

bool StartsWithLetter(const std::string& block, char letter)
{
    return !block.empty() && block[0] == letter;
}

// False for NaN as well, because a comparison with NaN is false.
bool WithinLimit(double value)
{
    return std::fabs(value) <= kGerberMaxLength;
}

// Looks at the characters from `from` up to but not including `to`, which may lie beyond the text.
bool HasDigit(const std::string& text, size_t from, size_t to)
{
    for (size_t k = from; k < to && k < text.size(); ++k)
        if (text[k] >= '0' && text[k] <= '9')
            return true;
    return false;
}

// The value of a word as written: from `from` up to the next character in
// `ends` (or the end), for a message.
std::string WordValue(const std::string& text, size_t from, const char* ends)
{
    const size_t to = text.find_first_of(ends, from);
    return GerberQuote(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
}

std::string PointLimitText()
{
    return "more than " + std::to_string(kGerberMaxPoints) + " points in the file (objects and macro shapes)";
}

std::string LengthLimitText()
{
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", kGerberMaxLength);
    return std::string("beyond +-") + limit + " mm";
}

} // namespace

GerberReader::GerberReader(CommentSink commentSink, double curveTolerance, CommentSink leftOut)
    : sink(std::move(commentSink)), leftOutSink(std::move(leftOut)), tolerance(curveTolerance)
{
}

// Sets the modal state that holds until a file says otherwise: inches, absolute positions,
// straight lines, single-quadrant arcs, dark polarity and two integer and three decimal digits. A
// file without a format or unit statement is read with these.
void GerberReader::Reset()
{
    Clear();
    firstError.clear();
    refusal.clear();
    pointsTaken = 0;
    blocksRead = unknownBlocks = bytesRead = 0;
    lastGCode = -1;
    interpolationMode = 0;
    regionMode = false;
    units = 0;
    quadrantMode = 0;
    coordinateMode = 0;
    zeroOmission = 0;
    xIntegerDigits = 2;
    xDecimalDigits = 3;
    yIntegerDigits = 2;
    yDecimalDigits = 3;
    darkPolarity = true;
    asFlag = false;
    ipNegative = false;
    irAngle = 0.0;
    miA = miB = false;
    ofA = ofB = 0.0;
    sfA = sfB = 1.0;
    ijFlag = false;
    lastMCode = 0;
    currentDCode = previousDCode = 0;
    newX = newY = valueI = valueJ = 0.0;
    previousX = previousY = 0.0;
    dCodeText.clear();
    selectedDCode.clear();
    repeat = StepRepeat{};
}

void GerberReader::Clear()
{
    // Both are plain pointers into the lists emptied below, so they are dropped first. Clear does
    // not touch units, format or position; Reset does.
    currentObject = nullptr;
    currentAperture = nullptr;
    objects.clear();
    repeats.clear();
    apertures.clear();
    macroDefinitions.clear();
}

void GerberReader::Comment(const std::string& text)
{
    // Only the first error text is kept, so a general message sent after a precise one does not
    // replace it. The sink gets them both.
    if (firstError.empty() && GerberStartsWith(text, ";ERROR"))
        firstError = text;
    if (sink)
        sink(text);
}

void GerberReader::CommentAtLine(const char* text, int lineNumber)
{
    Comment(std::string(text) + "; line:" + std::to_string(lineNumber));
}

// Reports twice: the comment sink gets the code, and the left-out sink gets a description of what
// the image lacks. Reading goes on afterwards.
void GerberReader::Unsupported(const std::string& code, const std::string& what, int lineNumber)
{
    CommentAtLine((";Unsupported & deprecated code " + code).c_str(), lineNumber);
    LeftOut(what + " (" + code + ")", lineNumber);
}

void GerberReader::LeftOut(const std::string& what, int lineNumber)
{
    if (leftOutSink)
        leftOutSink(what + " left out; line:" + std::to_string(lineNumber));
}

// Joins the error's name and line with the reason that Refuse stored, as in ";ERROR: D; line:12; X
// without a value". The result is always false, so callers can return it directly.
bool GerberReader::Fail(ErrorCode code, int lineNumber)
{
    std::string text = std::string(";ERROR: ") + ErrorName(code) + "; line:" + std::to_string(lineNumber);
    if (!refusal.empty())
        text += "; " + refusal;
    // Cleared once used, so that the reason cannot be attached to a later error.
    refusal.clear();
    Comment(text);
    return false;
}

// Only stores the reason, for parsers that do not know the line. The message goes out when a
// caller passes the false result on to Fail.
bool GerberReader::Refuse(std::string why)
{
    refusal = std::move(why);
    return false;
}

bool GerberReader::TakePoints(size_t count)
{
    // Compared by subtraction, because adding a huge count could wrap round. pointsTaken never
    // exceeds the limit, so the difference cannot wrap either. A refused request leaves the total
    // unchanged.
    if (count > kGerberMaxPoints - pointsTaken)
        return false;
    pointsTaken += count;
    return true;
}

// Inch coordinates and inch sizes use the same factor.
double GerberReader::CoordinateFactor() const
{
    return units == 0 ? kInch : 1.0;
}

double GerberReader::SizeFactor() const
{
    return units == 0 ? kInch : 1.0;
}

namespace {

// A block with nothing to cut off: no "*" inside, no blank or "%" at
// either end (most blocks of a file, as the feeder passes them).
bool IsBareBlock(const std::string& text)
{
    static const char* const kCut = " \t\r\n\f\v%";
    // strchr also finds the terminating zero, so a text with a NUL at either end is not bare and
    // takes the longer way.
    return !text.empty() && text.find('*') == std::string::npos && std::strchr(kCut, text.front()) == nullptr &&
           std::strchr(kCut, text.back()) == nullptr;
}

} // namespace

bool GerberReader::ParseGerber(const std::string& text, int lineNumber)
{
    // Counted before the parsing, because the allowance for step and repeat copies grows with the
    // bytes read.
    bytesRead += text.size();
    if (IsBareBlock(text))
        return ParseBlock(text, lineNumber);
    // A parameter block holds one macro definition, whose statements end in
    // "*" themselves, or one or more parameters each ended by "*".
    const bool parameter = GerberStartsWith(text, "%");
    // A macro definition goes on in one piece: its statements are separated by "*", and a split
    // would make each of them a block of its own.
    const bool macro = parameter && GerberStartsWith(GerberTrimWhite(GerberTrim(text, "%")), "AM");
    std::vector<std::string> pieces = macro ? std::vector<std::string>{text} : GerberSplit(text, '*');
    // "%FSLAX24Y24*MOIN*%" splits into the format, the unit and a lone "%", so "FSLAX24Y24*" and
    // "MOIN*" are parsed one after the other and the "%" is passed over.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].empty() || pieces[i] == "%")
            continue;
        std::string block = GerberTrim(GerberTrimWhite(pieces[i]), "%");
        if (block.empty())
            continue;
        // A parameter keeps the "*" that ended it (the aperture definition
        // looks for it after the template name).
        if (parameter && !macro && i + 1 < pieces.size())
            block += '*';
        if (!ParseBlock(block, lineNumber))
            return false;
    }
    return true;
}

bool GerberReader::ParseBlock(const std::string& block, int lineNumber)
{
    ++blocksRead;
    // Comments leave before the other tests, so their text is not searched for coordinate letters
    // and an open track continues across them.
    if (GerberStartsWith(block, "G04"))
        return true;
    if (StartsWithLetter(block, 'G'))
        return ParseGCode(block, lineNumber);
    if (StartsWithLetter(block, 'D') || StartsWithLetter(block, 'X') || StartsWithLetter(block, 'Y')) {
        if (!ParseGerberCoordinates(block))
            return Fail(ErrorD, lineNumber);
        return ApplyOperation(lineNumber);
    }
    // An object takes its aperture and polarity when it is begun. Ending the open one here makes
    // the next draw start a new object with whatever the parameter changes.
    EndObject();
    return ParseParameter(block, lineNumber);
}

bool GerberReader::ParseGCode(const std::string& block, int lineNumber)
{
    int code = 0;
    int next = -1;
    const int at = FindGerberLetter(block, 'G', 0);
    // When the parser stops where it began, the G has no digits after it.
    if (at < 0 || !ParseGerberInt(block, at, code, next) || next == at) {
        Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' has no G number");
        return Fail(ErrorG, lineNumber);
    }
    switch (code) {
    case 1: interpolationMode = 0; break;
    case 2: interpolationMode = 1; break;
    case 3: interpolationMode = 2; break;
    case 4:
        // G4 is the comment code written without its leading zero.
        lastGCode = code;
        return true;
    // These two do nothing by themselves; in "G54D10" the D word in the rest of the block selects
    // the aperture.
    case 54:
    case 55: break;
    // A region ends at G37 as the format defines; an open track does not run
    // on into a region begun by G36 either.
    case 36: regionMode = true; EndObject(); break;
    case 37: regionMode = false; EndObject(); break;
    case 70: units = 0; break;
    case 71: units = 1; break;
    case 74: quadrantMode = 0; break;
    case 75: quadrantMode = 1; break;
    case 90: coordinateMode = 0; break;
    case 91: coordinateMode = 1; break;
    default:
        Refuse("unknown code G" + std::to_string(code));
        return Fail(ErrorG, lineNumber);
    }
    lastGCode = code;
    // What follows the number is handled as a block of its own, under the mode just set:
    // "G01X100Y200D01" switches to lines and then draws with "X100Y200D01".
    const std::string rest = GerberTrim(GerberTrimWhite(block.substr(static_cast<size_t>(next))), "%");
    if (rest.empty())
        return true;
    if (StartsWithLetter(rest, 'D') || StartsWithLetter(rest, 'X') || StartsWithLetter(rest, 'Y')) {
        if (!ParseGerberCoordinates(rest))
            return Fail(ErrorD, lineNumber);
        return ApplyOperation(lineNumber);
    }
    EndObject();
    return ParseParameter(rest, lineNumber);
}

bool GerberReader::ReadCoordinate(const std::string& block, char letter, bool yFormat, double& value)
{
    // The letters that may follow a coordinate's digits in a block.
    static const char* const kWordEnds = "XYIJDGM*%";
    const int at = FindGerberLetter(block, letter, 0);
    // An absent letter is no error and leaves value as the caller set it.
    if (at < 0)
        return true;
    const int integerDigits = yFormat ? yIntegerDigits : xIntegerDigits;
    const int decimalDigits = yFormat ? yDecimalDigits : xDecimalDigits;
    // When trailing zeros are omitted the written digits count from the left, so the parser is
    // given the full width of the format. With leading zeros omitted they count from the right and
    // no width is needed.
    const int minDigits = zeroOmission == 1 ? integerDigits + decimalDigits : 0;
    double read = 0.0;
    int next = -1;
    if (!ParseGerberNumber(block, at, minDigits, read, next))
        return Refuse(std::string(1, letter) + " without a value");
    // The word as written, for a message only.
    auto written = [&] { return WordValue(block, static_cast<size_t>(at), kWordEnds); };
    // "X1e300" or "Xnan" would otherwise read as the digits before the
    // letters, or as 0.
    if (!HasDigit(block, static_cast<size_t>(at), static_cast<size_t>(next)) ||
        (static_cast<size_t>(next) < block.size() && std::strchr(kWordEnds, block[static_cast<size_t>(next)]) == nullptr))
        return Refuse(std::string(1, letter) + " value '" + written() + "' is not a coordinate");
    // The digits carry no decimal point, so the format supplies it: with three decimals "X1500" is
    // 1500 / 1000 = 1.5, and in inches this becomes 38.1 mm.
    if (decimalDigits != 0)
        read /= PowerOfTen(decimalDigits);
    read *= CoordinateFactor();
    // Checked after the conversion, because the limit is in millimetres. The caller's value is
    // written only when this has passed.
    if (!WithinLimit(read))
        return Refuse(std::string(1, letter) + " value '" + written() + "' " + LengthLimitText());
    value = read;
    return true;
}

bool GerberReader::ParseGerberCoordinates(const std::string& block)
{
    currentDCode = previousDCode;
    newX = previousX;
    newY = previousY;
    valueI = valueJ = 0.0;

    double x = 0.0, y = 0.0;
    // ReadCoordinate also succeeds when the letter is absent, so presence is tested separately.
    // Without it, a block with X alone would move Y to 0 in absolute mode.
    const bool hasX = FindGerberLetter(block, 'X', 0) >= 0;
    const bool hasY = FindGerberLetter(block, 'Y', 0) >= 0;
    if (!ReadCoordinate(block, 'X', false, x) || !ReadCoordinate(block, 'Y', true, y))
        return false;
    if (hasX)
        newX = coordinateMode == 1 ? previousX + x : x;
    if (hasY)
        newY = coordinateMode == 1 ? previousY + y : y;
    // In incremental mode two steps that are each within the limit can add up to a position beyond
    // it.
    if (!WithinLimit(newX) || !WithinLimit(newY))
        return Refuse("incremental position " + LengthLimitText());

    if (interpolationMode != 0) {
        if (!ReadCoordinate(block, 'I', false, valueI) || !ReadCoordinate(block, 'J', true, valueJ))
            return false;
        if (quadrantMode == 0)
            FixQuadrantSigns();
    }

    const int at = FindGerberLetter(block, 'D', 0);
    // A block without a D word keeps the previous operation's code, set at the top.
    if (at >= 0) {
        int next = -1;
        ParseGerberInt(block, at, currentDCode, next);
        // Only an aperture's selection keeps the word (D01 to D03 are most
        // blocks of a file).
        if (currentDCode >= 4)
            dCodeText = "D" + GerberQuote(block.substr(static_cast<size_t>(at), static_cast<size_t>(std::max(next - at, 0))));
    }
    return true;
}

// In single-quadrant mode I and J are magnitudes: of the four centres they
// allow, the arc's is the one from which the arc turns the given way by at
// most 90 degrees; of those, the one whose distance to the end point best
// matches the radius. When no centre gives such an arc (the file is at
// fault), the one with the smallest turn is taken.
void GerberReader::FixQuadrantSigns()
{
    constexpr double kQuarter = 1.5707963267948966;
    // Rounding of the written coordinates may make a quarter circle a
    // little more than 90 degrees.
    constexpr double kSlack = 1e-6;
    const double i = std::fabs(valueI);
    const double j = std::fabs(valueJ);
    const double r = std::hypot(i, j);
    const bool clockwise = interpolationMode == 1;
    double bestError = HUGE_VAL, bestSweep = HUGE_VAL;
    double chosenI = i, chosenJ = j;
    bool withinQuarter = false;
    for (const double si : {1.0, -1.0}) {
        for (const double sj : {1.0, -1.0}) {
            const double cx = previousX + si * i;
            const double cy = previousY + sj * j;
            const double a0 = AngleOfXY(previousX - cx, previousY - cy);
            const double a1 = AngleOfXY(newX - cx, newY - cy);
            double sweep = clockwise ? a0 - a1 : a1 - a0;
            if (sweep < 0)
                sweep += kTwoPi;
            // Rounding can put the end a hair behind the start, which would read as nearly a full
            // turn. Such a sweep is taken as 0.
            if (sweep > kTwoPi - kSlack)
                sweep = 0.0;
            const double error = std::fabs(std::hypot(newX - cx, newY - cy) - r);
            const bool quarter = sweep <= kQuarter + kSlack;
            // The first centre within a quarter turn beats those that are not, whatever their
            // sweep. From then on only quarter-turn centres compete, by radius error; until then
            // the smallest sweep leads. On a tie the earlier sign pair stays.
            const bool better = quarter ? (!withinQuarter || error < bestError) : (!withinQuarter && sweep < bestSweep);
            if (better) {
                withinQuarter = withinQuarter || quarter;
                bestError = error;
                bestSweep = sweep;
                chosenI = si * i;
                chosenJ = sj * j;
            }
        }
    }
    valueI = chosenI;
    valueJ = chosenJ;
}

bool GerberReader::ApplyOperation(int lineNumber)
{
    const int code = currentDCode;
    // Drawing a region's outline needs no aperture; a track or a flash does.
    if ((code == 1 && !regionMode) || code == 3) {
        if (currentAperture == nullptr) {
            // An empty selectedDCode means that the file never selected an aperture. Otherwise one
            // was selected whose number has no definition, and the message names it.
            const std::string why = selectedDCode.empty() ? ";ERROR: No aperture selected"
                                                          : ";ERROR: Aperture " + selectedDCode + " not defined";
            CommentAtLine(why.c_str(), lineNumber);
            return false;
        }
    }
    if (code == 1) {
        // The size is noted before Draw so that only new points are charged. When Draw begins a
        // new object, its start point is new as well and the whole size counts.
        const size_t before = currentObject != nullptr ? currentObject->points.size() : 0;
        const GerberObject* beforeObject = currentObject;
        Draw();
        const size_t added = currentObject == nullptr ? 0
                             : currentObject == beforeObject ? currentObject->points.size() - before
                                                              : currentObject->points.size();
        if (!TakePoints(added)) {
            Comment(";ERROR: Too many points; line:" + std::to_string(lineNumber) + "; " + PointLimitText());
            return false;
        }
    } else if (code == 2) {
        // D02 draws nothing. It ends the open object, and the position set at the bottom becomes
        // the start of the next one.
        EndObject();
    } else if (code == 3) {
        EndObject();
        if (!TakePoints(1)) {
            Comment(";ERROR: Too many points; line:" + std::to_string(lineNumber) + "; " + PointLimitText());
            return false;
        }
        auto flash = std::make_unique<GerberObject>();
        flash->kind = GerberObject::Flash;
        flash->aperture = currentAperture;
        flash->clear = !darkPolarity;
        flash->AddPoint(newX, newY);
        objects.push_back(std::move(flash));
    } else if (code >= 4) {
        EndObject();
        // Cleared before the search, so a number without a definition leaves no aperture selected.
        // That becomes an error only when something is drawn or flashed with it.
        currentAperture = nullptr;
        selectedDCode = dCodeText;
        for (const auto& aperture : apertures) {
            if (aperture->dCode == code) {
                currentAperture = aperture.get();
                break;
            }
        }
    }
    // Reached only when the operation succeeded. It also serves code 0, which stands until a first
    // D word is read: no branch above matches it, and only the position moves.
    previousDCode = currentDCode;
    previousX = newX;
    previousY = newY;
    return true;
}

void GerberReader::Draw()
{
    // The first draw starts the object at the previous position, so a single line gives two
    // points. The objects list owns the object, and currentObject merely points at it until
    // EndObject.
    if (currentObject == nullptr) {
        auto object = std::make_unique<GerberObject>();
        object->kind = regionMode ? GerberObject::Region : GerberObject::Track;
        object->aperture = currentAperture;
        object->clear = !darkPolarity;
        object->AddPoint(previousX, previousY);
        currentObject = object.get();
        objects.push_back(std::move(object));
    }
    if (interpolationMode == 0) {
        const Vec3& last = currentObject->points.back();
        // A straight draw to the same place adds no second point, so a track drawn on the spot
        // keeps its single start point.
        if (std::hypot(newX - last.x, newY - last.y) > 0.0)
            currentObject->AddPoint(newX, newY);
        return;
    }
    // With start and end equal, a single-quadrant arc has no length and is dropped. In
    // multi-quadrant mode the same block is a full circle and goes on.
    if (quadrantMode == 0 && newX == previousX && newY == previousY)
        return;
    // The last point present is the arc's start, so its index must be taken before the arc's
    // points are added.
    const size_t first = currentObject->points.size() - 1;
    AppendArcPoints();
    currentObject->AddPoint(newX, newY);
    // AppendArcPoints always stores an arc entry, with its point indexes still 0. They are filled
    // in here, once the end point is in the list.
    GerberArc& arc = currentObject->arcs.back();
    arc.first = first;
    arc.last = currentObject->points.size() - 1;
}

void GerberReader::AppendArcPoints()
{
    const double cx = previousX + valueI;
    const double cy = previousY + valueJ;
    const double r = std::sqrt(valueI * valueI + valueJ * valueJ);
    double a0 = AngleOfXY(previousX - cx, previousY - cy);
    double a1 = AngleOfXY(newX - cx, newY - cy);
    const bool clockwise = interpolationMode == 1;
    double sweep = 0.0;
    // One full turn is added when needed to make the sweep positive in the direction of travel:
    // clockwise from 0 to 90 degrees is 270 degrees. Equal angles give the full circle.
    if (clockwise) {
        if (a1 >= a0)
            a0 += kTwoPi;
        sweep = a0 - a1;
    } else {
        if (a0 >= a1)
            a1 += kTwoPi;
        sweep = a1 - a0;
    }
    // Stored before the early returns below, so that even an arc drawn as a single chord keeps its
    // centre, radius and signed sweep.
    currentObject->arcs.push_back(GerberArc{0, 0, cx, cy, r, a0, clockwise ? -sweep : sweep});
    double n = std::ceil(sweep / kArcStep);
    if (tolerance > 0.0) {
        // Finds the number of points that the tolerance asks for. With radius 1 and tolerance
        // 0.005, acos(0.995) is about 0.1, so a quarter circle gives 1.5708 / 0.1 = 16 when
        // rounded; the 10 degree rule gives about 9, and the larger number is used.
        double m = std::round(std::fabs(sweep) / std::acos(1.0 - tolerance / std::fabs(r)));
        // A radius of 0, or a tolerance of more than twice the radius, makes acos return NaN. The
        // arc then becomes one chord to its end point.
        if (!std::isfinite(m))
            m = 1.0;
        if (n <= std::max(1.0, m))
            n = m;
        if (m <= 1.0)
            return;
    }
    n = std::min(n, static_cast<double>(kGerberMaxArcPoints));
    // n counts the start and end points, which Draw puts in, so 2 or fewer leave nothing to add
    // between them.
    if (n <= 2.0)
        return;
    const int count = static_cast<int>(n);
    // n points make n - 1 steps: with 16 points the loop adds 14 and the arc has 15 chords. The
    // sign follows the direction of travel.
    const double step = (clockwise ? -sweep : sweep) / (count - 1);
    // No reserve of just the arc's points: that would move the whole
    // track at every arc, which made a track of many arcs quadratic.
    for (int k = 1; k <= count - 2; ++k) {
        const double a = a0 + k * step;
        currentObject->AddPoint(cx + r * std::cos(a), cy + r * std::sin(a));
    }
}

bool GerberReader::ParseGerberFormat(const std::string& block)
{
    // Starts behind "FS" and takes the letters as they come; letters with no branch here are
    // passed over. "FSLAX24Y24" sets leading zero omission, absolute mode and 2.4 digits for both
    // axes.
    for (size_t i = 2; i < block.size(); ++i) {
        const char c = block[i];
        if (c == 'L') {
            zeroOmission = 0;
        } else if (c == 'T') {
            zeroOmission = 1;
        } else if (c == 'A') {
            coordinateMode = 0;
        } else if (c == 'I') {
            coordinateMode = 1;
        } else if (c == 'X' || c == 'Y') {
            // Two digits, integer and decimal, each 0 to 6 (as gerbv reads
            // them): a format of more digits than a double keeps, or of
            // none at all, would place every coordinate wrongly.
            const std::string digits = block.substr(i + 1, 2);
            const bool twoDigits = digits.size() == 2 && std::isdigit(static_cast<unsigned char>(digits[0])) &&
                                   std::isdigit(static_cast<unsigned char>(digits[1]));
            const std::string format = std::string(1, c) + GerberQuote(GerberTrim(digits, "*"));
            if (!twoDigits)
                return Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "': the format " + format +
                              " is not two digits (integer and decimal)");
            const int integerDigits = DigitCount(digits[0]);
            const int decimalDigits = DigitCount(digits[1]);
            if (integerDigits > kGerberMaxFormatDigits || decimalDigits > kGerberMaxFormatDigits)
                return Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "': the format " + format +
                              " has more than " + std::to_string(kGerberMaxFormatDigits) +
                              " integer or decimal digits");
            if (integerDigits + decimalDigits == 0)
                return Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "': the format " + format +
                              " has no digits");
            (c == 'X' ? xIntegerDigits : yIntegerDigits) = integerDigits;
            (c == 'X' ? xDecimalDigits : yDecimalDigits) = decimalDigits;
            // Steps over the two digits just read, so that the loop goes on at the next letter.
            i += 2;
        }
    }
    return true;
}

// Chooses by the first letters of the block. The two-letter codes MO and MI have to be tested
// before the bare M further down, which would otherwise take them for M codes.
bool GerberReader::ParseParameter(const std::string& block, int lineNumber)
{
    if (GerberStartsWith(block, "FS")) {
        if (!ParseGerberFormat(block))
            return Fail(ErrorFS, lineNumber);
    } else if (GerberStartsWith(block, "MO")) {
        // The unit applies to what is read afterwards. Sizes and positions already stored are in
        // millimetres and do not change.
        if (GerberStartsWith(block, "MOIN"))
            units = 0;
        else if (GerberStartsWith(block, "MOMM"))
            units = 1;
        else
        {
            Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' is neither MOIN nor MOMM");
            return Fail(ErrorMO, lineNumber);
        }
    } else if (GerberStartsWith(block, "AD")) {
        // The length test comes first because the aperture parser looks at index 2 without
        // checking.
        if (block.size() < 5 || !ParseGerberAperture(block, lineNumber))
            return Fail(ErrorAD, lineNumber);
    } else if (GerberStartsWith(block, "AM")) {
        // The definition is only stored here. Its statements are evaluated when an aperture is
        // made from it, since they depend on that aperture's parameters.
        AddGerberApertureMacro(block);
    } else if (GerberStartsWith(block, "SR")) {
        // Step and repeat reports its own errors, so false is returned without a further message
        // from Fail.
        if (!StepAndRepeat(block, lineNumber))
            return false;
    } else if (GerberStartsWith(block, "LP")) {
        if (GerberStartsWith(block, "LPD"))
            darkPolarity = true;
        else if (GerberStartsWith(block, "LPC"))
            darkPolarity = false;
        else
        {
            Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' is neither LPD nor LPC");
            return Fail(ErrorLP, lineNumber);
        }
    } else if (GerberStartsWith(block, "AS")) {
        // This flag, like the values of IP, IR, MI, OF, SF and IJ below, is recorded but not
        // applied to the coordinates here. A setting that would change the image is reported as
        // left out.
        asFlag = !GerberStartsWith(block, "ASAXBY");
        if (asFlag)
            Unsupported("AS", "axis select", lineNumber);
    } else if (GerberStartsWith(block, "IN")) {
    } else if (GerberStartsWith(block, "IP")) {
        if (GerberStartsWith(block, "IPNEG")) {
            ipNegative = true;
            Unsupported("IP", "negative image polarity", lineNumber);
        } else if (GerberStartsWith(block, "IPPOS")) {
            ipNegative = false;
        } else {
        {
            Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' is neither IPPOS nor IPNEG");
            return Fail(ErrorIP, lineNumber);
        }
        }
    } else if (GerberStartsWith(block, "IR")) {
        // A rotation that cannot be read keeps the earlier angle, and the test below then works on
        // that.
        double angle = 0.0;
        int next = -1;
        if (ParseGerberDouble(block, 2, angle, next))
            irAngle = angle;
        if (irAngle != 0.0)
            Unsupported("IR", "image rotation", lineNumber);
    } else if (GerberStartsWith(block, "MI")) {
        int value = 0, next = -1;
        int at = FindGerberLetter(block, 'A', 0);
        if (at >= 0 && ParseGerberInt(block, at, value, next))
            miA = value == 1;
        at = FindGerberLetter(block, 'B', 0);
        if (at >= 0 && ParseGerberInt(block, at, value, next))
            miB = value == 1;
        if (miA || miB)
            Unsupported("MI", "mirror image", lineNumber);
    } else if (GerberStartsWith(block, "OF")) {
        ParseGerberOffset(block);
        if (ofA != 0.0 || ofB != 0.0)
            Unsupported("OF", "image offset", lineNumber);
    } else if (GerberStartsWith(block, "SF")) {
        ParseGerberScale(block);
        if (sfA != 1.0 || sfB != 1.0)
            Unsupported("SF", "scale factor", lineNumber);
    } else if (GerberStartsWith(block, "LN")) {
    } else if (GerberStartsWith(block, "TF") || GerberStartsWith(block, "TA") || GerberStartsWith(block, "TO") ||
               GerberStartsWith(block, "TD")) {
        // Attributes describe the image; they change nothing on it.
    } else if (GerberStartsWith(block, "IJ")) {
        // A bare "IJ" and "IJALBL" both count as no justification and are not reported.
        ijFlag = !(block == "IJ" || GerberStartsWith(block, "IJ*") || GerberStartsWith(block, "IJALBL"));
        if (ijFlag)
            Unsupported("IJ", "image justify", lineNumber);
    } else if (GerberStartsWith(block, "IO")) {
        ParseGerberImageOffset(block);
        Unsupported("IO", "image offset", lineNumber);
    } else if (GerberStartsWith(block, "PF")) {
        // The film's name changes nothing on the image.
        CommentAtLine(";Unsupported & deprecated code PF", lineNumber);
    } else if (GerberStartsWith(block, "KO")) {
        Unsupported("KO", "knock-out", lineNumber);
    } else if (GerberStartsWith(block, "RO")) {
        Unsupported("RO", "rotation", lineNumber);
    } else if (GerberStartsWith(block, "M")) {
        int value = 0, next = -1;
        const int at = FindGerberLetter(block, 'M', 0);
        if (at >= 0 && ParseGerberInt(block, at, value, next))
            lastMCode = value;
        // M02 closes an open step and repeat but does not stop the reading, so blocks after it are
        // still parsed.
        if (lastMCode == 2 && !EndOfFile(lineNumber))
            return false;
    } else {
        // An unknown code is counted and reported but is no error, so the rest of the file is
        // still read.
        ++unknownBlocks;
        Unsupported(block.substr(0, 2), "unknown code " + GerberQuote(GerberTrim(block, "*")), lineNumber);
    }
    return true;
}

// False when the letter is absent or no number follows it; the callers then keep the value they
// had.
bool GerberReader::ReadParameterAB(const std::string& block, char letter, double& value) const
{
    const int at = FindGerberLetter(block, letter, 0);
    int next = -1;
    return at >= 0 && ParseGerberDouble(block, at, value, next);
}

// Offsets are lengths and are converted with the unit in force at this block. The scale factors
// below are plain ratios and are not.
void GerberReader::ParseGerberOffset(const std::string& block)
{
    double value = 0.0;
    if (ReadParameterAB(block, 'A', value))
        ofA = value * CoordinateFactor();
    if (ReadParameterAB(block, 'B', value))
        ofB = value * CoordinateFactor();
}

void GerberReader::ParseGerberScale(const std::string& block)
{
    double value = 0.0;
    if (ReadParameterAB(block, 'A', value))
        sfA = value;
    if (ReadParameterAB(block, 'B', value))
        sfB = value;
}

void GerberReader::ParseGerberImageOffset(const std::string& block)
{
    double dropped = 0.0;
    ReadParameterAB(block, 'A', dropped);
    ReadParameterAB(block, 'B', dropped);
}

bool GerberReader::ParseGerberAperture(const std::string& block, int lineNumber)
{
    if (block[2] != 'D')
        return Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' is no aperture definition");
    // In "ADD10C,0.5*" the number starts at index 3 and gives 10. The name then runs from index 5
    // to the comma, which makes it "C".
    int dCode = 0, nameStart = -1;
    if (!ParseGerberInt(block, 3, dCode, nameStart))
        return Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' is no aperture definition");
    const size_t nameEnd = block.find_first_of(",*%", static_cast<size_t>(nameStart));
    if (nameEnd == std::string::npos)
        return Refuse("'" + GerberQuote(GerberTrim(block, "*")) + "' has no template name");
    const std::string name = block.substr(static_cast<size_t>(nameStart), nameEnd - static_cast<size_t>(nameStart));
    // The whole name must be the single letter, so a macro called "CROSS" is not taken for a
    // circle.
    if (name == "C" || name == "R" || name == "O" || name == "P")
        return ParseStandardAperture(block, name[0], nameEnd, dCode);
    return MakeMacroAperture(block, name, nameEnd, dCode, lineNumber);
}

bool GerberReader::ParseStandardAperture(const std::string& block, char name, size_t nameEnd, int dCode)
{
    const std::string aperture = "D" + std::to_string(dCode) + " " + name;
    const size_t comma = block.find(',', nameEnd);
    if (comma == std::string::npos || comma + 1 >= block.size())
        return Refuse(aperture + " without values");

    // The "X"-separated values and where each begins. A value must be a
    // number: "C,nan" or "C,1e300" is refused, not read as 0 or as 1.
    std::vector<double> values;
    std::vector<int> starts;
    int position = static_cast<int>(comma + 1);
    // Reads numbers as long as an "X" follows. When no number can be read the loop just ends, and
    // a value that the shape requires is then missed by the length function below.
    for (;;) {
        double value = 0.0;
        int next = -1;
        if (!ParseGerberDouble(block, position, value, next))
            break;
        const size_t end = static_cast<size_t>(next);
        const bool ended = end >= block.size() || block[end] == 'X' || block[end] == '*' || block[end] == '%';
        if (!HasDigit(block, static_cast<size_t>(position), end) || !ended)
            return Refuse(aperture + " value '" + WordValue(block, static_cast<size_t>(position), "X*%") +
                          "' is not a number");
        // Kept as written, without conversion, because a polygon's vertex count and rotation are
        // no lengths.
        values.push_back(value);
        starts.push_back(position);
        if (end < block.size() && block[end] == 'X')
            position = next + 1;
        else
            break;
    }
    const double factor = SizeFactor();
    // Fetches one value as a length in millimetres and refuses it when it is missing, negative or
    // beyond the limit. Optional values are therefore asked for only after a check of
    // values.size().
    auto length = [&](size_t index, double& out) {
        if (index >= values.size())
            return Refuse(aperture + " needs more values");
        out = values[index] * factor;
        if (!WithinLimit(out) || out < 0.0)
            return Refuse(aperture + " value '" + WordValue(block, static_cast<size_t>(starts[index]), "X*%") + "' " +
                          (out < 0.0 ? std::string("is negative") : LengthLimitText()));
        return true;
    };

    switch (name) {
    case 'C': {
        auto circle = std::make_unique<GerberApertureCircle>();
        // The reference stays good after the move below: only ownership passes to the list, and
        // the aperture itself keeps its place in memory.
        GerberApertureCircle& c = *circle;
        c.dCode = dCode;
        apertures.push_back(std::move(circle));
        if (!length(0, c.diameter))
            return false;
        if (values.size() > 1 && !length(1, c.hole.holeX))
            return false;
        if (values.size() > 2 && !length(2, c.hole.holeY))
            return false;
        return true;
    }
    case 'R': {
        auto rectangle = std::make_unique<GerberApertureRectangle>();
        GerberApertureRectangle& r = *rectangle;
        r.dCode = dCode;
        apertures.push_back(std::move(rectangle));
        if (!length(0, r.sizeX))
            return false;
        // One value alone makes a square; a second one replaces the height.
        r.sizeY = r.sizeX;
        if (values.size() > 1 && !length(1, r.sizeY))
            return false;
        if (values.size() > 2 && !length(2, r.hole.holeX))
            return false;
        if (values.size() > 3 && !length(3, r.hole.holeY))
            return false;
        return true;
    }
    case 'O': {
        auto oval = std::make_unique<GerberApertureOval>();
        GerberApertureOval& o = *oval;
        o.dCode = dCode;
        apertures.push_back(std::move(oval));
        // The oval needs both sizes. A single value is refused, unlike with the rectangle.
        if (!length(0, o.sizeX) || !length(1, o.sizeY))
            return false;
        if (values.size() > 2 && !length(2, o.hole.holeX))
            return false;
        if (values.size() > 3 && !length(3, o.hole.holeY))
            return false;
        return true;
    }
    default: {
        auto polygon = std::make_unique<GerberAperturePoly>();
        GerberAperturePoly& p = *polygon;
        p.dCode = dCode;
        apertures.push_back(std::move(polygon));
        if (values.size() < 2 || !length(0, p.outerDiameter))
            return false;
        // The format allows 3 to 12 vertices: a count beyond would be drawn
        // as some other shape, one below as none.
        const double count = values[1];
        if (count < kGerberMinPolygonApertureVertices)
            return Refuse(aperture + " with fewer than 3 vertices");
        // Checked while still a double, so the conversion to int below gets a whole number from 3
        // to 12.
        if (count > kGerberMaxPolygonApertureVertices || count != std::floor(count))
            return Refuse(aperture + " vertex count '" + WordValue(block, static_cast<size_t>(starts[1]), "X*%") +
                          "' is not a whole number from 3 to 12");
        p.vertexCount = static_cast<int>(count);
        if (values.size() > 2) {
            p.rotation = values[2];
            if (!WithinLimit(p.rotation))
                return Refuse(aperture + " rotation '" + WordValue(block, static_cast<size_t>(starts[2]), "X*%") +
                              "' is out of range");
        }
        if (values.size() > 3 && !length(3, p.hole.holeX))
            return false;
        if (values.size() > 4 && !length(4, p.hole.holeY))
            return false;
        return true;
    }
    }
}

bool GerberReader::MakeMacroAperture(const std::string& block, const std::string& name, size_t nameEnd, int dCode,
                                     int lineNumber)
{
    const GerberApertureMacro* definition = nullptr;
    for (const auto& macro : macroDefinitions) {
        if (macro->name == name) {
            definition = macro.get();
            break;
        }
    }
    if (definition == nullptr) {
        // Sent directly, not through Refuse. The false result makes ParseParameter send an AD
        // error as well, but the first error kept is this more precise one.
        Comment(";ERROR: Macro missing; line:" + std::to_string(lineNumber) + "; no macro '" + GerberQuote(name) +
                "' is defined before it");
        return false;
    }
    // Makes a new macro object from the definition's text. The definition itself is never
    // evaluated, so several apertures can use it with different parameters.
    auto macro = std::make_unique<GerberApertureMacro>(definition->name, definition->text);
    macro->dCode = dCode;
    // For "ADD12THERM,1.5X0.8*" this leaves "1.5X0.8". A name that ends the block gives an empty
    // text, which means no parameters.
    const std::string parameters = nameEnd + 1 < block.size() ? GerberTrim(block.substr(nameEnd + 1), "*") : "";
    std::vector<std::string> skipped;
    std::string fault;
    bool made = EvaluateGerberMacro(*macro, parameters, units == 1, tolerance, &skipped, &fault);
    if (made) {
        size_t count = 0;
        // The shapes are charged to the file's point limit once, when the aperture is made; a
        // flash of it later costs a single point.
        for (const GerberPointList& primitive : macro->primitives)
            count += primitive.size();
        if (!TakePoints(count)) {
            fault = PointLimitText();
            made = false;
        }
    }
    if (!made) {
        Comment(";ERROR: Macro definition; line:" + std::to_string(lineNumber) + "; macro '" +
                GerberQuote(definition->name) + "': " + fault);
        return false;
    }
    // Left-out statements are reported only for an aperture that was made; after a fault the error
    // message alone is sent.
    for (const std::string& statement : skipped)
        LeftOut(statement, lineNumber);
    apertures.push_back(std::move(macro));
    return true;
}

bool GerberReader::StepAndRepeat(const std::string& block, int lineNumber)
{
    // A new SR first ends the block still open. A bare "SR*" does only that, because its counts
    // stay 1 by 1 and no new block is opened.
    if (!CloseStepAndRepeat(lineNumber))
        return false;
    const std::string written = GerberQuote(GerberTrim(block, "*"));
    // Each value given must be a number: "Inan" read as 0 would put every
    // copy onto the first.
    std::string faulty;
    // Reads one value if its letter is present, and otherwise keeps the default. Only the first
    // faulty value is remembered, and the later ones are then not read.
    auto value = [&](char letter, bool whole, double& out) {
        const int at = FindGerberLetter(block, letter, 0);
        if (at < 0 || !faulty.empty())
            return;
        int next = -1;
        double read = 0.0;
        ParseGerberDouble(block, at, read, next);
        const size_t end = static_cast<size_t>(next);
        const std::string text = WordValue(block, static_cast<size_t>(at), "XYIJ*%");
        if (!HasDigit(block, static_cast<size_t>(at), end) || !std::isfinite(read) ||
            (end < block.size() && std::strchr("XYIJ*%", block[end]) == nullptr))
            faulty = std::string(1, letter) + " value '" + text + "' is not a number";
        else if (whole && read != std::floor(read))
            faulty = std::string(1, letter) + " value '" + text + "' is no whole number of copies";
        else
            out = read;
    };
    double countX = 1.0, countY = 1.0, dx = 0.0, dy = 0.0;
    value('X', true, countX);
    value('Y', true, countY);
    value('I', false, dx);
    value('J', false, dy);
    if (!faulty.empty()) {
        Comment(";ERROR: SR; line:" + std::to_string(lineNumber) + "; '" + written + "': " + faulty);
        return false;
    }
    // Converting a double outside the range of int is undefined, so it is clamped first. A huge
    // count ends at INT_MAX and is refused by the limits below.
    const auto count = [](double read) {
        return static_cast<int>(std::max(static_cast<double>(INT_MIN), std::min(read, static_cast<double>(INT_MAX))));
    };
    const int nx = count(countX), ny = count(countY);
    dx *= CoordinateFactor();
    dy *= CoordinateFactor();
    // The product is formed in long long, since two large int counts could overflow. Besides the
    // steps, the offset of the farthest copy must stay within the limit: 101 copies at 10 mm reach
    // 1000 mm.
    if (nx < 1 || ny < 1 || !WithinLimit(dx) || !WithinLimit(dy) ||
        static_cast<long long>(nx) * ny > kGerberMaxRepeats || !WithinLimit(dx * (nx - 1)) ||
        !WithinLimit(dy * (ny - 1))) {
        std::string why;
        if (nx < 1 || ny < 1)
            why = "repeat counts X" + std::to_string(nx) + " Y" + std::to_string(ny) + " below 1";
        else if (static_cast<long long>(nx) * ny > kGerberMaxRepeats)
            why = "X" + std::to_string(nx) + " by Y" + std::to_string(ny) + " copies, more than " +
                  std::to_string(kGerberMaxRepeats);
        else
            why = "steps of the copies " + LengthLimitText();
        Comment(";ERROR: SR; line:" + std::to_string(lineNumber) + "; '" + written + "': " + why);
        return false;
    }
    // Remembers where the block's objects begin. "SRX3Y2I5J4" opens a grid of 3 by 2 with steps 5
    // and 4, and the objects stored from here on belong to it until the next SR or the end of the
    // file.
    if (nx > 1 || ny > 1)
        repeat = StepRepeat{true, objects.size(), nx, ny, dx, dy};
    return true;
}

// The objects of the open step and repeat block, copied to every place of
// the grid but the first, block by block in row order.
bool GerberReader::CloseStepAndRepeat(int lineNumber)
{
    if (!repeat.open)
        return true;
    const StepRepeat block = repeat;
    // Reset before the work, so that a second call, as by M02 and then Finish, finds nothing open
    // and copies nothing again.
    repeat = StepRepeat{};
    // Without this, a later draw could extend an original whose copies are already made.
    EndObject();
    // Fixed before the copying, because the loops append to the same list and must not copy the
    // copies.
    const size_t end = objects.size();
    size_t points = 0;
    for (size_t i = block.first; i < end; ++i)
        points += objects[i]->points.size();
    // The originals already fill one place of the grid, so 3 by 2 needs 5 copies.
    const size_t copies = static_cast<size_t>(block.nx) * static_cast<size_t>(block.ny) - 1;
    // A few bytes of step and repeat would otherwise make millions of
    // objects: the copies may hold as many points as the file's size allows.
    const size_t allowed = std::max(kGerberMinRepeatPoints, kGerberRepeatPointsPerByte * bytesRead);
    // Dividing the allowance avoids the product points * copies, which could overflow. A block
    // without points makes no demand and passes. Both limits are checked before the first copy is
    // made.
    if (points > 0 && copies > allowed / points) {
        Comment(";ERROR: SR; line:" + std::to_string(lineNumber) + "; X" + std::to_string(block.nx) + " by Y" +
                std::to_string(block.ny) + " copies of " + std::to_string(points) + " points, more than " +
                std::to_string(allowed) + " points (" + std::to_string(kGerberRepeatPointsPerByte) +
                " for each byte read, at least " + std::to_string(kGerberMinRepeatPoints) + ")");
        return false;
    }
    if (points > 0 && (copies > kGerberMaxPoints / points || !TakePoints(points * copies))) {
        Comment(";ERROR: Too many points; line:" + std::to_string(lineNumber) + "; " + PointLimitText());
        return false;
    }
    // Notes the grid by the index and number of its original objects. The copies follow them
    // directly in the objects list.
    if (end > block.first)
        repeats.push_back(GerberRepeat{block.first, end - block.first, block.nx, block.ny, block.dx, block.dy});
    for (int iy = 0; iy < block.ny; ++iy) {
        // x runs fastest: with a 3 by 2 grid the first copies are shifted by (dx, 0) and (2 dx,
        // 0), then the next row starts at (0, dy).
        for (int ix = 0; ix < block.nx; ++ix) {
            if (ix == 0 && iy == 0)
                continue;
            for (size_t i = block.first; i < end; ++i) {
                auto copy = std::make_unique<GerberObject>(*objects[i]);
                for (Vec3& p : copy->points) {
                    p.x += ix * block.dx;
                    p.y += iy * block.dy;
                }
                // The arc centres move with the points. Radius, angles and point indexes are the
                // same in every copy.
                for (GerberArc& arc : copy->arcs) {
                    arc.cx += ix * block.dx;
                    arc.cy += iy * block.dy;
                }
                objects.push_back(std::move(copy));
            }
        }
    }
    return true;
}

bool GerberReader::EndOfFile(int lineNumber)
{
    return CloseStepAndRepeat(lineNumber);
}

bool GerberReader::UnclosedParameter(const std::string& text, int lineNumber)
{
    // The error is named by the parameter's code (AM, AD, SR...), as the
    // other parameter errors are, or by "%" when it has none.
    const std::string parameter = GerberTrim(GerberTrimWhite(text), "*");
    // A text such as "AMTHERM*7,0,0" gives the name AM. Fewer than two characters, or no two
    // capitals in front, give "%".
    const bool named = parameter.size() >= 2 && std::isupper(static_cast<unsigned char>(parameter[0])) &&
                       std::isupper(static_cast<unsigned char>(parameter[1]));
    const size_t star = parameter.find('*');
    Comment(";ERROR: " + (named ? parameter.substr(0, 2) : std::string("%")) + "; line:" +
            std::to_string(lineNumber) + "; parameter '" + GerberQuote(parameter.substr(0, star)) +
            "' begun here is never closed with '%': the file ends inside it");
    return false;
}

bool GerberReader::UnendedLastWord(const std::string& text, int lineNumber)
{
    const std::string word = GerberTrimWhite(text);
    // A G code may stand before the coordinates ("G01X100Y2") or the
    // aperture ("G54D1"); a comment (G04) loses nothing of the drawing.
    size_t at = 0;
    int code = -1;
    // In "G01X100Y2" the number ends at index 3, where the X shows that coordinates follow, so the
    // word is reported as cut off.
    if (StartsWithLetter(word, 'G')) {
        int next = -1;
        ParseGerberInt(word, 1, code, next);
        at = static_cast<size_t>(std::max(next, 1));
    }
    // Only a word that starts a coordinate or D code here loses something of the drawing, so an
    // unended "M02" passes. The test for a zero character is needed because strchr would find it
    // as the terminator.
    if (code == 4 || at >= word.size() || word[at] == '\0' || std::strchr("XYIJD", word[at]) == nullptr)
        return true;
    Comment(";ERROR: D; line:" + std::to_string(lineNumber) + "; the last word '" + GerberQuote(word) +
            "' has no '*': the file was cut off inside it");
    return false;
}

void GerberReader::AddGerberApertureMacro(const std::string& block)
{
    // Without a "*" there is no body and nothing is stored. In "AMTHERM*7,0,0" the name is
    // "THERM", and the body keeps its leading "*".
    const size_t star = block.find('*');
    if (star == std::string::npos)
        return;
    const std::string name = block.substr(2, star - 2);
    // The first definition of a name stays in force; a later one with the same name is ignored.
    for (const auto& macro : macroDefinitions)
        if (macro->name == name)
            return;
    macroDefinitions.push_back(std::make_unique<GerberApertureMacro>(name, block.substr(star)));
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

bool OnlyBlanks(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c) || IsLineBreak(c); });
}

} // namespace

bool GerberBlockFeeder::Emit(bool parameter, bool ended)
{
    if (parameter) {
        // A parameter after an unended word shows that the word was not the last of the file.
        unended.clear();
        std::string block;
        block.swap(text);
        // Feed drops the "%" signs while gathering. They are put back because ParseGerber tells a
        // parameter by them.
        block = "%" + block + "%";
        if (!reader.ParseGerber(block, line))
            stopped = true;
        return !stopped;
    }
    // The word is read where it was gathered, whose room the next word
    // takes again.
    if (!OnlyBlanks(text)) {
        if (ended)
            unended.clear();
        else
            unended.assign(text), unendedLine = line;
        if (!reader.ParseGerber(text, line))
            stopped = true;
    }
    text.clear();
    return !stopped;
}

// The half-read word, the parameter state and the line number are members, so the input may be cut
// anywhere between two calls, even inside a word.
bool GerberBlockFeeder::Feed(std::string_view bytes)
{
    const char* const end = bytes.data() + bytes.size();
    for (const char* at = bytes.data(); at < end; ++at) {
        // Emit's result is not looked at below; a failure is noticed here before the next
        // character.
        if (stopped)
            return false;
        if (!inParameter) {
            // The run of ordinary characters of a word goes in at once.
            const char* run = at;
            while (run < end && *run != '*' && *run != '%' && !IsLineBreak(*run))
                ++run;
            if (run != at) {
                text.append(at, static_cast<size_t>(run - at));
                // Moves on to the character that ended the run, which the rest of this pass
                // handles. When the bytes run out first, the text waits for the next call.
                at = run;
                if (at == end)
                    break;
            }
        }
        const char c = *at;
        // Inside a parameter only "%" ends the text, and "*" is gathered like other characters,
        // because the statements of a macro need it.
        if (inParameter) {
            if (c == '%') {
                inParameter = false;
                Emit(true, true);
            } else if (IsLineBreak(c)) {
                // A line break inside a parameter vanishes together with the blanks around it, so
                // "5, \n  6" is gathered as "5,6".
                while (!text.empty() && IsBlank(text.back()))
                    text.pop_back();
                afterLineBreak = true;
            } else if (!(afterLineBreak && IsBlank(c))) {
                afterLineBreak = false;
                text += c;
            }
        } else if (c == '*') {
            ++starredWords;
            Emit(false, true);
        } else if (IsLineBreak(c)) {
            // A line break ends a word that lacks its "*".
            Emit(false, false);
        } else if (c == '%' && OnlyBlanks(text)) {
            text.clear();
            inParameter = true;
            parameterLine = line;
            afterLineBreak = false;
        } else {
            text += c;
        }
        // Only the line feed counts, so a CR LF pair is one line. Counting after the Emit gives a
        // word the number of the line it ended on.
        if (c == '\n')
            ++line;
    }
    return !stopped;
}

// Must be called once after the last bytes: it parses a word still waiting in text, checks for a
// file that was cut off and closes an open step and repeat.
bool GerberBlockFeeder::Finish()
{
    if (stopped)
        return false;
    // A "%" followed by nothing but blanks opened no parameter: nothing of
    // the file is lost in it.
    if (inParameter && !OnlyBlanks(text)) {
        stopped = true;
        return reader.UnclosedParameter(text, parameterLine);
    }
    if (!Emit(false, false))
        return false;
    // A file whose words end in "*" but whose last word does not was cut
    // off: that word's coordinates are only their first digits.
    if (starredWords > 0 && !unended.empty() && !reader.UnendedLastWord(unended, unendedLine)) {
        stopped = true;
        return false;
    }
    if (!reader.EndOfFile(line))
        stopped = true;
    return !stopped;
}
