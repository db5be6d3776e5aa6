#pragma once
// The Gerber (RS-274X) reader: takes the file's lines, keeps the format and
// mode state, builds the apertures and the graphic objects (flashes, tracks,
// regions) in millimetres, and reports deprecated, unsupported and faulty
// blocks as comment lines through a sink.
#include "converters/gerber/GerberApertures.h"
#include "converters/gerber/GerberMacro.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An arc that the reader cut into chords: points[first] to points[last] of
// its object lie on the circle about (cx, cy) of radius r (the last as the
// file wrote it), from the angle a0 on by `sweep` radians (positive
// counter-clockwise).
struct GerberArc {
    size_t first = 0, last = 0;
    double cx = 0.0, cy = 0.0, r = 0.0;
    double a0 = 0.0, sweep = 0.0;
};

struct GerberObject {
    enum Kind { Flash = 1, Track = 2, Region = 3 };

    int kind = Flash;
    const GerberAperture* aperture = nullptr;  // not owned; null when none was selected
    bool clear = false;                        // made under clear polarity
    GerberPointList points;                    // a flash: its position; else start and every point drawn
    std::vector<GerberArc> arcs;               // the arcs among the points, in order

    void AddPoint(double x, double y) { points.push_back(Vec3{x, y, 0.0}); }
};

using GerberObjectList = std::vector<std::unique_ptr<GerberObject>>;

// A step and repeat block as the reader copied it out: `count` objects from
// `first` make the first copy; the copies at (ix dx, iy dy) millimetres from
// it follow, each of `count` objects, in row order (ix fastest, the first
// copy left out).
struct GerberRepeat {
    size_t first = 0, count = 0;
    int nx = 1, ny = 1;
    double dx = 0.0, dy = 0.0;

    size_t Copies() const { return static_cast<size_t>(nx) * static_cast<size_t>(ny); }
    // One past the last object of every copy.
    size_t End() const { return first + count * Copies(); }
};
using GerberRepeatList = std::vector<GerberRepeat>;
using GerberApertureList = std::vector<std::unique_ptr<GerberAperture>>;
using GerberMacroList = std::vector<std::unique_ptr<GerberApertureMacro>>;

// Points the reader keeps for one file, objects and macro primitives
// together; a file that needs more is refused.
inline constexpr size_t kGerberMaxPoints = 8000000;
// Copies of one step and repeat block.
inline constexpr long long kGerberMaxRepeats = 1000000;
// Points that the copies of step and repeat blocks may hold: this many for
// each byte of the file read so far, and at least kGerberMinRepeatPoints.
inline constexpr size_t kGerberRepeatPointsPerByte = 64;
inline constexpr size_t kGerberMinRepeatPoints = 100000;
// Digits of the integer or the decimal part of a coordinate format.
inline constexpr int kGerberMaxFormatDigits = 6;
// Points of one arc (a full circle included).
inline constexpr int kGerberMaxArcPoints = 1024;

class GerberReader {
public:
    // Receives each comment line (";ERROR: ...", ";Unsupported ...").
    using CommentSink = std::function<void(const std::string&)>;

    // leftOut receives one message for each thing of the drawing that the
    // reader does not build ("MI (mirror image) left out; line:7").
    explicit GerberReader(CommentSink sink = nullptr, double curveTolerance = 0.05, CommentSink leftOut = nullptr);

    // Sets the start values of every member (a new conversion).
    void Reset();

    // Reads one line of the file, or a joined "%" block, whose last line is
    // lineNumber (from 1). False when an error was reported: no further line
    // is to be read.
    bool ParseGerber(const std::string& text, int lineNumber);

    // The end of the drawing (M02 or the end of the file): an open step and
    // repeat block is copied out. False when that was refused.
    bool EndOfFile(int lineNumber);
    // The file ended inside the parameter `text` (without its "%") opened on
    // lineNumber: reports it as an error; false.
    bool UnclosedParameter(const std::string& text, int lineNumber);
    // The file ended with the word `text` (its last line lineNumber) that
    // no "*" closed, in a file whose other words have theirs: a word of
    // coordinates or an aperture was cut off, and is reported as an error
    // (false); any other word is taken as it stands (true).
    bool UnendedLastWord(const std::string& text, int lineNumber);

    // Ends the current object and aperture and deletes everything read.
    void Clear();

    const GerberObjectList& Objects() const { return objects; }
    // The step and repeat blocks copied out among the objects, in file order.
    const GerberRepeatList& Repeats() const { return repeats; }
    const GerberApertureList& Apertures() const { return apertures; }
    const GerberMacroList& MacroDefinitions() const { return macroDefinitions; }
    double CurveTolerance() const { return tolerance; }
    // The chord tolerance of round outlines and arcs (millimetres).
    void SetCurveTolerance(double value) { tolerance = value; }
    // The first error comment written, empty when reading met no error.
    const std::string& FirstError() const { return firstError; }
    // Blocks read, and of them those that are no code of the format.
    size_t BlocksRead() const { return blocksRead; }
    size_t UnknownBlocks() const { return unknownBlocks; }

private:
    enum ErrorCode { ErrorG, ErrorD, ErrorMO, ErrorAD, ErrorLP, ErrorIP, ErrorFS };

