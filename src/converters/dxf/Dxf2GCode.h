#pragma once
// The DXF importer: receives dxflib's entity callbacks and turns every
// supported entity into a path of vertices with bulges, stored in the layers
// of its ImportWriter or, inside a BLOCK definition, in that block's record.
// Block references (INSERT) are expanded by copying and transforming the
// block's paths; splines and ellipses are sampled. Generate then writes the
// whole program (CadProgram.h).
//
// Entities in an object coordinate system (ARC, CIRCLE, LWPOLYLINE, 2D
// POLYLINE, INSERT) are mapped to world coordinates by their extrusion
// direction, so a mirrored entity (extrusion 0, 0, -1) lands where the
// drawing shows it. An INSERT inside a block definition is kept with the
// block and expanded, with the outer transform, wherever the block is
// inserted. Mirroring inserts turn their arcs the other way; a scale that
// is not the same in X and Y cuts the arcs into chords first.
//
// Everything is bounded: coordinates beyond kMaxCoordinate, curves needing
// more than DxfGeometry::kMaxCurveSamples points, splines of a degree above
// DxfGeometry::kMaxSplineDegree or with a wrong number of knots, inserts
// nested deeper than kMaxInsertDepth (counted along every insert path) or
// inserting themselves, and inserts
// that would pass the vertex limit of the drawing are refused with a
// message, the rest of the drawing is kept.
#include "converters/dxf/DxfGeometry.h"
#include "converters/dxf/ImportMessages.h"
#include "converters/writer/ImportWriter.h"

#include <dxflib/dl_creationadapter.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct ImportCADOptions;

// One BLOCK: its base point, its paths and the inserts it holds.
struct DxfBlock {
    struct Insert {
        std::string name;
        DL_InsertData data{"", 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0};
        DxfGeometry::Point3 extrusion{0.0, 0.0, 1.0};
    };
    std::string name;
    double baseX = 0.0, baseY = 0.0, baseZ = 0.0;
    std::vector<ImportPath> paths;
    std::vector<Insert> inserts;
};

class Dxf2GCode : public DL_CreationAdapter, public ImportMessages {
public:
    static constexpr double kMaxCoordinate = 1e9;
    static constexpr size_t kMaxVertices = 5000000;
    static constexpr int kMaxInsertDepth = 32;

    Dxf2GCode();
    ~Dxf2GCode() override;
    Dxf2GCode(const Dxf2GCode&) = delete;
    Dxf2GCode& operator=(const Dxf2GCode&) = delete;

    ImportWriter& Writer() { return writer; }
    const ImportWriter& Writer() const { return writer; }
    // The limit of vertices over the whole drawing, insert copies included.
    void SetVertexLimit(size_t limit) { vertexLimit = limit; }
    size_t VertexCount() const { return vertexCount; }

    // ---- Set by the reader around the dispatch of the entity it screened
    // The entity dxflib now hands over is refused: its callbacks are ignored.
    void SetEntityRefused(bool refused) { entityRefused = refused; }
    // The SPLINE now handed over stated its number of fit points.
    void SetFitPointsStated(bool stated) { fitPointsStated = stated; }
    // The line of the file where the entity that dxflib hands over next
    // begins, for the messages about what is left out of it.
    void SetEntityLine(int line) { entityLine = line; }
    int EntityLine() const { return entityLine; }

    // ---- dxflib callbacks
    void addBlock(const DL_BlockData& data) override;
    void endBlock() override;
    void addPoint(const DL_PointData& data) override;
    void addLine(const DL_LineData& data) override;
    void addArc(const DL_ArcData& data) override;
    void addCircle(const DL_CircleData& data) override;
    void addEllipse(const DL_EllipseData& data) override;
    void addPolyline(const DL_PolylineData& data) override;
    void addVertex(const DL_VertexData& data) override;
    void addSpline(const DL_SplineData& data) override;
    void addKnot(const DL_KnotData& data) override;
    void addControlPoint(const DL_ControlPointData& data) override;
    void addFitPoint(const DL_FitPointData& data) override;
    void addInsert(const DL_InsertData& data) override;
    void endEntity() override;

    const DxfBlock* FindBlock(const std::string& name) const;

private:
    // Where a new path goes: the block being defined, or a layer.
    struct Target {
        std::string block;   // empty: the layer
        juce::String layer;
        int line = 0;        // where the entity begins
    };
    // An item left out of the entity that begins at line (its own line
    // when none is given).
    void LeftOut(const juce::String& what, int line = -1);
    Target CurrentTarget();
    DxfBlock& BlockRecord(const std::string& name);
    ImportLayer& UseLayer(const juce::String& name);
    DxfGeometry::Point3 Extrusion();
    double Tolerance() const;

    // Checks, maps from the entity's coordinate system and stores one path.
    void Store(ImportPath&& path, const Target& target, const DxfGeometry::Transform& toWorld, const char* entity);
    void StoreOcs(ImportPath&& path, const char* entity);
    void FinishPolyline();
    void FinishSpline();

    // ---- Inserts
    DxfGeometry::Transform CopyTransform(const DL_InsertData& data, const DxfGeometry::Point3& extrusion,
                                         const DxfBlock& block, int column, int row) const;
    // One copy of a block with everything it inserts: its vertices
    // (saturated above the vertex limit) and how many levels of inserts it
    // nests. Both belong to the block, not to the path it is reached by.
    struct BlockSize {
        double vertices = 0.0;
        int levels = 0;
        bool insertsItself = false;
        bool tooDeep = false; // reached beyond kMaxInsertDepth levels: not known
    };
    BlockSize MeasureBlock(const std::string& name, int depth);
    bool ExpandInsert(const DL_InsertData& data, const DxfGeometry::Point3& extrusion,
                      const DxfGeometry::Transform& outer, int depth, std::vector<ImportPath>& out, size_t& budget);

    ImportWriter writer;
    std::string currentBlock;
    std::unordered_map<std::string, std::unique_ptr<DxfBlock>> blocks;
    std::unordered_map<std::string, BlockSize> blockSizes; // memo of MeasureBlock
    std::vector<std::string> countStack;

    bool entityRefused = false;
    int entityLine = 0;
    bool fitPointsStated = true;

    bool polylineInProgress = false;
    int polylineFlags = 0;
    double polylineElevation = 0.0;
    DxfGeometry::Point3 polylineExtrusion{0.0, 0.0, 1.0};
    Target polylineTarget;
    ImportPath polyline;

    bool splineInProgress = false;
    int splineDegree = 0;
    DxfGeometry::Point3 splineStartTangent, splineEndTangent;
    Target splineTarget;
    std::vector<double> knots;
    std::vector<DxfGeometry::ControlPoint> controlPoints;
    std::vector<DxfGeometry::Point3> fitPoints;

    size_t vertexLimit = kMaxVertices;
    size_t vertexCount = 0;
};

// A name or text of the file: UTF-8 when it is valid UTF-8 (files of
// AutoCAD 2007 and later), else Windows-1252 (older files).
juce::String DxfText(std::string_view bytes);

// The tool number of a layer name: its trailing decimal digits, negated when
// a '-' stands right before them; 0 when the name does not end in a digit.
int DxfLayerToolNumber(const juce::String& name);
