#pragma once
// The Gerber conversion: reads an RS-274X copper layer and writes pad marks,
// drill points, track centre lines, isolation contours and copper clearing
// as a G-code program through the import writer.
#include "converters/dxf/ImportMessages.h"
#include "converters/gerber/GerberGeometry.h"
#include "converters/gerber/GerberReader.h"
#include "converters/options/ImportOptions.h"
#include "converters/threads/ConverterThreads.h"
#include "converters/writer/ImportWriter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace Interpreter {
class LineListCls;
}

// The worker thread "Gerber2GCode".
class Gerber2GCodeThread final : public ImportThread {
public:
    Gerber2GCodeThread() : ImportThread("Gerber2GCode") {}
    ~Gerber2GCodeThread() override { StopBeforeDestruction(); }

    // Copied in by StartGerber2GCode before the thread starts.
    ImportGerberOptions options;

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override;
};

// Starts the conversion of options.FileName on the one Gerber2GCodeThread
// (built on first use) with a copy of the options; a running import is
// stopped first (at most 15000 ms). True when the worker was started.
bool StartGerber2GCode(const ImportGerberOptions& options);
// The thread object of StartGerber2GCode, for the tools and the tests.
Gerber2GCodeThread& TheGerber2GCodeThread();

// The converter of one conversion: the writer with the reader inside; the
// reader's comment lines go into the program as they are met, and what the
// reader leaves out of the drawing is also collected as messages (each
// naming its line) for the log.
class Gerber2GCode : public ImportWriter, public ImportMessages {
public:
    Gerber2GCode();

    GerberReader reader;
    // Progress: the number of phases of the whole conversion and the part
    // already reached when the current step began.
    double phases = 1.0;
    double base = 0.0;

    // Posts base + fraction / phases, at most every 100 ms.
    void PostProgress(double fraction, double limit = 1.0);

    // The copper outlines of a layer (the isolation contours, the clearing's
    // outline) as closed integer polygons: held in this form, a fifth of
    // the memory of path vertices, until they are written. The layer of the
    // same name gives the tool; its own paths stay empty.
    ClipperLib::Paths& OutlinePolygons(const juce::String& layerName);
    // Mirrors every outline about x = width / 2 (x becomes width - x), as
    // MirrorX does with the layers' paths.
    void MirrorOutlines(double width);
    // Orders the outlines of a layer as ImportLayer::SortPaths orders paths
    // (each may be taken reversed).
    void SortOutlines(const juce::String& layerName);
    // Writes the outline layer as WriteLayer writes a layer of its paths in
    // that order.
    void WriteOutlineLayer(const juce::String& layerName, int loopNumber);
    // Outline i of the layer in the order set by SortOutlines, as the path
    // that is written: vertices in millimetres, the first repeated at the end.
    void OutlinePath(const juce::String& layerName, size_t i, std::vector<ImportVertex>& vertices) const;
    size_t CountOutlines(const juce::String& layerName) const;
    // Moves every outline into the paths of its layer, in written order, as
    // a layer of the writer holds them (for inspection after a conversion).
    void MoveOutlinesToLayers();

private:
    struct OutlineLayer {
        juce::String name;
        ClipperLib::Paths polygons;
        std::vector<size_t> order; // entries of ImportPathOrder; empty: as made
    };
    OutlineLayer* FindOutlineLayer(const juce::String& layerName);
    const OutlineLayer* FindOutlineLayer(const juce::String& layerName) const;
    // The path vertices of one polygon, mirrored when asked.
    void PolygonPath(const ClipperLib::Path& polygon, bool reversed, std::vector<ImportVertex>& vertices) const;

    std::vector<OutlineLayer> outlineLayers;
    bool outlinesMirrored = false;
    double outlineMirrorWidth = 0.0;

    juce::uint32 lastProgress = 0;
    bool progressPosted = false;
};

// A file read without error in which at least this many blocks, and more
// than half of all, are no Gerber code is refused as not being Gerber.
inline constexpr size_t kGerberMinUnknownBlocks = 8;

// Largest Gerber file read (bytes).
inline constexpr juce::int64 kGerberMaxFileBytes = 256LL * 1024 * 1024;

// Converts the file named by options.FileName into `program`. False, with
// the reason in error, when the file cannot be read or holds binary data
// (nothing is written then), when the reader stopped at an error, the file
// draws no copper or is mostly not Gerber, or the options make no move of
// its copper (the program keeps the comments read so far, the error last,
// and the reason is that comment), or when the outlines, the clearing or
// the writer's script failed.
bool ConvertGerber(Gerber2GCode& converter, const ImportGerberOptions& options, Interpreter::LineListCls& program,
                   juce::String& error);

// One outline pass: the selected copper grown by `offset` becomes closed
// paths of the layer. Nothing when there are no objects or passes < 1.
bool BuildGerberOutlines(Gerber2GCode& converter, bool usePolygons, bool useTracks, bool usePads,
                         bool usePadsWithHoles, double offset, int passes, const juce::String& layerName);