    bool ParseBlock(const std::string& block, int lineNumber);
    bool ParseGCode(const std::string& block, int lineNumber);
    bool ParseParameter(const std::string& block, int lineNumber);
    bool ParseGerberCoordinates(const std::string& block);
    bool ReadCoordinate(const std::string& block, char letter, bool yFormat, double& value);
    void FixQuadrantSigns();
    bool ApplyOperation(int lineNumber);
    void Draw();
    void AppendArcPoints();
    bool ParseGerberFormat(const std::string& block);
    bool ParseGerberAperture(const std::string& block, int lineNumber);
    bool ParseStandardAperture(const std::string& block, char name, size_t nameEnd, int dCode);
    bool MakeMacroAperture(const std::string& block, const std::string& name, size_t nameEnd, int dCode,
                           int lineNumber);
    void AddGerberApertureMacro(const std::string& block);
    void ParseGerberOffset(const std::string& block);
    void ParseGerberScale(const std::string& block);
    void ParseGerberImageOffset(const std::string& block);
    bool ReadParameterAB(const std::string& block, char letter, double& value) const;

    void EndObject() { currentObject = nullptr; }
    // Writes ";ERROR: <code>; line:<n>", followed by the reason that Refuse
    // recorded, if any; false.
    bool Fail(ErrorCode code, int lineNumber);
    // Records why a block is refused, for the Fail that follows; false.
    bool Refuse(std::string why);
    void Comment(const std::string& text);
    void CommentAtLine(const char* text, int lineNumber);
    bool TakePoints(size_t count);
    void Unsupported(const std::string& code, const std::string& what, int lineNumber);
    void LeftOut(const std::string& what, int lineNumber);
    bool StepAndRepeat(const std::string& block, int lineNumber);
    bool CloseStepAndRepeat(int lineNumber);
    double CoordinateFactor() const;
    double SizeFactor() const;

    CommentSink sink;
    CommentSink leftOutSink;
    double tolerance;
    std::string firstError;
    std::string refusal;  // why the block being read is refused
    size_t pointsTaken = 0;
    size_t blocksRead = 0;
    size_t unknownBlocks = 0;
    size_t bytesRead = 0;

    int lastGCode = -1;
    int interpolationMode = 0;  // 0 linear, 1 clockwise, 2 counter-clockwise
    bool regionMode = false;
    int units = 0;              // 0 inches, 1 millimetres
    int quadrantMode = 0;       // 0 single, 1 multi
    int coordinateMode = 0;     // 0 absolute, 1 incremental
    int zeroOmission = 0;       // 0 leading, 1 trailing
    int xIntegerDigits = 2, xDecimalDigits = 3;
    int yIntegerDigits = 2, yDecimalDigits = 3;
    bool darkPolarity = true;
    bool asFlag = false;
    bool ipNegative = false;
    double irAngle = 0.0;
    bool miA = false, miB = false;
    double ofA = 0.0, ofB = 0.0;
    double sfA = 1.0, sfB = 1.0;
    bool ijFlag = false;
    int lastMCode = 0;
    int currentDCode = 0, previousDCode = 0;
    double newX = 0.0, newY = 0.0, valueI = 0.0, valueJ = 0.0;
    double previousX = 0.0, previousY = 0.0;
    const GerberAperture* currentAperture = nullptr;
    GerberObject* currentObject = nullptr;
    GerberApertureList apertures;
    GerberMacroList macroDefinitions;
    GerberObjectList objects;
    std::string dCodeText;     // the D word of the last aperture selection read, as written
    std::string selectedDCode; // the D word that selected the current aperture
    // The step and repeat block being read: its first object, the copies
    // along x and y and their distances (millimetres).
    struct StepRepeat {
        bool open = false;
        size_t first = 0;
        int nx = 1, ny = 1;
        double dx = 0.0, dy = 0.0;
    };
    StepRepeat repeat;
    GerberRepeatList repeats;
};

// Cuts the bytes of a Gerber file into the texts the reader takes. Gerber is
// a stream of words ended by "*", with parameters between "%" signs; lines
// are not its unit, so a board written without line breaks reads as well as
// one word a line. Outside a parameter a word ends at "*" or at a line break;
// a "%" at the start of a word opens a parameter, which runs to the next "%"
// whatever lines it spans (line breaks in it and the blanks around them are
// dropped) and goes to the reader whole. Each text goes with the number of
// the line on which it ended (from 1). Work and memory grow with the bytes
// fed, never with their square.
class GerberBlockFeeder {
public:
    explicit GerberBlockFeeder(GerberReader& target) : reader(target) {}

    // The next bytes of the file, split anywhere; false once the reader
    // stopped at an error (further bytes are then ignored).
    bool Feed(std::string_view bytes);
    // The end of the file: an unfinished word is read as it stands (a line
    // break ends a word as well as "*" does). A parameter still open is an
    // error: the file was cut off or lost a "%", and the words after the
    // "%" that opened it would be lost in it. So is a last word of
    // coordinates without its "*" in a file whose words have theirs.
    bool Finish();

private:
    // ended: the word was closed by its "*" (a parameter by its "%").
    bool Emit(bool parameter, bool ended);

    GerberReader& reader;
    std::string text;
    std::string unended;    // the last word read, when a line break or the end closed it
    int unendedLine = 0;
    size_t starredWords = 0; // words closed by "*"
    bool inParameter = false;
    bool afterLineBreak = false;  // inside a parameter: blanks are dropped
    bool stopped = false;
    int line = 1;
    int parameterLine = 0;  // where the open parameter began
};
