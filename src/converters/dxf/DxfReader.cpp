#include "converters/dxf/DxfReader.h"

#include "converters/dxf/Dxf2GCode.h"
#include "converters/writer/ImportText.h"
#include "converters/writer/ImportWriter.h"

#include <dxflib/dl_dxf.h>

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace DxfReader {

namespace {

// The entities and records that reach dxflib under their own name.
bool Handled(std::string_view name)
{
    static const char* const kNames[] = {"BLOCK",   "ENDBLK",     "POINT",  "LINE",  "ARC",    "CIRCLE", "ELLIPSE",
                                         "POLYLINE", "VERTEX",    "SEQEND", "LWPOLYLINE", "SPLINE", "INSERT"};
    for (const char* known : kNames)
        if (name == known)
            return true;
    return false;
}

enum class GroupKind { Text, Real, Integer };

// What a group code's value is, by the ranges of the DXF format.
GroupKind KindOfGroup(int code)
{
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return GroupKind::Real;
    if ((code >= 60 && code <= 99) || (code >= 160 && code <= 179) || (code >= 270 && code <= 289) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1071))
        return GroupKind::Integer;
    return GroupKind::Text;
}

// A number written with more characters than dxflib reads of a line
// (leading zeros, many decimals) in a form it reads whole: dxflib would
// read only the first part of it and so another number.
std::string ShortNumber(const std::string& value, GroupKind kind)
{
    char text[64];
    if (kind == GroupKind::Real) {
        std::string point = value;
        std::replace(point.begin(), point.end(), ',', '.');
        const double number = StrToDouble(point.c_str());
        if (!std::isfinite(number))
            return number < 0.0 ? "-1e999" : "1e999";
        std::snprintf(text, sizeof text, "%.17g", number);
    } else {
        std::snprintf(text, sizeof text, "%lld", std::strtoll(value.c_str(), nullptr, 10));
    }
    return text;
}

// Why a real value of an entity cannot be taken (extended data, groups
// from 1000 on, is not read by the import), or empty when it can: the
// DXF reader reads "nan", "inf" and other text as 0, and a number beyond a
// double as the largest one, which would draw at a place the file never
// named.
juce::String RealRefusal(const std::string& value)
{
    std::string point = value;
    std::replace(point.begin(), point.end(), ',', '.');
    size_t start = point.find_first_not_of(" \t");
    if (start == std::string::npos)
        return "is empty";
    size_t digit = start;
    if (point[digit] == '+' || point[digit] == '-')
        ++digit;
    if (digit < point.size() && point[digit] == '.')
        ++digit;
    if (digit >= point.size() || point[digit] < '0' || point[digit] > '9')
        return "is no number";
    if (!std::isfinite(StrToDouble(point.c_str() + start)))
        return "is beyond the range of a number";
    return {};
}

// Any name that dxflib does not know: the groups that follow are only stored.
constexpr const char* kIgnoredName = "IGNORED";

// As dxflib reads an integer value (strtol, then int).
int DxflibInt(const std::string& value)
{
    char* end = nullptr;
    return static_cast<int>(std::strtol(value.c_str(), &end, 10));
}


// A group code: digits with blanks around them, 0 to 1071.
bool GroupCode(std::string_view line, int& code)
{
    size_t start = 0, end = line.size();
    while (start < end && (line[start] == ' ' || line[start] == '\t'))
        ++start;
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    if (start == end || end - start > 4)
        return false;
    code = 0;
    for (size_t k = start; k < end; ++k) {
        if (line[k] < '0' || line[k] > '9')
            return false;
        code = code * 10 + (line[k] - '0');
    }
    return code <= 1071;
}

// Follows the entity being read and decides which of its groups dxflib may
// see; refuses entities whose counts or order would make dxflib allocate
// without bound, write outside its arrays or hand over values of an earlier
// entity.
class Screen {
public:
    explicit Screen(Dxf2GCode& importer) : importer(importer) {}

    // A group that starts a new entity (code 0) or setting (code 9): the
    // entity read so far is handed over by dxflib during this group.
    void BeforeDispatch()
    {
        if (kind == Kind::LwPolyline && !refused && !countSeen)
            Refuse(vertexSeen ? "LWPOLYLINE without a vertex count skipped" : "");
        if (kind == Kind::Spline && !refused) {
            if (!knotCountSeen || !controlCountSeen)
                Refuse("SPLINE without its numbers of knots and control points skipped");
            else if (knotsGiven != knotsAnnounced || controlsGiven != controlsAnnounced ||
                     (fitCountSeen && fitsGiven != fitsAnnounced) || weightsGiven > controlsAnnounced)
                Refuse("SPLINE whose knots or points differ from the numbers it announces skipped");
        }
        importer.SetEntityRefused(refused);
        importer.SetFitPointsStated(kind != Kind::Spline || fitCountSeen);
    }

    void AfterDispatch()
    {
        importer.SetEntityRefused(false);
        importer.SetFitPointsStated(true);
    }

    // The name handed to dxflib for a new entity.
    const char* Begin(int code, const std::string& value)
    {
        Reset();
        if (code != 0)
            return value.c_str();
        if (!Handled(value))
            return kIgnoredName;
        handled = true;
        if (value == "LWPOLYLINE")
            kind = Kind::LwPolyline;
        else if (value == "SPLINE")
            kind = Kind::Spline;
        return value.c_str();
    }

    // Whether the entity being read is one that the import draws.
    bool Drawn() const { return handled; }

    // False when the group must not reach dxflib.
    bool Pass(int code, const std::string& value)
    {
        if (refused)
            return kind == Kind::Other;
        if (kind == Kind::LwPolyline)
            return PassLwPolyline(code, value);
        if (kind == Kind::Spline)
            return PassSpline(code, value);
        return true;
    }

private:
    enum class Kind { Other, LwPolyline, Spline };

    void Reset()
    {
        kind = Kind::Other;
        handled = false;
        refused = countSeen = vertexSeen = false;
        announced = given = 0;
        knotCountSeen = controlCountSeen = fitCountSeen = false;
        knotsAnnounced = controlsAnnounced = fitsAnnounced = 0;
        knotsGiven = controlsGiven = fitsGiven = weightsGiven = 0;
    }

    void Refuse(const juce::String& reason)
    {
        if (!refused && reason.isNotEmpty())
            importer.AddLeftOut(importer.EntityLine(), reason);
        refused = true;
    }

    // An announced count, or -1 (and the entity refused) when it is out of range.
    int Count(const std::string& value, const char* entity)
    {
        const int count = DxflibInt(value);
        if (count < 0 || count > kMaxAnnouncedCount) {
            Refuse(juce::String(entity) + " announcing " + juce::String(count) + " vertices or points skipped (" +
                   juce::String(kMaxAnnouncedCount) + " can be read)");
            return -1;
        }
        return count;
    }

    bool PassLwPolyline(int code, const std::string& value)
    {
        if (code == 90) {
            const int count = Count(value, "LWPOLYLINE");
            if (count <= 0) {
                Refuse("");
                return false;
            }
            countSeen = true;
            vertexSeen = false;
            announced = count;
            given = 0;
            return true;
        }
        if (code == 10 || code == 20 || code == 30 || code == 42) {
            if (!countSeen) {
                vertexSeen = true;
                return false;
            }
            if (code == 10) {
                vertexSeen = true;
                if (++given > announced) {
                    Refuse("LWPOLYLINE with more vertices than it announces skipped");
                    return false;
                }
            }
            if (code == 42 && !vertexSeen) {
                Refuse("LWPOLYLINE with a bulge before its first vertex skipped");
                return false;
            }
        }
        return true;
    }

    bool PassSpline(int code, const std::string& value)
    {
        switch (code) {
        case 72:
            knotCountSeen = true;
            knotsAnnounced = Count(value, "SPLINE");
            return knotsAnnounced >= 0;
        case 73:
            controlCountSeen = true;
            controlsAnnounced = Count(value, "SPLINE");
            return controlsAnnounced >= 0;
        case 74:
            fitCountSeen = true;
            fitsAnnounced = Count(value, "SPLINE");
            return fitsAnnounced >= 0;
        case 40:
            return Counted(knotCountSeen, knotsGiven);
        case 41:
            return Counted(controlCountSeen, weightsGiven);
        case 10:
            return Counted(controlCountSeen, controlsGiven);
        case 20:
        case 30:
            return Counted(controlCountSeen, nothing);
        case 11:
            return Counted(fitCountSeen, fitsGiven);
        case 21:
        case 31:
            return Counted(fitCountSeen, nothing);
        default:
            return true;
        }
    }

    // A knot, weight or point group: only after its count.
    bool Counted(bool countGiven, int& counter)
    {
        if (!countGiven) {
            Refuse("SPLINE with points or knots before their numbers skipped");
            return false;
        }
        ++counter;
        return true;
    }

    Dxf2GCode& importer;
    Kind kind = Kind::Other;
    bool handled = false;  // an entity the import draws
    bool refused = false;
    // LWPOLYLINE
    bool countSeen = false;
    bool vertexSeen = false;
    int announced = 0;
    int given = 0;
    // SPLINE
    bool knotCountSeen = false, controlCountSeen = false, fitCountSeen = false;
    int knotsAnnounced = 0, controlsAnnounced = 0, fitsAnnounced = 0;
    int knotsGiven = 0, controlsGiven = 0, fitsGiven = 0, weightsGiven = 0;
    int nothing = 0;
};

// Hands one group to dxflib through its own stripped-line reader, which
// also sets the reader's current group that its entity handlers read.
class GroupFeed {
public:
    explicit GroupFeed(DL_Dxf& dxf) : dxf(dxf) {}

    void Feed(Dxf2GCode& importer, int code, std::string_view value)
    {
        text.clear();
        text += std::to_string(code);
        text += '\n';
        text.append(value.data(), value.size());
        text += '\n';
        stream.clear();
        stream.str(text);
        dxf.readDxfGroups(stream, &importer);
    }

private:
    DL_Dxf& dxf;
    std::string text;
    std::istringstream stream;
};

bool Fail(juce::String& error, const juce::String& reason)
{
    error = reason;
    return false;
}

} // namespace

