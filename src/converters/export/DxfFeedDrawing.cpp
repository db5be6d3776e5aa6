/*
 * Turns a sequence of tool-path points into DXF text, delaying each point by one call. Begin must
 * succeed first because it creates the writer that all later output uses; then come AddPoint calls
 * in path order and one End. AddPoint writes the previously stored point as a segment's start and
 * stores the new one, and EndPolyline writes the last stored point before it closes the run. The
 * three flags and the stored point carry this state between calls.
 */
#include "converters/export/DxfFeedDrawing.h"

#include "converters/export/DxfStreamWriter.h"

#include <dxflib/dl_dxf.h>

#include <cmath>
#include <limits>

namespace {

constexpr const char* kFeedLayer = "Feed";
constexpr int kPolyline3D = 8;  // POLYLINE flag: a 3D polyline
constexpr int kVertex3D = 32;   // VERTEX flag: a vertex of a 3D polyline
constexpr int kColourByLayer = 256;

} // namespace

DxfFeedDrawing::DxfFeedDrawing()
{
    // NaN marks the position as unknown, so a feed move that arrives first gets no vertex for its
    // start.
    for (double& value : stored)
        value = std::numeric_limits<double>::quiet_NaN();
}

DxfFeedDrawing::~DxfFeedDrawing() = default;

bool DxfFeedDrawing::Begin(ExportFile& file)
{
    dxf = std::make_unique<DL_Dxf>();
    // DL_Dxf takes the version it writes for only from out(); the writer that
    // returns is dropped, the groups go through DxfStreamWriter.
    delete dxf->out("/dev/null", DL_Codes::AC1009);
    if (dxf->getVersion() != DL_Codes::AC1009)
        return false;
    writer = std::make_unique<DxfStreamWriter>(file, DL_Codes::AC1009);
    WriteDxfHeader();
    return true;
}

void DxfFeedDrawing::WriteDxfHeader()
{
    DxfStreamWriter& dw = *writer;
    dw.dxfString(999, "Korvander");

    dw.sectionHeader();
    dw.dxfString(9, "$ACADVER");
    dw.dxfString(1, "AC1009");
    dw.sectionEnd();

    dw.sectionTables();
    dw.tableAppid(1);
    dxf->writeAppid(dw, "Korvander");
    dw.tableEnd();
    dxf->writeVPort(dw);
    dw.tableLinetypes(3);
    dxf->writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    dxf->writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    dxf->writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(3);
    const struct {
        const char* name;
        int colour;
    } layers[] = {{"0", 3}, {kFeedLayer, 7}, {"Traverse", 4}};
    for (const auto& layer : layers)
        dxf->writeLayer(dw, DL_LayerData(layer.name, 0), DL_Attributes("", layer.colour, 100, "CONTINUOUS", 1.0));
    dw.tableEnd();
    dw.tableStyle(1);
    dxf->writeStyle(dw, DL_StyleData("STANDARD", 0, 0.0, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf->writeView(dw);
    dxf->writeUcs(dw);
    dxf->writeDimStyle(dw, 2.5, 0.625, 0.625, 0.625, 2.5);
    dxf->writeBlockRecord(dw);
    // writeBlockRecord leaves its table open, unlike the view, UCS and dimension style calls
    // before it, so it is closed here.
    dw.tableEnd();
    dw.sectionEnd();

    dw.sectionBlocks();
    for (const char* name : {"*MODEL_SPACE", "*PAPER_SPACE", "*PAPER_SPACE0"}) {
        dxf->writeBlock(dw, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
        dxf->writeEndBlock(dw, name);
    }
    dw.sectionEnd();

    dw.sectionEntities();
    polylineOpen = false;
    polylineWritten = false;
    vertexPending = false;
    for (double& value : stored)
        value = std::numeric_limits<double>::quiet_NaN();
}

// For a traverse to A, feeds to B and C and a traverse to D, the feed to B writes A, the feed to C
// writes B, and the traverse to D writes C and closes the run before D is stored. Kinds outside 2
// to 6 end the run and leave the stored point as it was.
void DxfFeedDrawing::AddPoint(const double position[kAxisCount], int kind)
{
    if (kind == 2) {
        EndPolyline();
    } else if (kind >= 3 && kind <= 6) {
        BeginPolyline();
        WriteVertex(); // the start of this segment
        vertexPending = true;
    } else {
        EndPolyline();
        return;
    }
    for (int axis = 0; axis < kAxisCount; ++axis)
        stored[axis] = position[axis];
}

void DxfFeedDrawing::BeginPolyline()
{
    if (polylineOpen)
        return;
    polylineOpen = true;
    polylineWritten = false;
}

// Every axis must be finite, including those that WriteVertex does not output.
bool DxfFeedDrawing::StoredPointKnown() const
{
    for (const double value : stored) {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

void DxfFeedDrawing::WriteVertex()
{
    // An unknown point is skipped without ending the run, so its known neighbours become joined
    // directly.
    if (!StoredPointKnown())
        return;
    DxfStreamWriter& dw = *writer;
    if (!polylineWritten) {
        // the entity appears with its first vertex
        dxf->writePolyline(dw, DL_PolylineData(0, 0, 0, kPolyline3D),
                           DL_Attributes(kFeedLayer, kColourByLayer, -1, "BYLAYER", 1.0));
        polylineWritten = true;
    }
    dw.dxfString(0, "VERTEX");
    dw.dxfString(8, kFeedLayer);
    dw.dxfReal(10, stored[0]);
    dw.dxfReal(20, stored[1]);
    dw.dxfReal(30, stored[2]);
    dw.dxfInt(70, kVertex3D);
}

void DxfFeedDrawing::EndPolyline()
{
    if (!polylineOpen)
        return;
    // This has to precede writePolylineEnd, since a vertex belongs before the end of its entity.
    if (vertexPending) {
        WriteVertex(); // the end of the run's last segment
        vertexPending = false;
    }
    if (polylineWritten)
        dxf->writePolylineEnd(*writer);
    polylineOpen = false;
    polylineWritten = false;
}

void DxfFeedDrawing::End()
{
    // The run may still hold its last point, which must be written while the ENTITIES section is
    // open.
    EndPolyline();
    writer->sectionEnd();
    writer->dxfEOF();
}
