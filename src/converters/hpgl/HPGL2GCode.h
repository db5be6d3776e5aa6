#pragma once
// The HPGL/PLT import: ParseHPGL reads a plotter file (HP-GL or HP-GL/2
// text) with a small plotter state (pen, pen up or down, absolute or
// relative plotting, scaling, rotation, polygon mode) and stores every drawn
// stroke, circle, arc and rectangle as a path in the layer of the pen that
// drew it ("Pen: " and the pen number); GenerateHPGLGCode then writes the
// program as the DXF import does (CadProgram.h).
//
// The text is scanned as a whole: line ends separate numbers like blanks, so
// a coordinate list may go on over several lines, and a line of any length
// is read. Mnemonics are read in either case. An instruction the reader does
// not know skips only itself (up to its terminator or the next mnemonic).
// Labels end at a NUL, CR, LF, ';', ETX (0x03) or the terminator set by
// "DT". Arc angles are reduced into one turn; "SC" with equal bounds is
// refused; coordinates beyond kMaxCoordinate millimetres and points beyond
// kMaxPoints are refused with a message.
//
// A number written with an exponent ("1e300"), one too large for a double,
// or a pen number beyond an int is refused naming its line and text; a plot
// that draws nothing fails. "PS" and "SC" are named in the messages: the page
// size does not move P1 and P2, so that "SC" scales onto the 48 x 36 inch
// page of "IN" unless "IP" set them.
//
// Wedges ("EW", "WG") are drawn as their edge and three-point arcs ("AT",
// "RT") as chords of at most 5 degrees. What is not drawn is named with its
// line (ImportMessages): labels, encoded polylines, Bezier curves and
// instructions the reader does not know. A file without "IN" is read from
// the plotter's defaults, with a message; a binary file or one without any
// instruction fails.
#include "converters/dxf/ImportMessages.h"
#include "converters/options/ImportOptions.h"
#include "converters/threads/ConverterThreads.h"
#include "converters/writer/ImportWriter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class HPGL2GCode : public ImportWriter, public ImportMessages {
public:
    static constexpr juce::int64 kMaxFileBytes = 512LL * 1024 * 1024;
    static constexpr double kMaxCoordinate = 1e9;  // millimetres
    static constexpr size_t kMaxPoints = 5000000;  // stored and buffered points of the whole file
    // A file in which at least this many instructions, and more than half of
    // all, are unknown is refused as not being a plot, even where a stray
    // pair of letters drew something.
    static constexpr size_t kMinUnknownInstructions = 8;

    struct Point {
        double x = 0.0, y = 0.0, z = 0.0;
    };

    HPGL2GCode();

    // Reads the file (at most kMaxFileBytes); false when it cannot be read.
    bool ParseHPGL(const juce::String& fileName, juce::String& error);
    // Interprets the text; false when the point limit was passed.
    bool ParseHPGLText(std::string_view text, juce::String& error,
                       const std::function<bool(double)>& progress = {});
    // The program of the pens' layers (CadProgram.h).
    bool GenerateHPGLGCode(const ImportCADOptions& options, Interpreter::LineListCls& program, juce::String& error);

    // ---- Plotter state, for the tests
    void Initialize(bool full);
    Point Transform(const Point& plotter) const;
    double ScaleX() const { return sx; }
    double ScaleY() const { return sy; }
    int Rotation() const { return rotation; }
    int Pen() const { return pen; }
    Point Position() const { return current; }
    Point P1() const { return p1; }
    Point P2() const { return p2; }

private:
    struct Scanner;

    // Argument readers.
    static std::string TrimArgument(std::string_view argument);
    // The pieces of a comma list as values; a piece too large for a double
    // is named in *overflow (the first one) and counts as 0.
    static int ParseNumberList(const std::string& list, std::vector<double>& values,
                               std::string* overflow = nullptr);
    // The numeric argument at the scan position, trimmed to a comma list.
    // A number written with an exponent (HPGL has none) or too large for a
    // double is a fault of the instruction m on its line.
    std::string NumberArgument(Scanner& scan, const char m[2], int line);
    int ReadNumbers(Scanner& scan, const char m[2], int line, std::vector<double>& values);
    void Fault(int line, const char m[2], const std::string& value, const char* why);

    void Execute(const char mnemonic[2], Scanner& scan);
    void AddPoint(const Point& converted);
    void StorePath(const std::vector<Point>& points);
    void StoreVertices(const std::vector<std::pair<Point, double>>& vertices);
    ImportLayer& PenLayer();
    bool Convert(const Point& plotter, Point& converted);
    void PlotPoints(const std::vector<double>& values);
    void Circle(const std::vector<double>& a);
    void Arc(const std::vector<double>& a, bool relative);
    void Rectangle(const std::vector<double>& a, bool relative);
    void Wedge(const std::vector<double>& a);
    void ThreePointArc(const std::vector<double>& a, bool relative);
    // Points of the arc after its start, in plotter units.
    void AddArcPoints(const Point& centre, double radius, double startDegrees, double sweepDegrees,
                      std::vector<Point>& points) const;
    // A path of plotter points, converted, in the pen's layer (in polygon
    // mode into the polygon buffer).
    void StorePlotterPoints(const std::vector<Point>& points);
    static bool HasInitialize(std::string_view text);
    void Scale(const std::vector<double>& a);
    bool Count(size_t points);

    // Base scale and page.
    double baseScale = 0.025;      // millimetres per plotter unit
    int unitsPerInch = 1016;
    bool initialized = false;
    Point page;
    int rotation = 0;
    bool relative = false;
    Point p1, p2, windowMin, windowMax;
    double sx = 0.025, sy = 0.025, sz = 1.0;
    int pen = 0;
    bool penDown = false;
    bool barePenDown = false;
    Point current, last;
    bool strokeStart = true;
    bool polygonMode = false;
    std::vector<Point> polygonBuffer, strokeBuffer;
    char labelTerminator = '\x03';

    size_t points = 0;
    size_t recognised = 0; // instructions read that the reader knows
    size_t unknown = 0;    // and that it does not know
    bool overLimit = false;
    bool rangeReported = false;
    juce::String fault;         // a value the reader cannot take: the import fails
    bool defaultPoints = true;  // P1 and P2 as IN put them (not set by IP, IR or SC)
    int collapsedAt = 0;        // line of an SC that scales onto P1 = P2 in x or y
};

// The worker thread "HPGL2GCode".
class HPGL2GCodeThread final : public ImportThread {
public:
    HPGL2GCodeThread() : ImportThread("HPGL2GCode") {}
    ~HPGL2GCodeThread() override { StopBeforeDestruction(); }

    // Copied in by StartHPGL2GCode before the thread starts.
    ImportCADOptions options;

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override;
};

// Converts the plotter text into program ("%" first and last); false with
// the reason. What was refused goes to messages.
bool ConvertHPGLText(std::string_view text, const ImportCADOptions& options, Interpreter::LineListCls& program,
                     juce::String& error, std::vector<juce::String>* messages = nullptr);

// Starts the import of options.FileName on the one HPGL2GCodeThread (built
// on first use); a running import is stopped first (at most 15000 ms).
bool StartHPGL2GCode(const ImportCADOptions& options);
HPGL2GCodeThread& TheHPGL2GCodeThread();