bool Read(std::string_view text, Dxf2GCode& importer, juce::String& error, const Progress& progress)
{
    if (text.empty())
        return Fail(error, "The file is empty: it is not a DXF file");
    if (text.substr(0, 18) == "AutoCAD Binary DXF")
        return Fail(error, "The file is a binary DXF file: only DXF files saved as text can be read");

    auto dxf = std::make_unique<DL_Dxf>();
    // dxflib's constructor leaves the reader's current object and first-call
    // flag unset; its own whole-stream reader sets them before the first
    // group. The groups are fed one by one here, so that start is made on
    // an empty stream (nothing is read); without it the first group could
    // end an object read from whatever the memory held (an empty path on
    // layer "0" at the origin, now and then).
    {
        std::istringstream none;
        dxf->in(none, &importer);
    }
    GroupFeed feed(*dxf);
    Screen screen(importer);
    size_t pos = 0;
    int lineNumber = 0;
    bool started = false;
    juce::uint32 groups = 0;
    std::string value;
    std::string_view codeLine, valueLine;
    while (ImportText::NextLine(text, pos, codeLine)) {
        ++lineNumber;
        int code = 0;
        if (!GroupCode(codeLine, code)) {
            const juce::String shown = DxfText(codeLine.substr(0, 40));
            return Fail(error, "Line " + juce::String(lineNumber) + " (\"" + shown +
                                   "\") is not a DXF group code: the file is not a DXF file or is damaged");
        }
        if (!ImportText::NextLine(text, pos, valueLine))
            break;
        ++lineNumber;
        if (code == 999)
            continue; // comments give nothing
        // The DXF reader keeps at most that much of a line. A cut layer or
        // block name would name another layer or block, so such a file is
        // refused; longer texts (which the import does not use) pass cut.
        if (code == 8 && valueLine.size() >= DL_DXF_MAXLINE)
            return Fail(error, "The layer name on line " + juce::String(lineNumber) + " has " +
                                   juce::String(static_cast<juce::int64>(valueLine.size())) +
                                   " characters; a program line holds a layer name of at most " +
                                   juce::String(ImportWriter::kMaxLayerNameBytes));
        if (code == 2 && valueLine.size() >= DL_DXF_MAXLINE)
            return Fail(error, "The name on line " + juce::String(lineNumber) + " has " +
                                   juce::String(static_cast<juce::int64>(valueLine.size())) +
                                   " characters; the DXF reader tells names apart by their first " +
                                   juce::String(DL_DXF_MAXLINE - 1));
        value.assign(valueLine.data(), valueLine.size());
        if (code < 1000 && screen.Drawn() && KindOfGroup(code) == GroupKind::Real) {
            const juce::String why = RealRefusal(value);
            if (why.isNotEmpty())
                return Fail(error, "The value \"" + DxfText(std::string_view(value).substr(0, 40)) + "\" on line " +
                                       juce::String(lineNumber) + " (group code " + juce::String(code) + ") " + why);
        }
        if (value.size() >= DL_DXF_MAXLINE && KindOfGroup(code) != GroupKind::Text)
            value = ShortNumber(value, KindOfGroup(code));
        if (!started) {
            if (code != 0 || value != "SECTION")
                return Fail(error, "The file is not a DXF file: it does not begin with a SECTION");
            started = true;
        }
        const bool begins = code == 0 || code == 9;
        try {
            if (begins) {
                screen.BeforeDispatch();
                const bool end = code == 0 && value == "EOF";
                const std::string name = screen.Begin(code, value);
                feed.Feed(importer, code, name);
                screen.AfterDispatch();
                if (code == 0)
                    importer.SetEntityLine(lineNumber - 1); // for what dxflib hands over next
                if (end)
                    return true;
            } else if (screen.Pass(code, value)) {
                feed.Feed(importer, code, value);
            }
        } catch (const std::exception& e) {
            return Fail(error, "The DXF reader failed at line " + juce::String(lineNumber) + ": " + e.what());
        }
        if ((++groups & 1023) == 0 && progress &&
            !progress(static_cast<double>(pos) / static_cast<double>(text.size())))
            return Fail(error, "The import was stopped");
    }
    return Fail(error, "The DXF file ends before its EOF group: it is incomplete");
}

} // namespace DxfReader
